// The character-set registry: the table, lookups by id, name, code page and
// locale, the nocptrans instances and the byte-order-mark twins.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unicode/uloc.h>

#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/string.h"
#include "text/charset_registry.h"
#include "charset_test_util.h"
#include "support/child_process.h"

using namespace tarvokit;
using tarvokit::test::by_name;

namespace {

// Checks the lookups that turn an id, a name, a code page or a locale into a character set against
// the rows of charset_table. Ids run from 1 to 63, and adding 0x10000 asks for the nocptrans form,
// which is a separate object except for binary, id 2. A lookup has to return the same instance
// each time, so the tests mostly compare pointers. State shared by the whole process needs care:
// the locale fixture restores ICU's default after each test, and the unloading test runs in a
// child process.
std::vector<std::string> listed_names() {
    std::vector<std::string> names;
    // The lambda captures nothing; the vector reaches it through ctx. Returning null lets the
    // listing go on to the next name.
    list_supported_charset(&names, [](void* ctx, char const* name) -> void const* {
        static_cast<std::vector<std::string>*>(ctx)->push_back(name);
        return nullptr;
    });
    return names;
}

}  // namespace

TEST(CharsetRegistry, ListsSixtyThreeSetsInTableOrder) {
    std::vector<std::string> names = listed_names();
    // Fatal on a mismatch, because the fixed positions read below need the full list.
    ASSERT_EQ(names.size(), 63u);
    EXPECT_EQ(charset_table_size, 63u);
    EXPECT_EQ(charset_aliases_size, 10u);
    EXPECT_EQ(charset_locales_size, 51u);
    EXPECT_EQ(names.front(), "ascii");
    EXPECT_EQ(names[1], "binary");
    EXPECT_EQ(names.back(), "x-mac-centraleu");
    // Positions 34 to 44, eleven names. Table order is not id order: utf-8-bom stands right after
    // utf-8 here, though their ids are 59 and 36.
    std::vector<std::string> unicode_run(names.begin() + 34, names.begin() + 45);
    EXPECT_EQ(unicode_run, (std::vector<std::string>{
                               "utf-7", "utf-8", "utf-8-bom", "utf-16le", "utf-16le-bom",
                               "utf-16be", "utf-16be-bom", "utf-32le", "utf-32le-bom", "utf-32be",
                               "utf-32be-bom"}));
    EXPECT_EQ(names[45], "windows-874");
    // A set drops duplicates, so the unchanged size proves that the names are distinct.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 63u);
}

// Every row can be loaded, in both forms, and knows its own id.
TEST(CharsetRegistry, EveryRowLoadsPlainAndNocptrans) {
    std::set<uint64_t> ids;
    for (size_t i = 0; i < charset_table_size; ++i) {
        charset_st const& row = charset_table[i];
        ids.insert(row.csid);
        Charset const* plain = GetCharsetByCSID(row.csid);
        // The flag selects the instance but is not part of the id it reports: key 0x10030 gives a
        // set whose id is still 0x30, or 48.
        Charset const* flagged = GetCharsetByCSID(row.csid | 0x10000);
        ASSERT_NE(plain, nullptr) << row.name;
        ASSERT_NE(flagged, nullptr) << row.name;
        EXPECT_EQ(GetCharsetCSID(plain), row.csid);
        EXPECT_EQ(GetCharsetCSID(flagged), row.csid);
        // A negative code page in a row is reported as 0.
        EXPECT_EQ(GetCharsetCPID(plain), static_cast<size_t>(row.cpid < 0 ? 0 : row.cpid));
        EXPECT_STREQ(plain->get_row().name, row.name);
        EXPECT_TRUE(flagged->is_nocptrans()) << row.name;
        EXPECT_EQ(plain->is_fixed(), row.min_bytes == row.max_bytes);
        // binary has a single instance that serves both keys and counts as nocptrans, so the
        // checks that the two forms differ do not apply to it.
        if (row.csid == 2) {
            EXPECT_EQ(plain, flagged);
        } else {
            EXPECT_FALSE(plain->is_nocptrans()) << row.name;
            EXPECT_FALSE(plain->is_equal(flagged)) << row.name;
        }
        // Lookups never create a second instance.
        EXPECT_EQ(GetCharsetByCSID(row.csid), plain);
        EXPECT_EQ(get_charset_by_name(row.name), plain);
    }
    // 63 distinct ids, together with each of 1 to 63 being present, leave no gap and no id outside
    // that range.
    EXPECT_EQ(ids.size(), 63u);
    for (uint64_t id = 1; id <= 63; ++id) EXPECT_TRUE(ids.count(id)) << id;
}

