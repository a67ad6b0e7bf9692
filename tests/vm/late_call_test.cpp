// Names the runtime's libraries answer: the built-in library's names and
// abbreviations, and the late call by name (operation 16) into a library
// made active by SET LIBRARY, with its arguments checked and converted
// against the function's signature.
#include <gtest/gtest.h>

#include <memory>

#include "builtins/builtin_tables.h"
#include "vm/library.h"
#include "tarvokit/runtime.h"
#include "services/service_state.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "support/error_of.h"
#include "tarvokit/value_interface.h"
#include "vm/vm_harness.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

// Looks up names in the built-in library, and calls functions of a small in-process library by
// name. Each LateCall test gets a runtime of its own, with that library registered, cached and put
// on the active list, in this order. Its call method builds a stream of result slot, arguments and
// late call, runs it, and turns the value or the error number into text to compare. Lookups answer
// with the table's own spelling, which shows the row that matched.
std::string full_name(Library const* lib, char const* name) {
    library_func_def_st const* f = lib->find_function(String(name));
    return f ? f->name : "<unknown>";
}

// plusk(n): n + 1000, so the test sees the integer that arrived.
void plusk(VmStack* stack, size_t, Variant* result) {
    // Reads the integer member directly and converts nothing itself, so a numeric argument must
    // have been converted before the handler runs.
    result->set_integer(Param(stack, 1)->i.value + 1000);
}

// counted(...): how many arguments came, each character or .NULL..
void counted(VmStack*, size_t argc, Variant* result) { result->set_integer(static_cast<int64_t>(argc)); }

// In a signature the bar divides required from optional arguments, `?` admits .NULL. and `+` lets
// the last kind repeat. The final number is the shortest abbreviation: 4 lets `coun` stand for
// counted, but not `cou`. A row of nulls ends the table.
builtin_function_st const rows[] = {
    {"plusk", "I|I", plusk, "I", 0},
    {"counted", "C?+", counted, "I", 4},
    {nullptr, nullptr, nullptr, nullptr, 0},
};

struct LateCall : ::testing::Test {
    LateCall() : rt(Runtime::create_instance(nullptr)), stack(rt->get_main_stack()) {
        auto lib = std::make_unique<Library>(nullptr);
        lib->description.functions = rows;
        // False would mean that a signature in `rows` could not be read.
        EXPECT_TRUE(lib->register_module(rt->vm));
        // The plain pointer is taken first, because release below empties `lib`.
        library = lib.get();
        rt->vm->library_cache.emplace(String("inprocess"), lib.release());
        // The late call finds the functions through this list; the cache entry alone does not make
        // a library active.
        rt->vm->active_libraries.push_back(library);
    }
    ~LateCall() override {
        // Shutdown comes first, while the runtime object still exists.
        rt->shutdown();
        delete rt;
    }
    // Calls `name` late with the arguments `push` leaves; returns the value
    // shown, or "error N".
    template <typename Push>
    std::string call(char const* name, size_t argc, Push push) {
        // The result slot has to be on the stack before `push` adds the arguments.
        b.add<VmOpEspAlloc>();
        push(b);
        // argc must equal the number of values `push` left, since the operation is told the count
        // and not the values.
        b.add<VmOpCallByName>(rt->vm->symbols.symbolize(name), argc);
        b.add<VmOpReturnValue>();
        std::unique_ptr<Program> p(b.build());
        // Declared outside the try block, so that one release serves both the returned value and
        // the error path.
        Variant r;
        std::string shown;
        try {
            execute_program(stack, 0, false, p.get(), &r);
            shown = show(r);
        } catch (RuntimeError const& e) {
            shown = "error " + std::to_string(e.number);
        }
        r.release(stack);
        return shown;
    }
    // Declared before `stack`, whose initialiser reads it; members are initialised in declaration
    // order.
    Runtime* rt;
    VmStack* stack;
    Library* library = nullptr;
    ProgramBuilder b;
};

}  // namespace

