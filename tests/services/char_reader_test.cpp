// Reading whole characters from pipes and streams: characters split over
// writes, invalid bytes, the size bound, and input that ends mid-character.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>

#include "services/char_reader.h"
#include "tarvokit/charset.h"
#include "tarvokit/screen.h"

using namespace tarvokit;

namespace {

// Feeds byte strings to the character readers and checks both the bytes stored and the number of
// whole characters counted. Two helpers run the same input through a pipe and through a string
// stream, so one table of cases can hold both readers to the same result. The two numbers differ
// when input or room ends inside a character: its bytes are stored but it is not counted.
struct Read {
    std::string bytes;
    size_t chars;
};

// Reads `count` characters of `cs` from a pipe that receives `bytes`.
Read from_pipe(std::string const& bytes, Charset const* cs, size_t count, size_t size = 64) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    // Everything is written before anything is read, so the input must fit into the pipe's buffer
    // or this call would block.
    EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    // With the write end closed the reader meets the end of input; otherwise asking for more
    // characters than were written would wait for ever.
    close(fds[1]);
    // The eight extra bytes behind the stated size act as a guard: any change to them is an
    // overrun.
    std::string buffer(size + 8, '#');
    size_t chars = 0;
    size_t n = ReadCharsFromHandleWin(fds[0], buffer.data(), size, count, &chars, &cs);
    close(fds[0]);
    EXPECT_EQ(buffer.substr(size), std::string(8, '#')) << "stored past size";
    return {buffer.substr(0, n), chars};
}

Read from_stream(std::string const& bytes, Charset const* cs, size_t count, size_t size = 64) {
    std::istringstream in(bytes);
    std::string buffer(size + 8, '#');
    size_t chars = 0;
    size_t n = ReadCharsFromStream(in, buffer.data(), size, count, &chars, cs);
    EXPECT_EQ(buffer.substr(size), std::string(8, '#')) << "stored past size";
    return {buffer.substr(0, n), chars};
}

}  // namespace

TEST(CharReader, CharacterSplitAcrossWritesReadsWhole) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::thread writer([&] {
        EXPECT_EQ(write(fds[1], "\xC3", 1), 1);
        // The pause makes it likely that the reader sees the lead byte alone and has to wait for
        // the rest of the character.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_EQ(write(fds[1], "\xA9", 1), 1);
    });
    char buffer[8];
    size_t chars = 0;
    Charset const* cs = Charset::utf8;
    size_t n = ReadCharsFromHandleWin(fds[0], buffer, sizeof buffer, 1, &chars, &cs);
    writer.join();
    // Closed only after the writer is joined, and before the next read, which would otherwise wait
    // instead of reporting the end.
    close(fds[1]);
    EXPECT_EQ(std::string(buffer, n), "\xC3\xA9");
    EXPECT_EQ(chars, 1u);
    // Nothing beyond the characters asked for was taken: the end is next.
    EXPECT_EQ(ReadCharsFromHandleWin(fds[0], buffer, sizeof buffer, 1, &chars, &cs), 0u);
    close(fds[0]);
}

// A lead byte that cannot start a character costs one mark and the next byte is read normally. In
// the broken sequence the byte 0x28 is used up with its lead, so E2 28 42 gives "?B". The mark is
// written in the charset itself, two bytes in UTF-16. A character cut off by the end keeps its
// bytes uncounted: "A" plus two bytes of three stores 3 bytes and counts 1.
TEST(CharReader, InvalidBytesBecomeOneMarkEach) {
    struct Case {
        char const* name;
        std::string input;
        char const* charset;
        size_t count;
        std::string bytes;
        size_t chars;
    } const cases[] = {
        {"bad lead", "\xFF" "ABCD", "utf-8", 5, "?ABCD", 5},
        {"bad leads", "\xFF\xFE" "A", "utf-8", 3, "??A", 3},
        {"broken sequence", "\xE2\x28" "B", "utf-8", 2, "?B", 2},
        {"stray continuation", "\x80" "x", "utf-8", 2, "?x", 2},
        {"four-byte char", "\xF0\x9F\x98\x80" "z", "utf-8", 2, "\xF0\x9F\x98\x80" "z", 2},
        {"pending at end", "A\xE2\x82", "utf-8", 5, "A\xE2\x82", 1},
        {"surrogate pair", std::string("A\0\x3D\xD8\x00\xDE", 6), "utf-16le", 2,
         std::string("A\0\x3D\xD8\x00\xDE", 6), 2},
        {"lone trail", std::string("\x00\xDC" "B\0", 4), "utf-16le", 2, std::string("?\0B\0", 4), 2},
        {"odd byte at end", std::string("A\0B", 3), "utf-16le", 2, std::string("A\0B", 3), 1},
        {"unmapped byte", "a\xD2" "b", "windows-1253", 3, "a?b", 3},
        {"double-byte set", "\x82\xA0\x82\xA2", "windows-932", 2, "\x82\xA0\x82\xA2", 2},
    };
    for (auto const& c : cases) {
        Charset const* cs = get_charset_by_name(c.charset);
        ASSERT_NE(cs, nullptr) << c.charset;
        Read p = from_pipe(c.input, cs, c.count);
        EXPECT_EQ(p.bytes, c.bytes) << c.name << " (pipe)";
        EXPECT_EQ(p.chars, c.chars) << c.name << " (pipe)";
        Read s = from_stream(c.input, cs, c.count);
        EXPECT_EQ(s.bytes, c.bytes) << c.name << " (stream)";
        EXPECT_EQ(s.chars, c.chars) << c.name << " (stream)";
    }
}