TEST(CharsetRegistry, StaticsAndBinary) {
    EXPECT_EQ(Charset::ascii, GetCharsetByCSID(1));
    EXPECT_EQ(Charset::utf8, GetCharsetByCSID(36));
    EXPECT_EQ(Charset::utf16le, GetCharsetByCSID(37));
    EXPECT_EQ(Charset::utf32le, GetCharsetByCSID(39));
    EXPECT_EQ(Charset::binary, GetCharsetByCSID(2));
    EXPECT_EQ(Charset::binary, GetCharsetByCSID(0x10002));
    EXPECT_TRUE(Charset::binary->is_nocptrans());

    Charset const* ascii_flagged = GetCharsetByCSID(0x10001);
    ASSERT_NE(ascii_flagged, nullptr);
    EXPECT_NE(ascii_flagged, Charset::ascii);
    EXPECT_FALSE(Charset::ascii->is_equal(ascii_flagged));
    EXPECT_FALSE(Charset::ascii->is_nocptrans());
}

TEST(CharsetRegistry, UnknownIdsGiveNull) {
    // 0 and 64 lie just outside the valid ids, and 0x10000 and 0x10040 are the same two with the
    // flag set. 0x20001 is id 1 with a different high bit. 0x100000024 has 0x24, or 36, in its low
    // 32 bits, so a lookup that cut the key to 32 bits would wrongly find utf-8.
    for (size_t key : {size_t{0}, size_t{64}, size_t{0xFFFF}, size_t{0x10000}, size_t{0x10040},
                       size_t{0x20001}, size_t{0x100000024}})
        EXPECT_EQ(GetCharsetByCSID(key), nullptr) << std::hex << key;
}

TEST(CharsetRegistry, NamesAndAliases) {
    // Letter case is ignored, and spellings such as UTF16-LE resolve to the same set as utf-16le.
    // Nothing else is forgiven: a trailing space or an underscore in place of the hyphen finds no
    // set.
    struct Case {
        char const* name;
        uint64_t csid;  // 0: no such set
    } const cases[] = {
        {"utf-16le", 37}, {"UTF16-LE", 37}, {"Utf16le", 37}, {"utf16le", 37},
        {"utf7", 35},     {"UTF8", 36},     {"utf16be", 38}, {"utf16-be", 38},
        {"utf32le", 39},  {"utf32-le", 39}, {"utf32be", 40}, {"utf32-be", 40},
        {"Windows-1252", 48}, {"KAMENICKY", 33}, {"x-mac-centraleu", 58},
        {"utf-8-bom", 59}, {"latin1", 0},   {"", 0},         {"utf-8 ", 0},
        {"windows_1252", 0},
    };
    for (Case const& c : cases) {
        Charset const* cs = get_charset_by_name(c.name);
        if (c.csid == 0) {
            EXPECT_EQ(cs, nullptr) << c.name;
        } else {
            ASSERT_NE(cs, nullptr) << c.name;
            EXPECT_EQ(GetCharsetCSID(cs), c.csid) << c.name;
            EXPECT_FALSE(cs->is_nocptrans()) << c.name;
        }
    }
}

// The name is read through its own character set; a character ASCII cannot
// hold ends it.
TEST(CharsetRegistry, NamesInOtherCharacterSets) {
    // The u and U literals make the name a UTF-16 and a UTF-32 string. In the third call é ends
    // the name, which leaves utf-8 to be found. The last name, 200 letters long, must simply find
    // nothing.
    EXPECT_EQ(get_charset_by_name(String(u"UTF-8")), Charset::utf8);
    EXPECT_EQ(get_charset_by_name(String(U"Ascii")), Charset::ascii);
    EXPECT_EQ(get_charset_by_name(String("utf-8\xC3\xA9")), Charset::utf8);
    EXPECT_EQ(get_charset_by_name(String(std::string(200, 'a').c_str())), nullptr);
}

TEST(CharsetRegistry, XbaseCodepages) {
    struct Case {
        int cpid;
        uint64_t csid;
    } const cases[] = {{437, 19},   {620, 34},   {895, 33},   {1252, 48},   {65001, 36},
                       {932, 42},   {10029, 58}, {863, 0},    {28591, 0},   {0, 0},
                       {-1, 0},     {1257, 0}};
    // This lookup covers a different choice of code pages from the Windows one: 863 and 28591 give
    // null here but are found there, while 620 and 895 are found only here. An unknown number
    // gives null and raises no error.
    for (Case const& c : cases) {
        Charset const* cs = get_charset_by_codepage(c.cpid, false);
        if (c.csid == 0) {
            EXPECT_EQ(cs, nullptr) << c.cpid;
            continue;
        }
        ASSERT_NE(cs, nullptr) << c.cpid;
        EXPECT_EQ(GetCharsetCSID(cs), c.csid);
        EXPECT_FALSE(cs->is_nocptrans());
        // The second argument chooses the form: true gives the same instance as the id with
        // 0x10000 added.
        Charset const* flagged = get_charset_by_codepage(c.cpid, true);
        EXPECT_EQ(flagged, GetCharsetByCSID(c.csid | 0x10000));
        EXPECT_TRUE(flagged->is_nocptrans());
    }
}