TEST(BuiltinNames, AbbreviationsFromTheMinimumLengthInAnyCase) {
    Runtime* rt = Runtime::create_instance(nullptr);
    Library const* lib = rt->vm->builtin_library;
    EXPECT_EQ(full_name(lib, "SUBS"), "substr");
    EXPECT_EQ(full_name(lib, "subst"), "substr");
    EXPECT_EQ(full_name(lib, "SUB"), "<unknown>");
    EXPECT_EQ(full_name(lib, "SEC"), "sec");  // a function of its own
    EXPECT_EQ(full_name(lib, "SECO"), "seconds");
    EXPECT_EQ(full_name(lib, "sele"), "select");
    EXPECT_EQ(full_name(lib, "FILET"), "filetostr");
    EXPECT_EQ(full_name(lib, "file"), "file");  // the full name beats an abbreviation
    EXPECT_EQ(full_name(lib, "json.encode"), "Json.Encode");
    // Each row must be found under its full name, so neither a repeated name nor another row's
    // abbreviation may take it.
    for (size_t i = 0; i < builtin_function_count; ++i) {
        char const* name = builtin_function_table[i].name;
        EXPECT_EQ(full_name(lib, name), name);
    }
    EXPECT_EQ(lib->statements().count(String("SET_LIBRARY_TO")), 1u);
    // An exact count, so adding or removing a result type hook means changing this number.
    EXPECT_EQ(lib->result_type_hooks().size(), 7u);
    EXPECT_EQ(lib->setters().count(String("_windows")), 1u);
    rt->shutdown();
    delete rt;
}

TEST_F(LateCall, ArgumentsAreConvertedToTheDeclaredKinds) {
    // The fraction is cut off, not rounded: 2.9 arrives as 2 and gives 1002, where rounding would
    // give 1003.
    EXPECT_EQ(call("plusk", 1, [](ProgramBuilder& b) {
                  b.add<VmOpReadConstNumeric>(numeric_type_st{2.9, 1});
              }),
              "I:1002");
    EXPECT_EQ(call("PLUSK", 1, [](ProgramBuilder& b) { b.add<VmOpReadConstInteger>(5); }), "I:1005");
    EXPECT_EQ(call("counted", 3,
                   [](ProgramBuilder& b) {
                       b.add<VmOpReadConstString>(str("a"));
                       b.add<VmOpReadConstNull>();
                       b.add<VmOpReadConstString>(str("c"));
                   }),
              "I:3");
    EXPECT_EQ(call("coun", 1, [](ProgramBuilder& b) { b.add<VmOpReadConstString>(str("a")); }),
              "I:1");
}

TEST_F(LateCall, WrongTypesAndCountsAreRefused) {
    EXPECT_EQ(call("plusk", 1, [](ProgramBuilder& b) { b.add<VmOpReadConstString>(str("x")); }),
              "error 11");
    // One required and one optional argument make two the most that plusk takes.
    EXPECT_EQ(call("plusk", 3,
                   [](ProgramBuilder& b) {
                       b.add<VmOpReadConstInteger>(1);
                       b.add<VmOpReadConstInteger>(2);
                       b.add<VmOpReadConstInteger>(3);
                   }),
              "error 94");
    // A missing required argument counts as a wrong type, 11, and not as a wrong count, 94.
    EXPECT_EQ(call("plusk", 0, [](ProgramBuilder&) {}), "error 11");
    EXPECT_EQ(call("counted", 0, [](ProgramBuilder&) {}), "error 11");
    // An integer is not turned into a character value, though a numeric is turned into an integer.
    EXPECT_EQ(call("counted", 1, [](ProgramBuilder& b) { b.add<VmOpReadConstInteger>(1); }),
              "error 11");
    // Not in an active library: not found, with the name.
    EXPECT_EQ(call("cou", 0, [](ProgramBuilder&) {}), "error 1");
    // With no library active, the same call that gave I:1005 no longer finds the name.
    rt->set_library_to_null();
    EXPECT_EQ(call("plusk", 1, [](ProgramBuilder& b) { b.add<VmOpReadConstInteger>(5); }),
              "error 1");
}
