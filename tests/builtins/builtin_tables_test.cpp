// The built-in library's tables: row counts, minimum abbreviations, shared
// handlers, signatures that parse, and the stand-in of unbuilt rows.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "builtins/builtin_library.h"
#include "builtins/builtin_tables.h"
#include "vm/function_signature.h"
#include "support/error_of.h"

using namespace tarvokit;
using tarvokit::test::error_of;

namespace {

template <typename Row>
size_t rows_before_null(Row const* table) {
    size_t n = 0;
    // The row with a null name ends a table and is not counted; a table without one would be read
    // past its end.
    while (table[n].name)
        ++n;
    return n;
}

// Tells only whether the text is accepted; the parsed parameters are dropped.
bool parses(char const* text) {
    function_signature_st sig;
    return parse_function_signature(text, &sig);
}

}  // namespace

TEST(BuiltinTables, HoldTheListedNumberOfRows) {
    // The counts are generated from the rows of the tables in tools/data.
    EXPECT_EQ(rows_before_null(builtin_function_table), builtin_function_count);
    EXPECT_EQ(rows_before_null(builtin_command_table), builtin_command_count);
    EXPECT_EQ(rows_before_null(result_type_hook_table), result_type_hook_count);
    EXPECT_EQ(rows_before_null(system_variable_table), system_variable_count);

    // Starts with all members null, so the pointers compared below can only come from
    // init_builtin_library. The tables are compared by address: the description refers to them and
    // holds no copies.
    module_description_st d{};
    init_builtin_library(&d);
    EXPECT_EQ(d.functions, builtin_function_table);
    EXPECT_EQ(d.statements, builtin_command_table);
    EXPECT_EQ(d.result_type_hooks, result_type_hook_table);
    EXPECT_EQ(d.system_variables, system_variable_table);
    EXPECT_EQ(d.attach, attach_runtime);
    EXPECT_EQ(d.detach, deattach_runtime);
}

TEST(BuiltinTables, NamesAreUniqueWithoutRegardToCase) {
    std::set<std::string> seen;
    for (size_t i = 0; i < builtin_function_count; ++i) {
        // Names are folded to lower case before they go into the set, so two rows differing only
        // in case collide. The cast to unsigned char is needed because tolower is undefined for
        // negative values.
        std::string n = builtin_function_table[i].name;
        for (char& c : n)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(seen.insert(n).second) << n;
    }
    // These indexes fix the position of single rows. A row added ahead of one of them moves it,
    // and the number here has to follow.
    EXPECT_STREQ(builtin_function_table[0].name, "__debugbreak");
    EXPECT_STREQ(builtin_function_table[251].name, "year");
    EXPECT_STREQ(builtin_command_table[0].name, "add_columns");
    EXPECT_STREQ(builtin_command_table[70].name, "zap");
    EXPECT_STREQ(system_variable_table[0].name, "_ALIGNMENT");
    EXPECT_STREQ(system_variable_table[84].name, "_WRAP");
}

TEST(BuiltinTables, FourteenFunctionsHaveAMinimumAbbreviation) {
    std::map<std::string, int> expected = {
        {"alltrim", 4}, {"ceiling", 4}, {"cmonth", 4},   {"filetostr", 5}, {"program", 4},
        {"replicate", 4}, {"round", 4}, {"seconds", 4},  {"select", 4},    {"strconv", 4},
        {"strtofile", 5}, {"strtran", 4}, {"substr", 4}, {"transform", 4},
    };
    // A minimum of 0 means the name cannot be shortened. Comparing whole maps catches a missing
    // entry, an extra one and a changed length alike; substr with 4 accepts SUBS but not SUB.
    std::map<std::string, int> got;
    for (size_t i = 0; i < builtin_function_count; ++i) {
        if (builtin_function_table[i].min_abbreviation != 0)
            got[builtin_function_table[i].name] = builtin_function_table[i].min_abbreviation;
    }
    EXPECT_EQ(got, expected);
}

