// The regional SET statements, FILETOSTR() and HTTP.HEADER() through the
// built-in library's rows, with hand-pushed arguments.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tarvokit/runtime.h"
#include "services/service_state.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "support/builtin_rows.h"
#include "support/temp_dir.h"
#include "tables/data_session.h"
#include "tarvokit/screen.h"
#include "values/date.h"
#include "vm/vm_harness.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

// Records output and header lines; input comes from a text given in pieces.
class RecordingScreen : public Screen {
public:
    void internal_out(String const& text) override { out += text.u8str(); }
    void internal_err(String const& text) override { err += text.u8str(); }
    // The header type is ignored. The replace flag becomes part of the recorded line, so one
    // comparison checks both the text and the flag.
    void header(ScrHeaderTypes, String const& line, bool replace) override {
        headers.push_back(line.u8str() + (replace ? " (replace)" : " (keep)"));
    }
    // Hands out one piece a call and returns 0 once they are used up. An empty piece returns 0 as
    // well, so a reader takes it for the end of input. The character set is left unset.
    size_t read(char* buffer, size_t size, size_t count, Charset const** charset) override {
        if (next == pieces.size()) return 0;
        std::string const& piece = pieces[next++];
        EXPECT_LE(piece.size(), size);
        std::copy(piece.begin(), piece.end(), buffer);
        return piece.size();
    }
    std::string out, err;
    std::vector<std::string> headers;
    std::vector<std::string> pieces;
    size_t next = 0;
};

// The screen is declared before rt, so it is constructed before create_instance gets its address,
// and it is destroyed after the destructor body has deleted rt.
struct SetStatements : ::testing::Test {
    SetStatements() : rt(Runtime::create_instance(&screen)), stack(rt->get_main_stack()) {}
    ~SetStatements() override {
        rt->shutdown();
        delete rt;
    }
    // Turns the error number into text, "done" for 0, so a failing check prints which error came
    // up.
    std::string statement(char const* name, std::vector<Arg> const& args) {
        int error = call_statement_row(rt, stack, name, args);
        return error == 0 ? "done" : "error " + std::to_string(error);
    }
    std::string function(char const* name, std::vector<Arg> const& args) {
        return call_function_row(rt, stack, name, args);
    }
    // 2024-12-31 and 2024-12-31 22:30:15 as the session prints them.
    std::string date_text() {
        date_st d;
        // Day 31, month 12 and year 24 all differ, so the printed text shows which order is in
        // force.
        serial_julian_date(2024, 12, 31, &d);
        Variant v;
        v.set(d);
        return v.to_string_regional(stack, false).u8str();
    }
    std::string datetime_text() {
        datetime_st t;
        serial_julian_date(2024, 12, 31, 22, 30, 15, &t);
        Variant v;
        v.set(t);
        return v.to_string_regional(stack, false).u8str();
    }
    SessionSettings& session() { return *current_session(stack); }

    RecordingScreen screen;
    Runtime* rt;
    VmStack* stack;
};

}  // namespace

// All rows run in one session, so each must overwrite what the row before it set. YMD after japan,
// for example, prints the same date but has to bring the hours from 24 back to 12. The names are
// accepted in any mix of cases.
TEST_F(SetStatements, SetDateChoosesOrderMarkAndHours) {
    struct Case {
        char const* name;
        char const* date;
        int hours;
    } cases[] = {
        {"german", "31.12.24", 24}, {"ANSI", "24.12.31", 24},    {"british", "31/12/24", 12},
        {"Italian", "31-12-24", 24}, {"japan", "24/12/31", 24},  {"usa", "12-31-24", 12},
        {"YMD", "24/12/31", 12},     {"american", "12/31/24", 12},
    };
    for (Case const& c : cases) {
        ASSERT_EQ(statement("set_date_to", {C(c.name)}), "done") << c.name;
        EXPECT_EQ(date_text(), c.date) << c.name;
        EXPECT_EQ(session().hours, c.hours) << c.name;
    }
    EXPECT_EQ(statement("set_date_to", {C("klingon")}), "error 11");
    EXPECT_EQ(date_text(), "12/31/24");  // an unknown name changes nothing
}

TEST_F(SetStatements, ShortAndLongKeepMarkAndHours) {
    ASSERT_EQ(statement("set_date_to", {C("german")}), "done");
    // German has just set 24 hours. Changing them to 12 makes sure that the 12 checked below was
    // kept by SHORT and not set again along with a format.
    ASSERT_EQ(statement("set_hours_to", {I(12)}), "done");
    ASSERT_EQ(statement("set_date_to", {C("short")}), "done");
    EXPECT_EQ(session().date_format, DateFormatShort);
    EXPECT_STREQ(session().mark, ".");
    EXPECT_EQ(session().hours, 12);
}