TEST(CharsetRegistry, WindowsCodepages) {
    struct Case {
        int cp;
        uint64_t csid;
    } const cases[] = {{65001, 36}, {1200, 37}, {12000, 39}, {1252, 48},  {20127, 1},
                       {28591, 4},  {37, 18},   {863, 26},   {65000, 35}, {1201, 38}};
    for (Case const& c : cases) {
        Charset const* cs = GetCharsetByWindowsCodepage(c.cp);
        ASSERT_NE(cs, nullptr) << c.cp;
        EXPECT_EQ(GetCharsetCSID(cs), c.csid) << c.cp;
        EXPECT_FALSE(cs->is_nocptrans());
    }
    EXPECT_EQ(GetCharsetByWindowsCodepage(65001), Charset::utf8);
    // Unknown numbers raise an error here instead of giving null, and that includes 620 and 895,
    // which the other lookup accepts.
    for (int cp : {12345, 0, -1, 620, 895}) {
        try {
            GetCharsetByWindowsCodepage(cp);
            // Reached only when the call returns normally. An exception of another type would not
            // match the handler and would fail the test as well.
            ADD_FAILURE() << cp << " must raise 1001";
        } catch (RuntimeError const& e) {
            EXPECT_EQ(e.number, 1001);
            EXPECT_EQ(std::string(e.message.read(), e.message.size()), "Feature is not available.");
        }
    }
}

TEST(CharsetRegistry, ByteOrderMarkTwins) {
    struct Case {
        char const* name;
        char const* twin;  // null: none
    } const cases[] = {
        {"utf-8", "utf-8-bom"},       {"utf-16le", "utf-16le-bom"}, {"utf-16be", "utf-16be-bom"},
        {"utf-32le", "utf-32le-bom"}, {"utf-32be", "utf-32be-bom"}, {"utf-8-bom", nullptr},
        {"windows-1252", nullptr},    {"utf-7", nullptr},           {"binary", nullptr},
    };
    for (Case const& c : cases) {
        Charset const* twin = by_name(c.name)->bom_variant();
        // A set that already has a mark has no further twin, so utf-8-bom expects null, as do the
        // sets without a marked form.
        EXPECT_EQ(twin, c.twin ? by_name(c.twin) : nullptr) << c.name;
        if (twin) {
            EXPECT_GT(twin->get_row().bom_length, 0u);
        }
    }
}

TEST(CharsetRegistry, UnicodeRows) {
    for (size_t i = 0; i < charset_table_size; ++i) {
        charset_st const& row = charset_table[i];
        // Ids 35 to 40 run from utf-7 to utf-32be. With 63 as the highest id, the second condition
        // covers 59, utf-8-bom, to 63.
        bool unicode = (row.csid >= 35 && row.csid <= 40) || row.csid >= 59;
        EXPECT_EQ(row.unicode, unicode) << row.name;
        // Exactly three rows have no ICU converter name: binary (2), kamenicky (33) and id 34.
        EXPECT_EQ(row.icu_name == nullptr, row.csid == 2 || row.csid == 33 || row.csid == 34)
            << row.name;
    }
}

// The default character set follows ICU's default locale.
class DefaultLocale : public ::testing::Test {
protected:
    // Keeps a copy of the name, so restoring it does not depend on the pointer ICU returned before
    // the default was changed.
    void SetUp() override { saved_ = uloc_getDefault(); }
    // gtest runs this even after a failed assertion in the test body, so later tests in the
    // process start from the original locale.
    void TearDown() override { set(saved_.c_str()); }
    static void set(char const* locale) {
        UErrorCode status = U_ZERO_ERROR;
        uloc_setDefault(locale, &status);
        // A fatal failure here returns only from this helper; the calling test carries on with its
        // next statement.
        ASSERT_TRUE(U_SUCCESS(status)) << locale;
    }
    std::string saved_;
};

