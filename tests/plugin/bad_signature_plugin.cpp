// A plug-in whose second function has a signature outside the notation: the
// engine must refuse it whole, before registering anything or attaching.
#include <cstdlib>

#include "tarvokit/plugin.h"

using namespace tarvokit;

namespace {

void good(VmStack*, uint64_t, Variant*) {}

void must_not_attach(Runtime*) { std::abort(); }

builtin_function_st const functions[] = {
    {"goodfunc", "C", good, "C", 0},
    {"badfunc", "Cx", good, "C", 0},
    {nullptr, nullptr, nullptr, nullptr, 0},
};

}  // namespace

TARVOKIT_PLUGIN_ENTRY {
    description->attach = must_not_attach;
    description->functions = functions;
}