TEST(BuiltinTables, NinePairsShareAHandlerAndNoOtherNamesDo) {
    // Groups function names by the name of their handler, taken from the array that runs parallel
    // to the function table; row i of one must belong to row i of the other.
    std::map<std::string, std::set<std::string>> by_handler;
    for (size_t i = 0; i < builtin_function_count; ++i)
        by_handler[builtin_function_handler_names[i]].insert(builtin_function_table[i].name);
    // Sets of sets make the order of rows and of names within a pair irrelevant. A third name on a
    // shared handler would turn its pair into a set of three and fail the comparison.
    std::set<std::set<std::string>> shared;
    for (auto const& [handler, names] : by_handler) {
        if (names.size() > 1)
            shared.insert(names);
    }
    std::set<std::set<std::string>> expected = {
        {"trim", "rtrim"},       {"left", "leftc"},      {"len", "lenc"},
        {"substr", "substrc"},   {"at", "at_c"},         {"chrtran", "chrtranc"},
        {"umatch", "ureg_match"}, {"ureplace", "ureg_replace"},
        {"get_enumerator", "get_object_enumerator"},
    };
    EXPECT_EQ(shared, expected);

    // One result-type hook serves the four trimming functions.
    std::map<std::string, std::string> hooks;
    for (size_t i = 0; i < result_type_hook_count; ++i)
        hooks[result_type_hook_table[i].name] = result_type_hook_handler_names[i];
    // Three equalities link all four names: ltrim to alltrim, rtrim to trim, and alltrim to trim.
    // The inequality after them shows that the hooks are not simply all the same.
    EXPECT_EQ(hooks["alltrim"], hooks["ltrim"]);
    EXPECT_EQ(hooks["rtrim"], hooks["trim"]);
    EXPECT_EQ(hooks["alltrim"], hooks["trim"]);
    EXPECT_NE(hooks["left"], hooks["substr"]);
}

TEST(BuiltinTables, EverySignatureParsesAndEveryRowHasAHandler) {
    for (size_t i = 0; i < builtin_function_count; ++i) {
        auto const& r = builtin_function_table[i];
        EXPECT_TRUE(parses(r.signature)) << r.name;
        EXPECT_TRUE(parses(r.result_signature)) << r.name;
        EXPECT_NE(r.handler, nullptr) << r.name;
    }
    for (size_t i = 0; i < builtin_command_count; ++i) {
        EXPECT_TRUE(parses(builtin_command_table[i].signature)) << builtin_command_table[i].name;
        EXPECT_NE(builtin_command_table[i].handler, nullptr);
        // With a start position of 0, rfind can match only at the beginning, so this tests for the
        // prefix without searching the rest of the name.
        EXPECT_EQ(std::string(builtin_command_handler_names[i]).rfind("void_", 0), 0u);
    }
    for (size_t i = 0; i < result_type_hook_count; ++i)
        EXPECT_NE(result_type_hook_table[i].hook, nullptr);
    // All system variables share one shape: the getter takes no arguments, and the setter takes
    // exactly one.
    for (size_t i = 0; i < system_variable_count; ++i) {
        auto const& v = system_variable_table[i];
        EXPECT_STREQ(v.getter_signature, "");
        EXPECT_STREQ(v.getter_result_signature, "L");
        EXPECT_STREQ(v.setter_signature, ".");
        EXPECT_NE(v.getter, nullptr);
        EXPECT_NE(v.setter, nullptr);
    }
}

TEST(BuiltinTables, RowsKeepTheirFamilySignatures) {
    struct Case {
        char const* name;
        char const* args;
        char const* result;
    };
    // A row of each family, among them rows whose signatures follow their
    // handlers (fdate, sys; see tools/data/builtin_functions.tsv).
    Case const cases[] = {
        {"substr", "C?I?|I?", "C?"},    {"alias", "|.", "C"},   {"pi", "", "N"},
        {"proper", "C", "C"},           {"sec", "T?", "I?"},    {"hour", "T?", "I?"},
        {"adir", ".@*|CCI", "I"},       {"fdate", "C|I", "."},  {"sys", "I|.?+", ".?"},
        {"Json.Decode", "C|.@", ".?"},  {"messagebox", "C|ICI", "I"},
        {"stackcall_text", ".+", "C"},  {"get_object_enumerator", ".", "O"},
    };
    for (Case const& c : cases) {
        builtin_function_st const* row = nullptr;
        // The search compares names exactly, case included, so "Json.Decode" has to be written as
        // the table has it.
        for (size_t i = 0; i < builtin_function_count; ++i) {
            if (std::strcmp(builtin_function_table[i].name, c.name) == 0)
                row = &builtin_function_table[i];
        }
        // Stops the test when no row has the name; the lines after it would otherwise read through
        // a null pointer.
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_STREQ(row->signature, c.args) << c.name;
        EXPECT_STREQ(row->result_signature, c.result) << c.name;
    }
}