TEST_F(SetStatements, CenturyHoursSeconds) {
    ASSERT_EQ(statement("set_century_to", {L(true)}), "done");
    EXPECT_EQ(date_text(), "12/31/2024");
    ASSERT_EQ(statement("set_hours_to", {I(24)}), "done");
    ASSERT_EQ(statement("set_seconds_to", {L(false)}), "done");
    // The seconds, 15, are dropped, and the 24-hour clock prints 22 with no half-day mark.
    EXPECT_EQ(datetime_text(), "12/31/2024, 22:30");
    // A refused value leaves the earlier 24 in place.
    EXPECT_EQ(statement("set_hours_to", {I(13)}), "error 11");
    EXPECT_EQ(session().hours, 24);
}

TEST_F(SetStatements, PointSeparatorAndFirstWeekday) {
    ASSERT_EQ(statement("set_point_to", {C(",")}), "done");
    // The point is held as a code point, as its UTF-8 bytes and as an ASCII flag, and one
    // statement must bring all three into step. The middle dot is U+00B7, the two bytes C2 B7, and
    // clears the flag.
    EXPECT_EQ(session().point, U',');
    EXPECT_STREQ(session().point_bytes, ",");
    EXPECT_TRUE(session().point_is_ascii);
    ASSERT_EQ(statement("set_point_to", {C("\xC2\xB7")}), "done");  // middle dot
    EXPECT_EQ(session().point, U'\u00B7');
    EXPECT_STREQ(session().point_bytes, "\xC2\xB7");
    EXPECT_FALSE(session().point_is_ascii);
    EXPECT_EQ(statement("set_point_to", {C("\xE2\x82\xAC\xE2\x82\xAC")}), "error 11");  // 6 bytes
    EXPECT_EQ(session().point, U'\u00B7');

    ASSERT_EQ(statement("set_separator_to", {C(".")}), "done");
    EXPECT_EQ(session().separator, U'.');
    // A digit is refused as a separator.
    EXPECT_EQ(statement("set_separator_to", {C("7")}), "error 11");

    // The values just outside the seven weekdays, 1 to 7.
    for (int bad : {0, 8}) EXPECT_EQ(statement("set_fdow_to", {I(bad)}), "error 11");
    ASSERT_EQ(statement("set_fdow_to", {I(2)}), "done");
    // The first weekday is kept in the runtime's services and not in the session like the point
    // and the separator.
    EXPECT_EQ(rt->services->fdow, 2);
}

TEST_F(SetStatements, SysformatsOnCopiesTheSystemBlock) {
    // Fills the system block by hand with values unlike the session's, such as 4 decimals against
    // 2, so that a copy can be seen.
    rt->services->century = true;
    rt->services->date_format = DateFormatGerman;
    std::strcpy(rt->services->mark, ".");
    rt->services->decimals = 4;
    rt->services->fdow = 5;
    ASSERT_EQ(statement("set_sysformats_to", {L(false)}), "done");
    EXPECT_EQ(session().decimals, 2);  // OFF changes nothing
    ASSERT_EQ(statement("set_sysformats_to", {L(true)}), "done");
    EXPECT_EQ(session().decimals, 4);
    // German order, the "." mark and the four-digit year all came from the block.
    EXPECT_EQ(date_text(), "31.12.2024");
    // The first weekday has no copy in the session. ON replaces the 5 set above with the system's
    // own day in the same services block.
    EXPECT_EQ(rt->services->fdow, rt->services->system_first_weekday);
}

TEST_F(SetStatements, FiletostrReadsFilesAndStandardInput) {
    TempDir dir;
    std::string path = (dir.path() / "t.txt").string();
    // The temporary stream is closed at the end of this statement, so the bytes are on disk before
    // the row reads them. The literal is split so that the "e" is not read as part of the hex
    // escape.
    std::ofstream(path, std::ios::binary) << "Gr\xC3\xBC\xC3\x9F" "e";
    EXPECT_EQ(function("filetostr", {C(path.c_str()), C("utf-8")}), "C:Gr\xC3\xBC\xC3\x9F" "e");
    // An unknown character set raises 9003, while a file that does not exist raises 1.
    EXPECT_EQ(function("filetostr", {C(path.c_str()), C("nosuch-set")}), "error 9003");
    EXPECT_EQ(function("filetostr", {C((dir.path() / "missing.txt").string().c_str())}), "error 1");

    // Standard input is read to its end, also past a short piece.
    screen.pieces = {"a=\xC3\xBC", "&b=2", "", "never"};
    // The first two pieces are joined. The empty third one reads as the end of input, so "never"
    // is not reached.
    EXPECT_EQ(function("filetostr", {C("tarvo://stdin"), C("utf-8")}), "C:a=\xC3\xBC&b=2");
}

