// Whole-file helpers: reading with byte-order marks and detection, writing
// with marks and appends, the runtime errors of failures, random names.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "tarvokit/runtime.h"
#include "services/service_state.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "services/whole_file.h"
#include "support/error_of.h"
#include "support/temp_dir.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"

using namespace tarvokit;
using tarvokit::test::error_of;
using tarvokit::test::read_file;
using tarvokit::test::TempDir;
using tarvokit::test::write_file;

namespace {

// Checks the whole-file helpers on real files by comparing raw bytes and charset labels, never
// decoded text. A test that touches files makes its own temporary folder, calls a helper on a path
// in it, and then looks at the returned string or reads the file back. Failing calls go through
// error_of, which yields the error number, or through a try block where the message matters too.
// The FIFO test is the one with a second thread, and it leaves SIGPIPE ignored for the rest of the
// process.
String name_of(std::string const& path) { return String(path.c_str()); }
// The size is passed along because UTF-16 and binary text holds NUL bytes, at which a plain C
// string would end.
std::string bytes_of(String const& s) { return std::string(s.read(), s.size()); }
Charset const* named(char const* name) { return get_charset_by_name(name); }

}  // namespace

// A leading mark is dropped, and the label moved to the -bom twin, only if text follows it: EF BB
// BF 6F 6B read as utf-8 gives "ok" labelled utf-8-bom, while EF BB BF alone stays three bytes of
// utf-8 text.
TEST(FileToString, MarksAndTwins) {
    TempDir dir;
    struct Case {
        char const* what;
        std::string content;
        char const* charset;
        // Expected bytes after reading, still in the file's own charset.
        std::string text;
        // Charset the result must carry, which may differ from the one asked for.
        char const* label;
    } const cases[] = {
        {"mark alone stays text", "\xEF\xBB\xBF", "utf-8", "\xEF\xBB\xBF", "utf-8"},
        {"mark alone, twin asked", "\xEF\xBB\xBF", "utf-8-bom", "", "utf-8-bom"},
        {"mark taken to the twin", "\xEF\xBB\xBFok", "utf-8", "ok", "utf-8-bom"},
        {"no mark", "plain", "utf-8", "plain", "utf-8"},
        {"utf-16 mark", std::string("\xFF\xFE" "a\0", 4), "utf-16le", std::string("a\0", 2),
         "utf-16le-bom"},
        {"no twin", "\xEF\xBB\xBFx", "windows-1252", "\xEF\xBB\xBFx", "windows-1252"},
    };
    for (auto const& c : cases) {
        std::string path = dir / "f.txt";
        write_file(path, c.content);
        String text = FileToString(name_of(path), named(c.charset), false);
        EXPECT_EQ(bytes_of(text), c.text) << c.what;
        EXPECT_EQ(text.get_charset(), named(c.label)) << c.what;
    }
}

