// Library::register_module: rows entered with their abbreviations, the
// first owner of a key kept, and a description with any unreadable
// signature refused whole, before anything is entered or attached. The
// built-in library's deferred maps: the same maps, built once on first
// read from whichever threads read first.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "vm/library.h"
#include "tarvokit/runtime.h"
#include "tarvokit/trace.h"

using namespace tarvokit;

namespace {

// Fills library descriptions from small tables, registers them at once or deferred, and compares
// the resulting maps and lookups. The handlers are empty and are never called; their addresses
// only show which row a map entry came from. The attach hook raises this shared counter, so a test
// that checks it sets it to zero before the registration in question. Deferred registration runs
// the hook straight away but builds a map only when it is first read, which is also when an
// unreadable signature shows.
int attached = 0;
void count_attach(Runtime*) { ++attached; }
void fn(VmStack*, uint64_t, Variant*) {}
// Marks the rows that must not replace alpha, so the handler tells them apart.
void fn2(VmStack*, uint64_t, Variant*) {}
void st(VmStack*, uint64_t) {}

// The bar ends the required arguments, so `C?I|I` requires two and allows a third. The last number
// is the shortest abbreviation.
builtin_function_st const good_functions[] = {
    {"alpha", "C?I|I", fn, "C", 3},
    {"alphabet", "", fn2, "I", 3},  // "alp" and "alph" stay alpha's
    {"ALPHA", "", fn2, "I", 0},     // a repeated name changes nothing
    {nullptr, nullptr, nullptr, nullptr, 0},
};
builtin_command_st const good_statements[] = {
    {"do_it", "I|C+", st},
    {nullptr, nullptr, nullptr},
};
// One row feeds both the getter and the setter map: the fourth column is the getter's result and
// the fifth the setter's signature.
system_variable_st const good_variables[] = {
    {"_V", "", fn, "L", ".", st},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

std::string owner(Library const& lib, char const* name) {
    library_func_def_st const* f = lib.find_function(String(name));
    return f ? f->name : "<unknown>";
}

}  // namespace

TEST(LibraryRegistration, EntersRowsAbbreviationsAndKeepsFirstOwners) {
    Library lib(nullptr);
    lib.description.functions = good_functions;
    lib.description.statements = good_statements;
    lib.description.system_variables = good_variables;
    lib.description.attach = count_attach;
    attached = 0;
    ASSERT_TRUE(lib.register_module(nullptr));
    EXPECT_EQ(attached, 1);
    // Three rows give two entries, because names are compared without regard to case and ALPHA
    // repeats alpha.
    EXPECT_EQ(lib.functions().size(), 2u);
    // Two letters are below the minimum of three that both names set.
    EXPECT_EQ(owner(lib, "al"), "<unknown>");
    EXPECT_EQ(owner(lib, "ALP"), "alpha");
    EXPECT_EQ(owner(lib, "alph"), "alpha");
    // Longer than alpha itself, so only alphabet can own it.
    EXPECT_EQ(owner(lib, "alphab"), "alphabet");
    EXPECT_EQ(lib.find_function(String("Alpha"))->handler, fn);  // the first row
    EXPECT_EQ(lib.find_function(String("alpha"))->arguments.required, 2u);
    EXPECT_EQ(lib.statements().count(String("DO_IT")), 1u);
    EXPECT_EQ(lib.getters().at(String("_v")).getter, fn);
    EXPECT_EQ(lib.setters().at(String("_v")).setter, st);
}

TEST(LibraryRegistration, AnUnreadableSignatureRefusesEverything) {
    struct Case {
        char const* name;
        // Two elements each: one row, and the empty one that ends the table.
        builtin_function_st functions[2];
        builtin_command_st statements[2];
        system_variable_st variables[2];
    };
    // Each case has one unreadable signature and keeps its other rows readable, so a map that
    // still gets entries shows a check made too late. Kinds are capital letters: `I|c` is refused
    // where `I|C+` is read.
    Case const cases[] = {
        {"bad function argument",
         {{"f", "CZ", fn, "C", 0}, {}}, {{}, {}}, {{}, {}}},
        {"bad function result",
         {{"f", "C", fn, "C!", 0}, {}}, {{}, {}}, {{}, {}}},
        {"null function signature",
         {{"f", nullptr, fn, "C", 0}, {}}, {{}, {}}, {{}, {}}},
        {"bad statement",
         {{"f", "C", fn, "C", 0}, {}}, {{"s", "I|c", st}, {}}, {{}, {}}},
        {"bad setter",
         {{"f", "C", fn, "C", 0}, {}}, {{}, {}}, {{"_V", "", fn, "L", "?", st}, {}}},
        {"null getter result",
         {{"f", "C", fn, "C", 0}, {}}, {{}, {}}, {{"_V", "", fn, nullptr, ".", st}, {}}},
    };
    for (Case const& c : cases) {
        Library lib(nullptr);
        lib.description.functions = c.functions;
        lib.description.statements = c.statements;
        lib.description.system_variables = c.variables;
        lib.description.attach = count_attach;
        attached = 0;
        EXPECT_FALSE(lib.register_module(nullptr)) << c.name;
        // The hook must not run for a library that is refused.
        EXPECT_EQ(attached, 0) << c.name;
        EXPECT_TRUE(lib.functions().empty()) << c.name;
        EXPECT_TRUE(lib.abbreviations().empty()) << c.name;
        EXPECT_TRUE(lib.statements().empty()) << c.name;
        EXPECT_TRUE(lib.getters().empty()) << c.name;
        EXPECT_TRUE(lib.setters().empty()) << c.name;
    }
}

TEST(LibraryRegistration, DeferredMapsHoldTheSameRowsBuiltOnceFromAnyThread) {
    Library eager(nullptr);
    Library deferred(nullptr);
    for (Library* lib : {&eager, &deferred}) {
        lib->description.functions = good_functions;
        lib->description.statements = good_statements;
        lib->description.system_variables = good_variables;
        lib->description.attach = count_attach;
    }
    ASSERT_TRUE(eager.register_module(nullptr));
    // The eager registration has already raised the counter.
    attached = 0;
    deferred.register_builtin_module(nullptr);
    EXPECT_EQ(attached, 1);  // the hook runs at registration, not at the first read

    // Eight threads read every map at once; each sees complete maps, and
    // all see the same ones.
    struct Seen {
        void const* functions = nullptr;
        size_t function_count = 0, abbreviation_count = 0, statement_count = 0;
        size_t getter_count = 0, setter_count = 0;
        std::string alp;
    };
    // Sized before any thread starts, so the references the threads hold stay valid, and each
    // thread writes only to its own element.
    std::vector<Seen> seen(8);
    std::vector<std::thread> readers;
    for (Seen& s : seen)
        readers.emplace_back([&deferred, &s] {
            // The lookup comes first, so building may start from find_function as well as from
            // reading a map.
            s.alp = owner(deferred, "ALP");
            // The address is kept because equal sizes alone would not prove that the threads
            // shared one map.
            s.functions = &deferred.functions();
            s.function_count = deferred.functions().size();
            s.abbreviation_count = deferred.abbreviations().size();
            s.statement_count = deferred.statements().size();
            s.getter_count = deferred.getters().size();
            s.setter_count = deferred.setters().size();
        });
    // The results may be read only after the joins, which order the threads' writes before the
    // checks.
    for (std::thread& t : readers) t.join();
    for (Seen const& s : seen) {
        EXPECT_EQ(s.functions, &deferred.functions());
        EXPECT_EQ(s.alp, "alpha");
        EXPECT_EQ(s.function_count, eager.functions().size());
        EXPECT_EQ(s.abbreviation_count, eager.abbreviations().size());
        EXPECT_EQ(s.statement_count, eager.statements().size());
        EXPECT_EQ(s.getter_count, eager.getters().size());
        EXPECT_EQ(s.setter_count, eager.setters().size());
    }
    EXPECT_EQ(owner(deferred, "alph"), "alpha");
    EXPECT_EQ(owner(deferred, "alphab"), "alphabet");
    EXPECT_EQ(deferred.find_function(String("alpha"))->arguments.required, 2u);
    EXPECT_EQ(deferred.setters().at(String("_v")).setter, st);
}

TEST(LibraryRegistration, ADeferredMapWithAnUnreadableSignatureFailsItsFirstRead) {
    // Declared before the library, whose description points to it, so the table outlives its user.
    builtin_command_st const broken[] = {{"s", "I|c", st}, {nullptr, nullptr, nullptr}};
    Library lib(nullptr);
    lib.description.functions = good_functions;
    lib.description.statements = broken;
    // Returns normally despite the broken row, where register_module would return false.
    lib.register_builtin_module(nullptr);
    EXPECT_EQ(lib.functions().size(), 2u);  // the other maps still build
    // Nothing is left to return false to at this point, so the failure comes out of the read as an
    // exception.
    EXPECT_THROW(lib.statements(), assert_failed_exception);
}

