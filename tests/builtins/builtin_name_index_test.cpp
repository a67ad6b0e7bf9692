// The built-in library found through its generated sorted names reaches
// what its name maps reach: every function name and abbreviation, every
// statement and system variable, in any letter case, and nothing else.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "builtins/builtin_library.h"
#include "builtins/builtin_tables.h"
#include "vm/library.h"

using namespace tarvokit;

namespace {

// The built-in description without classes or hooks to attach: a library
// of it can be registered without a runtime.
void describe(Library& lib) {
    init_builtin_library(&lib.description);
    lib.description.classes = nullptr;
    lib.description.attach = nullptr;
}

struct Libraries : ::testing::Test {
    Library mapped{nullptr};   // every row entered into the maps
    Library indexed{nullptr};  // the sorted names alone: its maps stay empty
    void SetUp() override {
        describe(mapped);
        ASSERT_TRUE(mapped.register_module(nullptr));
        describe(indexed);
        indexed.use_name_indexes({{builtin_function_names, builtin_function_names_count},
                                  {builtin_statement_names, builtin_statement_names_count},
                                  {system_variable_names, system_variable_names_count}});
    }
};

// The name in three letter cases.
std::string cased(std::string name, int how) {
    for (size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        bool up = how == 0 || (how == 2 && i % 2 == 0);
        name[i] = static_cast<char>(up ? std::toupper(c) : std::tolower(c));
    }
    return name;
}

TEST_F(Libraries, EveryFunctionNameAndAbbreviationReachesTheSameRow) {
    ASSERT_FALSE(mapped.abbreviations().empty());
    for (auto const& [key, full] : mapped.abbreviations()) {
        for (int how = 0; how < 3; ++how) {
            String name(cased(key.u8str(), how).c_str());
            library_func_def_st const* want = mapped.find_function(name);
            library_func_def_st const* got = indexed.find_function(name);
            ASSERT_NE(got, nullptr) << key.u8str();
            EXPECT_STREQ(got->name, want->name) << key.u8str();
            EXPECT_EQ(got->handler, want->handler);
            EXPECT_EQ(got->arguments.params.size(), want->arguments.params.size());
            EXPECT_EQ(got->arguments.required, want->arguments.required);
            EXPECT_EQ(got->late_params.size(), want->late_params.size());
            bool is_full = key.size() == full.size();
            EXPECT_EQ(indexed.find_full_function(name) != nullptr, is_full) << key.u8str();
            EXPECT_EQ(mapped.find_full_function(name) != nullptr, is_full) << key.u8str();
        }
    }
}

TEST_F(Libraries, EveryStatementAndSystemVariableReachesTheSameRow) {
    for (auto const& [key, def] : mapped.statements())
        for (int how = 0; how < 3; ++how) {
            library_stmt_def_st const* got = indexed.find_statement(String(cased(key.u8str(), how).c_str()));
            ASSERT_NE(got, nullptr) << key.u8str();
            EXPECT_STREQ(got->name, def.name);
            EXPECT_EQ(got->arguments.params.size(), def.arguments.params.size());
        }
    ASSERT_EQ(mapped.getters().size(), system_variable_count);
    for (auto const& [key, def] : mapped.getters()) {
        String name(cased(key.u8str(), 1).c_str());
        library_var_def_st const* getter = indexed.find_getter(name);
        library_var_def_st const* setter = indexed.find_setter(name);
        ASSERT_NE(getter, nullptr) << key.u8str();
        ASSERT_NE(setter, nullptr) << key.u8str();
        EXPECT_EQ(getter->getter, def.getter);
        EXPECT_EQ(getter->result.params.size(), def.result.params.size());
        EXPECT_EQ(setter->setter, mapped.find_setter(name)->setter);
    }
}

TEST_F(Libraries, NamesOutsideTheTablesAreNotFound) {
    // SUBSTR may be shortened to four letters, not three; a name runs no
    // further than its row's.
    for (char const* name : {"", "SUB", "substrx", "zzz", "_", "a", "yearz", "__"}) {
        EXPECT_EQ(indexed.find_function(String(name)), nullptr) << name;
        EXPECT_EQ(mapped.find_function(String(name)), nullptr) << name;
        EXPECT_EQ(indexed.find_statement(String(name)), nullptr) << name;
        EXPECT_EQ(indexed.find_getter(String(name)), nullptr) << name;
    }
    EXPECT_NE(indexed.find_function(String("SUBS")), nullptr);
    EXPECT_EQ(indexed.find_full_function(String("SUBS")), nullptr);
    // The sorted names hold only ASCII; a name outside it asks the maps,
    // which the indexed library never built: nothing is found, as no
    // built-in name is outside ASCII.
    EXPECT_EQ(indexed.find_function(String("s\xC3\xBC" "bstr")), nullptr);
}

}  // namespace
