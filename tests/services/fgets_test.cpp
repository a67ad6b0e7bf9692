// Lines from file handles: line ends, long lines, binary input, the end of
// the input, and the screen's input as a handle.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "services/file_handle.h"
#include "support/redirect.h"
#include "support/temp_dir.h"
#include "tarvokit/charset.h"
#include "tarvokit/screen.h"

using namespace tarvokit;
using tarvokit::test::TempDir;
using tarvokit::test::write_file;

namespace {

// consumed is the number of characters fgets took from the input, line end included, while text
// has the line end removed. "a\r\n" therefore gives 3 and "a".
struct Line {
    size_t consumed;
    std::string text;
    bool operator==(Line const&) const = default;
};

// Lets GoogleTest print the lines when a comparison fails; it is found because it lives in the
// same namespace as Line.
std::ostream& operator<<(std::ostream& os, Line const& l) {
    return os << l.consumed << " '" << l.text << "'";
}

// Every fgets until the handle fails, the failing call included.
std::vector<Line> lines_of(FileHandle& h) {
    std::vector<Line> all;
    // Stops after 100 calls, so a handle that never reports failure ends in a mismatch and not in
    // an endless loop.
    for (int guard = 0; guard < 100; ++guard) {
        String line;
        size_t n = h.fgets(&line);
        all.push_back({n, std::string(line.read(), line.size())});
        if (h.failed()) break;
    }
    return all;
}

}  // namespace

TEST(Fgets, LineEnds) {
    struct Case {
        char const* name;
        std::string bytes;
        // A last line without a line end already runs into the end of input, so its own call fails
        // and is the final entry. After a line end, one more call is needed, which adds {0, ""}.
        std::vector<Line> lines;
    } const cases[] = {
        {"CR LF", "a\r\nb", {{3, "a"}, {1, "b"}}},
        {"lone CR stays", "a\rb\n", {{4, "a\rb"}, {0, ""}}},
        {"empty line", "\nx", {{1, ""}, {1, "x"}}},
        {"LF CR", "a\n\rb", {{2, "a"}, {2, "\rb"}}},
        {"empty input", "", {{0, ""}}},
    };
    TempDir dir;
    for (auto const& c : cases) {
        std::string path = dir / "lines.txt";
        write_file(path, c.bytes);
        FileBuffer h(Charset::utf8, path.c_str());
        EXPECT_EQ(lines_of(h), c.lines) << c.name;
    }
}

TEST(Fgets, EofTurnsTrueWithTheLastLine) {
    TempDir dir;
    std::string path = dir / "one.txt";
    write_file(path, "a\r\n");
    FileBuffer h(Charset::utf8, path.c_str());
    String line;
    EXPECT_EQ(h.fgets(&line), 3u);
    // The two states differ: eof is true as soon as nothing is left after the line end, while
    // failed waits for a call that runs into the end.
    EXPECT_TRUE(h.eof());
    EXPECT_FALSE(h.failed());
    EXPECT_EQ(h.fgets(&line), 0u);
    EXPECT_TRUE(h.failed());
}

TEST(Fgets, LongLinesAreReadWhole) {
    TempDir dir;
    std::string path = dir / "long.txt";
    // Multi-byte characters straddle every 1024-byte boundary, and a CR
    // sits right where the buffer fills.
    std::string first;
    while (first.size() < 3000) first += "\xC3\xA9x";
    // With 1023 letters the CR is byte 1024 and the LF comes after the boundary, so the pair must
    // still be recognised across two fills. The call consumes 1023 + 2 = 1025.
    std::string second(1023, 'y');
    write_file(path, first + "\n" + second + "\r\n" + "tail");
    FileBuffer h(Charset::utf8, path.c_str());
    String line;
    // The pattern is three bytes but two characters. It is repeated up to 3000 bytes, so 2000
    // characters plus the line feed give 2001.
    EXPECT_EQ(h.fgets(&line), first.size() / 3 * 2 + 1);
    EXPECT_EQ(line.u8str(), first);
    EXPECT_EQ(line.get_charset(), Charset::utf8);
    EXPECT_EQ(h.fgets(&line), 1025u);
    EXPECT_EQ(line.u8str(), second);
    EXPECT_EQ(h.fgets(&line), 4u);
    EXPECT_EQ(line.u8str(), "tail");
}

TEST(Fgets, BinaryInputIsOneLine) {
    TempDir dir;
    std::string path = dir / "bin";
    // The explicit length keeps the zero byte and the letter after it in the string.
    std::string bytes("a\nb\r\n\0c", 7);
    write_file(path, bytes);
    FileBuffer h(Charset::binary, path.c_str());
    String line;
    EXPECT_EQ(h.fgets(&line), 7u);
    EXPECT_EQ(std::string(line.read(), line.size()), bytes);
    EXPECT_TRUE(h.failed());
}

TEST(Fgets, Utf16LineEnds) {
    TempDir dir;
    std::string path = dir / "u16";
    write_file(path, std::string("a\0\r\0\n\0b\0", 8));
    FileBuffer h(Charset::utf16le, path.c_str());
    String line;
    // Counts UTF-16 units and not bytes: a, CR and LF are 3 units in 6 bytes.
    EXPECT_EQ(h.fgets(&line), 3u);
    EXPECT_EQ(std::string(line.read(), line.size()), std::string("a\0", 2));
    EXPECT_EQ(line.get_charset(), Charset::utf16le);
    EXPECT_EQ(h.fgets(&line), 1u);
    EXPECT_EQ(line.u8str(), "b");
}

TEST(Fgets, SeekAfterTheEndReadsAgain) {
    TempDir dir;
    std::string path = dir / "again.txt";
    write_file(path, "one\ntwo\n");
    FileBuffer h(Charset::utf8, path.c_str());
    // Two lines and the failing call at the end. In the failed state tell gives -1 until seek
    // clears it; offset 4 is the first byte of "two".
    EXPECT_EQ(lines_of(h).size(), 3u);
    EXPECT_EQ(h.tell(), -1);
    h.seek(4, 0);
    EXPECT_EQ(h.tell(), 4);
    String line;
    EXPECT_EQ(h.fgets(&line), 4u);
    EXPECT_EQ(line.u8str(), "two");
}

TEST(Fgets, ScreenInputHandle) {
    std::unique_ptr<Screen> s(CreateScreen(0));
    tarvokit::test::Feed feed("first\r\nsecond");
    ScreenInputHandle h(nullptr, s.get());
    // Nothing has been read yet, and peek does not fetch input by itself, so it has no character
    // to show.
    EXPECT_EQ(h.peek(), -1);
    EXPECT_EQ(h.tell(), 0);  // a file behind standard input has a position
    String line;
    EXPECT_EQ(h.fgets(&line), 7u);
    EXPECT_EQ(line.u8str(), "first");
    EXPECT_EQ(line.get_charset(), Charset::utf8);  // the screen's input charset
    EXPECT_FALSE(h.eof());
    EXPECT_EQ(h.fgets(&line), 6u);
    EXPECT_EQ(line.u8str(), "second");
    EXPECT_TRUE(h.eof());
    // "second" has no line end, so the call that returns it also runs into the end of input and
    // sets both states. The seek below makes the position valid again.
    EXPECT_TRUE(h.failed());
    h.seek(0, 0);
    EXPECT_EQ(h.tell(), 0);
}
