// SET(name) and the system variables through the built-in rows.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "builtins/builtin_tables.h"
#include "services/service_state.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "runtime_rows.h"
#include "support/temp_dir.h"
#include "vm/vm_stack.h"
#include "tables/data_session.h"
#include "tarvokit/value_interface.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

// Reads settings through the function row "set", which takes a keyword. Tests write the fields of
// the session directly, so a reader is checked without relying on the statements that normally
// change them.
struct Settings : RuntimeRows {
    std::string set(char const* name) { return function("set", {C(name)}); }
    DataSession_Object& session() { return *current_session(stack); }
};

// Every keyword at its shortest allowed spelling, and in full.
TEST_F(Settings, EachKeywordReadsItsSetting) {
    // The settings are spread over the session, the stack and the services, and the readers must
    // look in the right one. Values such as 5 decimals differ from a fresh session's, so a reader
    // that returned a default would fail.
    session().exact = true;
    session().century = true;
    session().decimals = 5;
    session().hours = 24;
    session().seconds = false;
    stack->space_on = false;
    stack->textmerge_on = true;
    rt->services->asserts = true;
    rt->services->fdow = 3;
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
    // Keywords match in any case and may be cut short: TEXT, TEXTM and textmerge all read the same
    // setting. POINT, SEPARATOR, DATE and PATH were not set above and show their starting values.
    for (auto const& c : cases) EXPECT_EQ(set(c.name), c.shown) << c.name;
}

TEST_F(Settings, OnOffTextsAreUtf32AndTheDateNameAscii) {
    EXPECT_EQ(set("EXACT"), "C:OFF");
    EXPECT_EQ(charset_of_last(), "utf-32le");
    // The formats are given by number, because SET("DATE") turns the stored number into a name.
    session().date_format = static_cast<DateTimeFormat>(13);
    EXPECT_EQ(set("DATE"), "C:YMD");
    EXPECT_EQ(charset_of_last(), "ascii");
    session().date_format = static_cast<DateTimeFormat>(2);
    EXPECT_EQ(set("DATE"), "C:BRITISH");
    // A number that has no name raises 1001 and does not return some other text.
    session().date_format = static_cast<DateTimeFormat>(14);
    EXPECT_EQ(set("DATE"), "error 1001");
    EXPECT_EQ(message, "Feature 'date region to string const' is not available.");
}

TEST_F(Settings, PointAndSeparatorKeepTheirCharacters) {
    // A no-break space, which is not ASCII. The separator is returned as UTF-32 text.
    session().separator = U'\u00A0';
    EXPECT_EQ(set("SEPARATOR"), "C:\u00A0");
    EXPECT_EQ(charset_of_last(), "utf-32le");
    EXPECT_EQ(set("POINT"), "C:.");
    EXPECT_EQ(charset_of_last(), "ascii");
    session().point = U'\u066B';
    // The session keeps the point both as a code point and as bytes, so a test that writes it
    // directly sets both. The "." is reported as ASCII text, this two-byte character as UTF-8.
    std::strcpy(session().point_bytes, "\u066B");
    EXPECT_EQ(set("POINT"), "C:\u066B");
    EXPECT_EQ(charset_of_last(), "utf-8");
}

TEST_F(Settings, SysformatsComparesEverySettingWithTheSystems) {
    // Reads the system's formats into the services and copies them to the session, after which
    // nothing differs. The first weekday is copied within the services, because the session has no
    // field for it.
    auto copy_system = [&] {
        read_system_formats(rt->services);
        session().point = static_cast<char32_t>(rt->services->point_char);
        session().separator = static_cast<char32_t>(rt->services->separator_char);
        session().decimals = rt->services->decimals;
        session().date_format = static_cast<DateTimeFormat>(rt->services->date_format);
        std::strcpy(session().mark, rt->services->mark);
        session().century = rt->services->century;
        session().hours = rt->services->hours;
        session().seconds = rt->services->seconds;
        rt->services->fdow = rt->services->system_first_weekday;
    };
    copy_system();
    EXPECT_EQ(set("SYSFORMATS"), "C:ON");
    // Takes whichever clock the system does not use, so the setting differs on every machine.
    session().hours = rt->services->hours == 12 ? 24 : 12;
    EXPECT_EQ(set("SYSFORMATS"), "C:OFF");
    // Undoes the last change, so that the next check depends on one differing setting.
    copy_system();
    // Steps to the next weekday and stays within 1 to 7: 3 becomes 4, and 7 becomes 7 % 7 + 1 = 1.
    rt->services->fdow = rt->services->system_first_weekday % 7 + 1;
    EXPECT_EQ(set("SYSFORMATS"), "C:OFF");
    copy_system();
    std::strcpy(session().mark, "-");
    // If the system's own mark is "-", the line above changed nothing and OFF cannot be expected.
    if (std::strcmp(rt->services->mark, "-") != 0) {
        EXPECT_EQ(set("SYSFORMATS"), "C:OFF");
    }
}

