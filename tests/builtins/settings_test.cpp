// SET(name) and the system variables through the built-in rows.
#include <gtest/gtest.h>

#include <string>

#include "builtins/builtin_tables.h"
#include "runtime/runtime.h"
#include "runtime/runtime_data.h"
#include "runtime_rows.h"
#include "tables/data_session.h"
#include "tarvokit/value_interface.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

struct Settings : RuntimeRows {
    std::string set(char const* name) { return function("set", {C(name)}); }
    DataSession_Object& session() { return *stack->data_session; }
};

// Every keyword at its shortest allowed spelling, and in full.
TEST_F(Settings, EachKeywordReadsItsSetting) {
    session().exact = true;
    session().century = true;
    session().decimals = 5;
    session().hours = 24;
    session().seconds = false;
    stack->space_on = false;
    stack->textmerge_on = true;
    rt->asserts = true;
    rt->fdow = 3;
    struct Case {
        char const* name;
        char const* shown;
    } const cases[] = {
        {"ASSE", "C:ON"},        {"asserts", "C:ON"},     {"CENT", "C:ON"},
        {"century", "C:ON"},     {"DATAS", "I:1"},        {"DATE", "C:AMERICAN"},
        {"DECI", "I:5"},         {"EXAC", "C:ON"},        {"exact", "C:ON"},
        {"FDOW", "I:3"},         {"HOUR", "I:24"},        {"POIN", "C:."},
        {"SECO", "C:OFF"},       {"SEPA", "C:,"},         {"SPAC", "C:OFF"},
        {"TEXT", "C:ON"},        {"TEXTM", "C:ON"},       {"textmerge", "C:ON"},
        {"PATH", "C:"},          {"SYSF", "C:OFF"},
    };
    for (auto const& c : cases) EXPECT_EQ(set(c.name), c.shown) << c.name;
}

TEST_F(Settings, OnOffTextsAreUtf32AndTheDateNameAscii) {
    EXPECT_EQ(set("EXACT"), "C:OFF");
    EXPECT_EQ(charset_of_last(), "utf-32le");
    session().date_format = static_cast<DateTimeFormat>(13);
    EXPECT_EQ(set("DATE"), "C:YMD");
    EXPECT_EQ(charset_of_last(), "ascii");
    session().date_format = static_cast<DateTimeFormat>(2);
    EXPECT_EQ(set("DATE"), "C:BRITISH");
    session().date_format = static_cast<DateTimeFormat>(14);
    EXPECT_EQ(set("DATE"), "error 1001");
    EXPECT_EQ(message, "Feature 'date region to string const' is not available.");
}

TEST_F(Settings, PointAndSeparatorKeepTheirCharacters) {
    session().separator = U'\u00A0';
    EXPECT_EQ(set("SEPARATOR"), "C:\u00A0");
    EXPECT_EQ(charset_of_last(), "utf-32le");
    EXPECT_EQ(set("POINT"), "C:.");
    EXPECT_EQ(charset_of_last(), "ascii");
    session().point = U'\u066B';
    std::strcpy(session().point_bytes, "\u066B");
    EXPECT_EQ(set("POINT"), "C:\u066B");
    EXPECT_EQ(charset_of_last(), "utf-8");
}

TEST_F(Settings, SysformatsComparesEverySettingWithTheSystems) {
    auto copy_system = [&] {
        session().point = static_cast<char32_t>(rt->point_char);
        session().separator = static_cast<char32_t>(rt->separator_char);
        session().decimals = rt->decimals;
        session().date_format = static_cast<DateTimeFormat>(rt->date_format);
        std::strcpy(session().mark, rt->mark);
        session().century = rt->century;
        session().hours = rt->hours;
        session().seconds = rt->seconds;
        rt->fdow = rt->system_first_weekday;
    };
    copy_system();
    EXPECT_EQ(set("SYSFORMATS"), "C:ON");
    session().hours = rt->hours == 12 ? 24 : 12;
    EXPECT_EQ(set("SYSFORMATS"), "C:OFF");
    copy_system();
    rt->fdow = rt->system_first_weekday % 7 + 1;
    EXPECT_EQ(set("SYSFORMATS"), "C:OFF");
    copy_system();
    std::strcpy(session().mark, "-");
    if (std::strcmp(rt->mark, "-") != 0) {
        EXPECT_EQ(set("SYSFORMATS"), "C:OFF");
    }
}

TEST_F(Settings, PathJoinsTheEntriesInOrder) {
    rt->set_path_to(String("a"), false);
    rt->set_path_to(String("b"), true);
    rt->set_path_to(String("c"), true);
    EXPECT_EQ(set("PATH"), "C:a;b;c");
    rt->set_path_to_null();
    EXPECT_EQ(set("PATH"), "C:");
}

TEST_F(Settings, NamesThatAreNoKeywordWithAReaderRaise11) {
    for (char const* name : {"NOSUCH", "DATA", "DEL", "STEP", "EXA", "", "SET", "ASSERTSX"})
        EXPECT_EQ(set(name), "error 11") << name;
}

TEST_F(Settings, TableSettingsOfTheSession) {
    EXPECT_EQ(set("BLOC"), "I:64");
    EXPECT_EQ(set("DELE"), "C:OFF");
    EXPECT_EQ(set("EXCL"), "C:ON");
    EXPECT_EQ(set("NEAR"), "C:OFF");
    session().blocksize = 1024;
    session().deleted = true;
    session().exclusive = false;
    session().near = true;
    EXPECT_EQ(set("BLOCKSIZE"), "I:1024");
    EXPECT_EQ(set("DELETED"), "C:ON");
    EXPECT_EQ(set("DELETE"), "C:ON");
    EXPECT_EQ(set("EXCLUSIVE"), "C:OFF");
    EXPECT_EQ(set("near"), "C:ON");
}

TEST_F(Settings, ProcedureListIsNotAvailableYet) {
    EXPECT_EQ(set("PROCEDURE"), "error 1001");
}

// Every row of the descriptor: four readable flags, the rest refused both
// ways with the texts of the feature.
TEST_F(Settings, SystemVariables) {
    int refused = 0;
    for (size_t i = 0; i < system_variable_count; ++i) {
        system_variable_st const& row = system_variable_table[i];
        std::string name = row.name;
        Memvar* result = --stack->esp;
        std::string shown;
        try {
            call_native(stack, row.getter, 0, result);
            shown = show(result->value);
        } catch (RuntimeError const& e) {
            shown = "error " + std::to_string(e.number) + " " + e.message.u8str();
        }
        pop_arguments(stack, 1);
        if (name == "_WINDOWS")
            EXPECT_EQ(shown, "L:.T.");
        else if (name == "_MAC" || name == "_UNIX" || name == "_DOS")
            EXPECT_EQ(shown, "L:.F.") << name;
        else {
            EXPECT_EQ(shown, "error 1001 Feature 'Read system variable' is not available.") << name;
            ++refused;
        }
        std::string written;
        int error = 0;
        (--stack->esp)->value.set_true();
        try {
            call_native_void(stack, row.setter, 1);
        } catch (RuntimeError const& e) {
            error = e.number;
            written = e.message.u8str();
        }
        pop_arguments(stack, 1);
        EXPECT_EQ(error, 1001) << name;
        EXPECT_EQ(written, "Feature 'Write to system variable' is not available.") << name;
    }
    EXPECT_EQ(refused, 81);
}

}  // namespace