// Files whose reported size is not what they hold are read to their end:
// a /proc file reports 0 bytes, a FIFO reports 0 and delivers its bytes in
// pieces, here more of them than the first blocks past the reported size.
TEST(FileToString, ReadsToTheEndWhateverTheReportedSize) {
    // Read as binary so that the bytes come back without any charset handling.
    std::string status = bytes_of(FileToString(name_of("/proc/self/status"), Charset::binary, false));
    EXPECT_EQ(status.rfind("Name:\t", 0), 0u) << status;
    EXPECT_NE(status.find("\nPid:\t"), std::string::npos);
    // The closing newline shows that the last line was not cut off.
    EXPECT_EQ(status.back(), '\n');

    TempDir dir;
    std::string fifo = dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string sent;
    // Counting numbers make a lost, repeated or swapped piece change the content, and 300000 bytes
    // exceed the usual pipe capacity, so the reader needs several reads.
    for (int i = 0; sent.size() < 300000; ++i) sent += std::to_string(i) + ",";
    // If the reader closes early, write then returns -1 and ends the loop instead of the signal
    // killing the test program.
    std::signal(SIGPIPE, SIG_IGN);
    // The writer waits at most 10 s for the reader, in small pieces.
    std::thread writer([&] {
        int fd = -1;
        for (int tries = 0; fd < 0 && tries < 1000; ++tries) {
            // Without a reader this open fails at once with ENXIO, so the loop can give up after
            // 1000 tries of 10 ms; a blocking open would hang for good if the file were never
            // opened for reading.
            fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (fd < 0) return;
        // Clears O_NONBLOCK again: a full pipe must make write wait, not fail with EAGAIN and cut
        // the data short.
        fcntl(fd, F_SETFL, 0);
        for (size_t at = 0; at < sent.size(); at += 1000)
            if (write(fd, sent.data() + at, std::min<size_t>(1000, sent.size() - at)) < 0) break;
        // The reader sees the end of the file only once the writing end is closed.
        close(fd);
    });
    std::string got = bytes_of(FileToString(name_of(fifo), Charset::binary, false));
    writer.join();
    EXPECT_EQ(got.size(), sent.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print both long strings.
    EXPECT_TRUE(got == sent);
}

TEST(FileToString, DetectionAndFailures) {
    TempDir dir;
    std::string path = dir / "d.txt";
    write_file(path, "\xEF\xBB\xBFThis text is long enough to be recognised as UTF-8 \xC3\xA9t\xC3\xA9.");
    // Detection overrides the binary charset asked for: the mark settles the label and is taken
    // off the text.
    String text = FileToString(name_of(path), Charset::binary, true);
    EXPECT_EQ(text.get_charset(), named("utf-8-bom"));
    EXPECT_EQ(bytes_of(text).substr(0, 4), "This");

    write_file(path, "no mark here");
    // Asking for a -bom charset demands the mark, so a file without one raises an error.
    EXPECT_EQ(error_of([&] { FileToString(name_of(path), named("utf-8-bom"), false); }), 9016);
    EXPECT_EQ(error_of([&] { FileToString(name_of(dir / "missing.txt"), Charset::utf8, false); }),
              1102);
    EXPECT_EQ(error_of([&] { FileToString(name_of(dir.path().string()), Charset::utf8, false); }),
              1);  // a directory reads with EISDIR
    write_file(dir / "empty", "");
    EXPECT_EQ(FileToString(name_of(dir / "empty"), Charset::utf8, false).size(), 0u);
}

// Flag 1 appends, 2 asks for a UTF-16LE mark and 4 for a UTF-8 one. The result counts the bytes
// written, mark included: "text" with flag 4 gives 3 + 4 = 7.
TEST(StrToFile, MarksAppendsAndFlags) {
    TempDir dir;
    std::string path = dir / "out.txt";
    EXPECT_EQ(StrToFile(String("text"), name_of(path), 4), 7u);
    EXPECT_EQ(read_file(path), "\xEF\xBB\xBFtext");
    // 5 is append plus the UTF-8 flag; no second mark lands in the middle of the file, so only 4
    // bytes are counted.
    EXPECT_EQ(StrToFile(String("more"), name_of(path), 5), 4u);
    EXPECT_EQ(read_file(path), "\xEF\xBB\xBFtextmore");
    EXPECT_EQ(StrToFile(String("new"), name_of(path), 0), 3u);
    EXPECT_EQ(read_file(path), "new");
    EXPECT_EQ(StrToFile(String("u"), name_of(path), 2), 4u);
    EXPECT_EQ(read_file(path), std::string("\xFF\xFEu\0", 4));
    // The text's own charset's mark wins over the flags.
    String marked = String::fromBytes("m", 1, named("utf-8-bom"));
    EXPECT_EQ(StrToFile(marked, name_of(path), 2), 4u);
    EXPECT_EQ(read_file(path), "\xEF\xBB\xBFm");
    // Appending nothing still creates the file.
    EXPECT_EQ(StrToFile(String(""), name_of(dir / "fresh.txt"), 1), 0u);
    EXPECT_TRUE(std::filesystem::exists(dir / "fresh.txt"));

    // 6 asks for both marks at once; it is refused before the file is touched, as the unchanged
    // content below shows.
    EXPECT_EQ(error_of([&] { StrToFile(String("x"), name_of(path), 6); }), 11);
    EXPECT_EQ(read_file(path), "\xEF\xBB\xBFm");
    EXPECT_EQ(error_of([&] { StrToFile(String("x"), name_of(dir / "no/dir.txt"), 0); }), 1102);
    EXPECT_EQ(error_of([&] { StrToFile(String("x"), name_of(dir.path().string()), 0); }), 1);
}

// Flags 2 and 4 make the file what its mark says: text in another set is
// converted behind the mark (and when appended), text in that set or with
// a mark of its own, and binary text, keep their bytes.
TEST(StrToFile, FlaggedMarksLabelTheTextTruly) {
    TempDir dir;
    std::string const latin = "\xD6zt\xFCrk";               // windows-1252
    std::string const utf8 = "\xC3\x96zt\xC3\xBCrk";       // UTF-8
    // Six letters of two bytes each; the length is given because every second byte is NUL.
    std::string const utf16("\xD6\0z\0t\0\xFC\0r\0k\0", 12);  // UTF-16LE
    struct Case {
        char const* what;
        std::string text;
        char const* charset;
        int flags;
        // Whole expected content, whose size is also the expected return value, such as 3 + 8 = 11
        // for the first case.
        std::string file;
    } const cases[] = {
        {"1252, flag 4", latin, "windows-1252", 4, "\xEF\xBB\xBF" + utf8},
        {"1252, flag 2", latin, "windows-1252", 2, "\xFF\xFE" + utf16},
        {"1252, append with flag 4", latin, "windows-1252", 5, utf8},
        {"1252 untranslated, flag 4", latin, "windows-1252/nocptrans", 4, "\xEF\xBB\xBF" + utf8},
        {"1252, no flag", latin, "windows-1252", 0, latin},
        {"utf-8, flag 4", utf8, "utf-8", 4, "\xEF\xBB\xBF" + utf8},
        {"utf-8, flag 2", utf8, "utf-8", 2, "\xFF\xFE" + utf16},
        {"utf-16le, flag 2", utf16, "utf-16le", 2, "\xFF\xFE" + utf16},
        {"utf-16le, flag 4", utf16, "utf-16le", 4, "\xEF\xBB\xBF" + utf8},
        {"own mark wins", utf16, "utf-16le-bom", 4, "\xFF\xFE" + utf16},
        {"binary, flag 4", latin, "binary", 4, "\xEF\xBB\xBF" + latin},
    };
    for (auto const& c : cases) {
        std::string path = dir / "flagged.txt";
        // The untranslated variant is fetched by code page and flag; its name in the table only
        // selects this branch.
        Charset const* cs = std::string(c.charset) == "windows-1252/nocptrans"
                                ? get_charset_by_codepage(1252, true)
                                : named(c.charset);
        ASSERT_NE(cs, nullptr) << c.what;
        // The append case expects just its own bytes, so nothing may remain from the case before.
        std::filesystem::remove(path);
        String text = String::fromBytes(c.text.data(), c.text.size(), cs);
        EXPECT_EQ(StrToFile(text, name_of(path), c.flags), c.file.size()) << c.what;
        EXPECT_EQ(read_file(path), c.file) << c.what;
    }
}

// A missing file or path component gives 1102, a refused permission 1705, and the other codes
// tried here 1.
TEST(WholeFile, RaiseFileErrorNumbers) {
    struct Case {
        int error;
        int number;
    } const cases[] = {{ENOENT, 1102}, {ENOTDIR, 1102}, {EACCES, 1705},
                       {EPERM, 1705},  {EIO, 1},        {EISDIR, 1}};
    for (auto const& c : cases) {
        try {
            raise_file_error(c.error, String("f.dbf"));
            ADD_FAILURE() << "raise_file_error must raise";
        } catch (RuntimeError const& e) {
            EXPECT_EQ(e.number, c.number) << c.error;
            EXPECT_EQ(e.parameter.u8str(), "f.dbf");
        }
    }
    try {
        raise_file_error(ENOENT, String("f.dbf"));
        ADD_FAILURE() << "raise_file_error must raise";
    } catch (RuntimeError const& e) {
        EXPECT_EQ(e.message.u8str(), "Cannot create file 'f.dbf'.");
    }
}

// The file lies only in a folder of the search path and is asked for in other letter case. Unlike
// FileToString, which gives 1102, a file not found raises error 1 with a message of its own.
TEST(WholeFile, FiletostrFindsAlongThePath) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "lib");
    write_file(dir / "lib/Notes.txt", "found");
    Runtime runtime(nullptr);
    runtime.services->search_path = {dir.path() / "lib"};
    EXPECT_EQ(bytes_of(filetostr(runtime.services, String("notes.TXT"), Charset::utf8, false)), "found");
    try {
        filetostr(runtime.services, String("x"), Charset::utf8, false);
        ADD_FAILURE() << "a missing file must raise";
    } catch (RuntimeError const& e) {
        EXPECT_EQ(e.number, 1);
        EXPECT_EQ(e.message.u8str(), "File 'x' does not exist.");
    }
}

TEST(WholeFile, TempnameIsRandomAlphanumeric) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        String name = tempname();
        std::string text = bytes_of(name);
        ASSERT_EQ(text.size(), 32u);
        EXPECT_EQ(name.get_charset(), Charset::utf8);
        // isalnum is undefined for negative values, which a plain char can hold.
        for (char c : text) EXPECT_TRUE(isalnum(static_cast<unsigned char>(c)) != 0) << text;
        seen.insert(text);
    }
    // A repeated name would leave the set smaller than the number of draws.
    EXPECT_EQ(seen.size(), 50u);
}