TEST_F(Settings, PathJoinsTheEntriesInOrder) {
    // False starts a new list, true adds to the end of it.
    rt->set_path_to(String("a"), false);
    rt->set_path_to(String("b"), true);
    rt->set_path_to(String("c"), true);
    EXPECT_EQ(set("PATH"), "C:a;b;c");
    rt->set_path_to_null();
    EXPECT_EQ(set("PATH"), "C:");
}

TEST_F(Settings, NamesThatAreNoKeywordWithAReaderRaise11) {
    // DATA, DEL and EXA are each one letter short of the shortest spellings DATAS, DELE and EXAC.
    // ASSERTSX runs past the full keyword, and the empty name must not match as a prefix of
    // everything.
    for (char const* name : {"NOSUCH", "DATA", "DEL", "STEP", "EXA", "", "SET", "ASSERTSX"})
        EXPECT_EQ(set(name), "error 11") << name;
}

TEST_F(Settings, TableSettingsOfTheSession) {
    // The first four lines read a fresh session. The fields are then changed to other values, so
    // each reader is seen to follow its field.
    EXPECT_EQ(set("BLOC"), "I:64");
    EXPECT_EQ(set("DELE"), "C:OFF");
    EXPECT_EQ(set("EXCL"), "C:ON");
    EXPECT_EQ(set("NEAR"), "C:OFF");
    // Written in bytes and read back in bytes. The counting in 512-byte blocks belongs to the SET
    // statement.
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

// The program files of SET PROCEDURE by their full names, sorted, whatever
// the order they were given in; emptied by SET PROCEDURE TO.
TEST_F(Settings, ProcedureListsTheProgramFilesSorted) {
    TempDir dir;
    write_file(dir / "b.prg", "FUNCTION fb\nRETURN 2\n");
    write_file(dir / "a.prg", "FUNCTION fa\nRETURN 1\n");
    // The list holds full names with links resolved, and a temporary directory may itself be
    // reached through a link. Without canonical() the texts could differ for the same file.
    std::string a = std::filesystem::canonical(dir / "a.prg").string();
    std::string b = std::filesystem::canonical(dir / "b.prg").string();
    EXPECT_EQ(set("PROC"), "C:");
    // b goes in first and a is added after it, so the expected "a;b" cannot come from the order of
    // the calls.
    rt->set_procedure_to(stack, String(b.c_str()), false);
    rt->set_procedure_to(stack, String(a.c_str()), true);
    EXPECT_EQ(set("PROCEDURE"), "C:" + a + ";" + b);
    EXPECT_EQ(charset_of_last(), "utf-8");
    // False replaces the list, so a is gone from it.
    rt->set_procedure_to(stack, String(b.c_str()), false);
    EXPECT_EQ(set("PROC"), "C:" + b);
    rt->set_procedure_to_null();
    EXPECT_EQ(set("PROCEDURE"), "C:");
}

// One thread changes SET PATH and SET PROCEDURE over and over while others
// read them through SET(), look files up on the path and call a procedure
// function by name. Each reader sees whole lists; under AddressSanitizer
// a list read while it is rebuilt would show.
TEST_F(Settings, ListsChangeWhileOtherThreadsReadThem) {
    TempDir dir;
    std::string proc = (dir / "p.prg");
    write_file(proc, "FUNCTION fromproc\nRETURN 7\n");
    proc = std::filesystem::canonical(proc).string();
    // Entries too long for a string's inline buffer: a reader copying one
    // that is being freed reads freed memory.
    std::string first = "first-entry-of-the-search-path";
    std::string second = "second-entry-of-the-search-path";
    std::string third = "third-entry-of-the-search-path";
    std::atomic<bool> done{false};
    std::atomic<int> bad{0};
    std::thread writer([&] {
        // Every thread needs a stack of its own. Calling a row moves the stack pointer, so threads
        // sharing one stack would overwrite each other's arguments and results.
        VmStack own(rt->vm);
        for (int i = 0; i < 300; ++i) {
            rt->set_path_to(String(first.c_str()), false);
            rt->set_path_to(String(second.c_str()), true);
            rt->set_path_to(String(third.c_str()), true);
            rt->set_procedure_to(&own, String(proc.c_str()), false);
            // Emptying the lists in some rounds makes readers meet the empty state as well, and
            // frees entries that they may be copying.
            if (i % 3 == 0) rt->set_procedure_to_null();
            if (i % 5 == 0) rt->set_path_to_null();
        }
        done = true;
    });
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t)
        readers.emplace_back([&] {
            VmStack own(rt->vm);
            // Every state that the writer leaves between two calls: empty, then one, two or three
            // entries in order. Any other text means that a list was read half changed.
            std::set<std::string> paths = {"C:", "C:" + first, "C:" + first + ";" + second,
                                           "C:" + first + ";" + second + ";" + third};
            std::set<std::string> procs = {"C:", "C:" + proc};
            while (!done) {
                // The threads count their failures in an atomic, and the main thread checks the
                // total once after joining them.
                if (!paths.count(call_function_row(rt, &own, "set", {C("PATH")}))) ++bad;
                if (!procs.count(call_function_row(rt, &own, "set", {C("PROCEDURE")}))) ++bad;
                std::filesystem::path found;
                // No such file exists in any entry, so the search has to walk the whole path while
                // the writer changes it.
                if (rt->find_file("nosuch.prg", found, false, false)) ++bad;
                std::string called = call_function_row(rt, &own, "evaluate", {C("fromproc()")});
                // The call may come while the procedure list is empty, and then fails to find the
                // function, so any error is accepted. A result that is neither an error nor 7
                // counts as bad.
                if (called != "I:7" && called.rfind("error ", 0) != 0) ++bad;
            }
        });
    // The writer is joined first. It sets done when it finishes, and that is what ends the
    // readers' loops.
    writer.join();
    for (auto& r : readers) r.join();
    EXPECT_EQ(bad.load(), 0);
}