// The size is in bytes and wins over the character count. Two characters of two bytes each need 4;
// with room for 3 the first is counted, and the lead byte of the second is stored without being
// counted.
TEST(CharReader, StoresNeverPassSize) {
    Read p = from_pipe("\xFF" "ABCD", Charset::utf8, 5, 3);
    EXPECT_EQ(p.bytes, "?AB");
    EXPECT_EQ(p.chars, 3u);
    Read s = from_stream("\xC3\xA9\xC3\xA9", Charset::utf8, 2, 3);
    EXPECT_EQ(s.bytes, "\xC3\xA9\xC3");  // the second character did not fit
    EXPECT_EQ(s.chars, 1u);
}

TEST(CharReader, NullCharsetReadsBytes) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], "\xFF\x00", 2), 2);
    close(fds[1]);
    char buffer[4];
    size_t chars = 0;
    Charset const* cs = nullptr;
    EXPECT_EQ(ReadCharsFromHandleWin(fds[0], buffer, sizeof buffer, 4, &chars, &cs), 2u);
    // The charset is passed by address because the reader replaces a null one with binary, where
    // each byte is a character.
    EXPECT_EQ(cs, Charset::binary);
    EXPECT_EQ(chars, 2u);
    close(fds[0]);
}

// Bytes are invalid as soon as no continuation could complete them, even if the sequence is still
// short: C0 would be overlong, ED A0 starts a surrogate, and F4 90 lies above U+10FFFF. C3 and E2
// 82 are merely waiting for one more byte.
TEST(CharReader, ClassifiesPendingBytes) {
    struct Case {
        std::string bytes;
        PendingChar state;
    } const cases[] = {
        {"a", PendingChar::complete},           {"\xC3", PendingChar::incomplete},
        {"\xE2\x82", PendingChar::incomplete},  {"\xEF\xBF\xBD", PendingChar::complete},
        {"\xC0", PendingChar::invalid},         {"\xED\xA0", PendingChar::invalid},
        {"\xF4\x90", PendingChar::invalid},
    };
    for (auto const& c : cases)
        EXPECT_EQ(classify_pending(Charset::utf8, c.bytes.data(), c.bytes.data() + c.bytes.size()),
                  c.state)
            << c.bytes;
}

// Bytes are taken in blocks, yet never past the characters asked for nor
// past the room to store them: what is left stays in the pipe.
TEST(CharReader, BlocksTakeNoBytePastWhatIsAsked) {
    struct Case {
        char const* name;
        std::string input;
        char const* charset;
        size_t count;
        size_t size;
        std::string bytes;
    } const cases[] = {
        {"utf-8 count", "abc\xC3\xA9" "def", "utf-8", 4, 64, "abc\xC3\xA9"},
        {"utf-8 invalid", "a\xFF\xC3\xA9xyz", "utf-8", 3, 64, "a?\xC3\xA9"},
        {"utf-8 room", "abcdefgh", "utf-8", 100, 5, "abcde"},
        {"binary count", std::string("\x00\x01\x02\x03\x04", 5), "binary", 3, 64,
         std::string("\x00\x01\x02", 3)},
        {"utf-16le count", std::string("a\0b\0c\0", 6), "utf-16le", 2, 64, std::string("a\0b\0", 4)},
    };
    for (auto const& c : cases) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        ASSERT_EQ(write(fds[1], c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));
        close(fds[1]);
        // Here the buffer has exactly the stated size, without guard bytes.
        std::string buffer(c.size, '#');
        size_t chars = 0;
        Charset const* cs = get_charset_by_name(String(c.charset));
        size_t n = ReadCharsFromHandleWin(fds[0], buffer.data(), c.size, c.count, &chars, &cs);
        EXPECT_EQ(buffer.substr(0, n), c.bytes) << c.name;
        std::string rest(64, '\0');
        ssize_t left = read(fds[0], rest.data(), rest.size());
        // What the reader took is the input less what a plain read still finds. For "utf-8 count"
        // that is 8 - 3 = 5 bytes, the three letters and the two-byte character. The read returns
        // 0 at the end of the pipe, so an emptied pipe counts as fully taken.
        size_t taken = c.input.size() - static_cast<size_t>(left < 0 ? 0 : left);
        EXPECT_EQ(taken, c.bytes.size()) << c.name;  // each byte taken was stored
        close(fds[0]);
    }
}