TEST(BuiltinTables, UnbuiltRowsRaiseFeatureNotAvailable) {
    EXPECT_EQ(error_of([] { not_available_function(nullptr, 0, nullptr); }), 1001);
    EXPECT_EQ(error_of([] { not_available_statement(nullptr, 0); }), 1001);
    // If nothing were raised this block would check nothing; the expectation above already covers
    // that, and this one adds the text of the message.
    try {
        not_available_function(nullptr, 0, nullptr);
    } catch (RuntimeError const& e) {
        EXPECT_EQ(std::string(e.message.read(), e.message.size()), "Feature is not available.");
    }
    // Every system variable is read and written through the stand-ins today.
    EXPECT_EQ(error_of([] { system_variable_table[0].getter(nullptr, 0, nullptr); }), 1001);
    EXPECT_EQ(error_of([] { system_variable_table[0].setter(nullptr, 1); }), 1001);
}

TEST(FunctionSignature, ReadsLettersMarksAndTheOptionalBar) {
    function_signature_st s;
    // The bar splits required from optional: two of the three parameters stand before it. A "?"
    // adds SigNullable to the type of the letter it follows.
    ASSERT_TRUE(parse_function_signature("C?I?|I?", &s));
    ASSERT_EQ(s.params.size(), 3u);
    EXPECT_EQ(s.required, 2u);
    EXPECT_FALSE(s.repeats);
    EXPECT_EQ(s.params[0].type, SigCharacter | SigNullable);
    EXPECT_EQ(s.params[2].type, SigInteger | SigNullable);

    function_signature_st adir;
    // "@" marks a parameter passed by reference and "*" one that may be undefined; both belong to
    // the letter before them.
    ASSERT_TRUE(parse_function_signature(".@*|CCI", &adir));
    EXPECT_EQ(adir.required, 1u);
    EXPECT_EQ(adir.params[0].by_reference, 1);
    EXPECT_EQ(adir.params[0].allow_undefined, 1);
    EXPECT_EQ(adir.params[0].reference_or_value, 0);

    function_signature_st d;
    // "$" sets by_reference and reference_or_value together, where "@" sets only the first. "+"
    // makes the last parameter the repeated one; it stands after the bar, so required stays 3.
    ASSERT_TRUE(parse_function_signature("CC?.?|.?$+", &d));
    EXPECT_EQ(d.required, 3u);
    EXPECT_TRUE(d.repeats);
    EXPECT_EQ(d.repeated.type, SigAny | SigNullable);
    EXPECT_EQ(d.repeated.by_reference, 1);
    EXPECT_EQ(d.repeated.reference_or_value, 1);

    function_signature_st empty;
    // An empty text is valid and describes a function without parameters, such as pi.
    ASSERT_TRUE(parse_function_signature("", &empty));
    EXPECT_TRUE(empty.params.empty());
    EXPECT_EQ(empty.required, 0u);

    function_signature_st one;
    ASSERT_TRUE(parse_function_signature("|.", &one));
    EXPECT_EQ(one.params.size(), 1u);
    EXPECT_EQ(one.required, 0u);

    function_signature_st many;
    // Without a bar the repeated parameter also counts as required, so at least one argument must
    // be given.
    ASSERT_TRUE(parse_function_signature("C?+", &many));
    EXPECT_EQ(many.required, 1u);
    EXPECT_TRUE(many.repeats);
    EXPECT_EQ(many.repeated.type, SigCharacter | SigNullable);
}

TEST(FunctionSignature, RefusesCharactersOutsideTheNotation) {
    // In turn: an unknown letter, an unknown mark, a mark with no letter before it, a lower-case
    // letter, a blank between letters, and a mark alone.
    for (char const* bad : {"X", "C!", "?C", "Ci", "C C", "@"}) {
        function_signature_st s;
        EXPECT_FALSE(parse_function_signature(bad, &s)) << bad;
    }
}