TEST_F(SetStatements, HttpHeaderReachesTheScreen) {
    // Without a second argument the header replaces an earlier one. A false second argument keeps
    // it.
    EXPECT_EQ(function("http.header", {C("X-A: 1")}), "L:.F.");
    EXPECT_EQ(function("http.header", {C("X-B: 2"), L(false)}), "L:.F.");
    EXPECT_EQ(screen.headers, (std::vector<std::string>{"X-A: 1 (replace)", "X-B: 2 (keep)"}));
}

TEST_F(SetStatements, SetOptionCodesReachTheirSettings) {
    // The first argument of the row is the option's code, the second its new value.
    auto set = [&](int64_t code, Arg value) { return statement("set", {I(code), value}); };
    ASSERT_EQ(set(2, L(true)), "done");
    EXPECT_TRUE(current_session(stack)->exact);
    ASSERT_EQ(set(4, L(false)), "done");
    EXPECT_FALSE(current_session(stack)->exclusive);
    ASSERT_EQ(set(8, L(true)), "done");
    EXPECT_TRUE(current_session(stack)->deleted);
    ASSERT_EQ(set(16, L(false)), "done");
    // The options live in different places: this one on the stack, ASSERTS in the services, and
    // the others checked here in the session.
    EXPECT_FALSE(stack->space_on);
    ASSERT_EQ(set(32, I(5)), "done");
    EXPECT_EQ(current_session(stack)->decimals, 5);
    ASSERT_EQ(set(128, L(true)), "done");
    EXPECT_TRUE(rt->services->asserts);
    ASSERT_EQ(set(256, L(true)), "done");
    EXPECT_TRUE(current_session(stack)->near);
    // BLOCKSIZE: 0 is one byte, 1-32 count 512-byte blocks, more are bytes.
    struct { int64_t in; size_t stored; } sizes[] = {{0, 1}, {1, 512}, {32, 16384}, {33, 33}, {32768, 32768}};
    // 32 is the last block count, 32 * 512 = 16384 bytes. 33 is already a byte count and so stores
    // far less than 32 does.
    for (auto const& s : sizes) {
        ASSERT_EQ(set(64, I(s.in)), "done") << s.in;
        EXPECT_EQ(current_session(stack)->blocksize, s.stored) << s.in;
    }
    // One more than the largest size accepted above. It raises 10, and the size stored last stays.
    EXPECT_EQ(set(64, I(32769)), "error 10");
    EXPECT_EQ(current_session(stack)->blocksize, 32768u);
    EXPECT_EQ(set(1, L(true)), "error 9001");  // no debugger attached
    EXPECT_FALSE(stack->step_on);
    EXPECT_EQ(set(512, L(true)), "error 1001");
}

TEST_F(SetStatements, SetPathToReplacesOrAddsEachName) {
    // Writes a ";" after each entry, the last one included.
    auto path = [&] {
        std::string all;
        for (auto const& p : rt->services->search_path) all += p.string() + ";";
        return all;
    };
    // The first argument says whether to add to the path. With 0 the first name replaces the list
    // and the next is added to it. "/b/" is stored without its closing slash.
    ASSERT_EQ(statement("set_path_to", {I(0), C("/a"), C("/b/")}), "done");
    EXPECT_EQ(path(), "/a;/b;");
    // "/a" is already in the list, so it is not added again and keeps its place. Only "/c" is new.
    ASSERT_EQ(statement("set_path_to", {I(1), C("/c"), C("/a")}), "done");  // ADDITIVE
    EXPECT_EQ(path(), "/a;/b;/c;");
    ASSERT_EQ(statement("set_path_to", {I(0), C("/x;/y")}), "done");  // one entry, not split
    EXPECT_EQ(path(), "/x;/y;");
    // With no names the list is emptied even though the flag asks to add.
    ASSERT_EQ(statement("set_path_to", {I(1)}), "done");  // no names: emptied
    EXPECT_EQ(path(), "");
    EXPECT_EQ(statement("set_library_to", {I(0), C("no-such-library")}), "error 1");
}