TEST_F(DefaultLocale, PicksTheCodepageOfTheLocaleRow) {
    // The region matters: de_DE has a row, but de alone falls back to ibm-437, as do en_IN and
    // haw_US. The script matters too, since sr_Latn_RS and sr_Cyrl_RS give different sets.
    struct Case {
        char const* locale;
        char const* charset;
    } const cases[] = {
        {"de_DE", "windows-1252"}, {"en_IN", "ibm-437"},     {"en_US_POSIX", "windows-1252"},
        {"ja_JP", "windows-932"},  {"ru_RU", "windows-1251"}, {"th_TH", "windows-874"},
        {"pl_PL", "windows-1250"}, {"el_GR", "windows-1253"}, {"zh_TW", "windows-950"},
        {"de", "ibm-437"},          {"haw_US", "ibm-437"},
        // Current codes of the rows written with old ones.
        {"he_IL", "windows-1255"}, {"iw_IL", "windows-1255"}, {"sl_SI", "windows-1250"},
        {"sr_Latn_RS", "windows-1250"}, {"sr_Cyrl_RS", "ibm-437"}, {"ar_EG", "windows-1256"},
        {"ar_SA", "windows-1256"},
    };
    for (Case const& c : cases) {
        set(c.locale);
        EXPECT_EQ(get_charset_by_country_lang(nullptr), by_name(c.charset)) << c.locale;
    }
}

// Threads that use character sets for the first time at once all get the one
// instance of each key, and convert with converters of their own.
TEST(CharsetRegistry, ConcurrentFirstUseMakesOneInstance) {
    constexpr int thread_count = 8;
    // Both vectors get their full outer size before a thread starts, so each thread writes only to
    // its own element and no lock is needed.
    std::vector<std::vector<Charset const*>> seen(thread_count);
    std::vector<int> failures(thread_count, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([t, &seen, &failures] {
            for (uint64_t i = 0; i < 63; ++i) {
                // Even threads count from 1 up to 63 and odd ones from 63 down to 1, so first uses
                // of different ids overlap and the two groups meet in the middle.
                uint64_t csid = (t % 2 ? 63 - i : i + 1) | 0x10000;  // half go backwards
                Charset const* cs = GetCharsetByCSID(csid);
                seen[t].push_back(cs);
                // The result is recorded before this check, so a null still reaches the comparison
                // at the end. binary is left out of the conversion.
                if (cs == nullptr || csid == 0x10002) continue;
                String s("x1");
                s.convert(cs, ConNone, CstranStop);
                s.convert(Charset::utf8, ConNone, CstranStop);
                if (std::string(s.read(), s.size()) != "x1") ++failures[t];
            }
        });
    }
    // All threads must have finished before their results are read.
    for (auto& th : threads) th.join();
    for (int t = 0; t < thread_count; ++t) {
        EXPECT_EQ(failures[t], 0) << "thread " << t;
        for (uint64_t i = 0; i < 63; ++i) {
            // Has to repeat the formula used in the threads, so that index i stands for the same
            // key on both sides.
            uint64_t csid = (t % 2 ? 63 - i : i + 1) | 0x10000;
            EXPECT_EQ(seen[t][i], GetCharsetByCSID(csid)) << "thread " << t << " csid " << csid;
        }
    }
}

// Unloading frees every instance and clears the statics; loading again
// builds a working registry.
TEST(CharsetRegistry, FreeAndBuildAgain) {
    // Freeing the registry would leave other tests with dangling pointers, so it happens in a
    // child process. The exit code names the step that failed: 2 for statics not cleared, 3 for a
    // wrong conversion, 4 for a binary static that does not match its lookup.
    test::ChildResult r = test::run_in_child([] {
        // Asks for windows-1252 in its nocptrans form (0x30 is 48), so there is an instance
        // besides the statics when everything is freed.
        GetCharsetByCSID(0x10030);
        __free_character_sets();
        if (Charset::ascii || Charset::binary || Charset::utf8 || Charset::utf16le ||
            Charset::utf32le)
            _exit(2);
        __init_character_sets();
        __init_character_sets();  // a second call changes nothing
        String s("\xC3\xA9");
        s.convert(get_charset_by_name("windows-1252"), ConNone, CstranStop);
        // é is C3 A9 in UTF-8 and the single byte E9 in windows-1252, so a correct conversion
        // shrinks the text from two bytes to one.
        if (s.size() != 1 || s.read()[0] != '\xE9') _exit(3);
        if (GetCharsetByCSID(2) != Charset::binary) _exit(4);
        // Frees the rebuilt registry too, which shows that the cycle can be completed a second
        // time.
        __free_character_sets();
        _exit(0);
    });
    EXPECT_TRUE(r.exited) << r.err;
    EXPECT_EQ(r.exit_status, 0) << r.err;
}
