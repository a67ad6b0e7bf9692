// A plug-in built from the engine's public headers alone, as outside authors
// build theirs: functions (one with abbreviations, one that repeats its
// parameter), a statement, a class, a system variable and an attach hook.
#include <atomic>

#include "tarvokit/plugin.h"
#include "tarvokit/value_interface.h"

using namespace tarvokit;

namespace {

std::atomic<int> attach_calls{0};
std::atomic<int> statement_calls{0};

// demofunc(n): n + 1000, so a test sees what integer arrived.
void demofunc(VmStack* stack, uint64_t, Variant* result) {
    VarSetInt(result, VarGetInt(Param(stack, 1)) + 1000);
}

// democount(...): how many arguments came.
void democount(VmStack*, uint64_t argc, Variant* result) {
    VarSetInt(result, static_cast<int>(argc));
}

void demo_statement(VmStack*, uint64_t) { ++statement_calls; }

void demo_flag(VmStack*, uint64_t, Variant* result) { VarSetTrue(result); }

void demo_flag_set(VmStack*, uint64_t) {}

void demo_attach(Runtime*) { ++attach_calls; }

builtin_function_st const functions[] = {
    {"demofunc", "I", demofunc, "I", 4},
    // Its abbreviation "demo" collides with demofunc's: the first row keeps it.
    {"democount", "C?+", democount, "I", 4},
    {nullptr, nullptr, nullptr, nullptr, 0},
};

builtin_command_st const statements[] = {
    {"demo_statement", "I", demo_statement},
    {nullptr, nullptr, nullptr},
};

builtin_member_st const members[] = {
    {"Size", 1, demo_flag, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr, nullptr},
};

builtin_class_st const classes[] = {
    {"DemoClass", nullptr, members},
    {nullptr, nullptr, nullptr},
};

system_variable_st const variables[] = {
    {"_DEMO", "", demo_flag, "L", ".", demo_flag_set},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

// Read by the test program through the loader.
extern "C" __attribute__((visibility("default"))) int demo_attach_calls() { return attach_calls; }
extern "C" __attribute__((visibility("default"))) int demo_statement_calls() {
    return statement_calls;
}

TARVOKIT_PLUGIN_ENTRY {
    description->attach = demo_attach;
    description->functions = functions;
    description->statements = statements;
    description->classes = classes;
    description->system_variables = variables;
}