// Every row of the descriptor: four readable flags, the rest refused both
// ways with the texts of the feature.
TEST_F(Settings, SystemVariables) {
    int refused = 0;
    for (size_t i = 0; i < system_variable_count; ++i) {
        system_variable_st const& row = system_variable_table[i];
        std::string name = row.name;
        // Makes room for the result. The getter takes no arguments, so this one slot is all there
        // is to pop afterwards, whether or not the getter threw.
        Memvar* result = --stack->esp;
        std::string shown;
        try {
            call_native(stack, row.getter, 0, result);
            shown = show(result->value);
        } catch (RuntimeError const& e) {
            shown = "error " + std::to_string(e.number) + " " + e.message.u8str();
        }
        pop_arguments(stack, 1);
        if (name == "_UNIX")
            EXPECT_EQ(shown, "L:.T.");
        else if (name == "_MAC" || name == "_WINDOWS" || name == "_DOS")
            EXPECT_EQ(shown, "L:.F.") << name;
        else {
            EXPECT_EQ(shown, "error 1001 Feature 'Read system variable' is not available.") << name;
            // Counts the rows that refuse to be read, so that the check after the loop notices
            // when such a row is added or lost.
            ++refused;
        }
        std::string written;
        int error = 0;
        (--stack->esp)->value.set_true();
        try {
            // The setter gets the single argument pushed above, a true value. Every row must
            // refuse it, the four readable flags too.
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
