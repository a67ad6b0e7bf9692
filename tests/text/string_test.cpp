// String values: sharing, copy on write, views and resizing.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "tarvokit/charset.h"
#include "tarvokit/string.h"
#include "tarvokit/string_path.h"

using namespace tarvokit;

TEST(String, EmptyStringsShareOneBuffer) {
    String a, b;
    String c(size_t{0}, Charset::utf8);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.get_charset(), Charset::binary);
    EXPECT_EQ(a.buffer(), b.buffer());
    EXPECT_EQ(a.buffer(), c.buffer());
    EXPECT_EQ(c.get_charset(), Charset::utf8);
    int64_t before = a.buffer()->refs.load();
    { String d[10]; }
    EXPECT_GE(a.buffer()->refs.load(), 3);
    // No thread writes to the shared empty buffer: copies leave it uncounted,
    // and a write to an empty String copies it first.
    {
        String e(a), f = b;
        EXPECT_EQ(a.buffer()->refs.load(), before);
        f.write();
        EXPECT_NE(f.buffer(), a.buffer());
    }
    EXPECT_EQ(a.buffer()->refs.load(), before);
}

TEST(String, FromBytesOfNothingAllocatesPrivately) {
    String empty;
    String z = String::fromBytes("", 0, Charset::utf8);
    EXPECT_NE(z.buffer(), empty.buffer());
    EXPECT_EQ(z.buffer()->refs.load(), 1);
}

TEST(String, CopySharesAndWriteUnshares) {
    String a = String::fromBytes("hello world", Charset::utf8);
    String view(a, a.read() + 6, a.end());
    String copy = view;
    EXPECT_EQ(copy.buffer(), a.buffer());
    EXPECT_EQ(a.buffer()->refs.load(), 3);

    char* w = copy.write();
    w[0] = 'W';
    EXPECT_NE(copy.buffer(), a.buffer());
    EXPECT_EQ(std::string(a.read(), a.size()), "hello world");
    EXPECT_EQ(std::string(copy.read(), copy.size()), "World");
    // The copy keeps its offset inside the new buffer.
    EXPECT_EQ(copy.read() - copy.buffer()->bytes, 6);
    EXPECT_EQ(a.buffer()->refs.load(), 2);
}

TEST(String, WriteOnPrivateBufferIsInPlace) {
    String a(5, Charset::binary);
    StringBuffer const* before = a.buffer();
    EXPECT_EQ(a.write(), a.read());
    EXPECT_EQ(a.buffer(), before);
}

TEST(String, ResizeReexposesBytesUpToTheBuffer) {
    String a = String::fromBytes("abcdef", Charset::utf8);
    String view(a, a.read() + 1, a.read() + 3);
    view.resize(5);
    EXPECT_EQ(std::string(view.read(), view.size()), "bcdef");
    try {
        view.resize(6);
        FAIL() << "resize past the buffer must throw";
    } catch (std::runtime_error const& e) {
        EXPECT_STREQ(e.what(), "string resize heap overflow");
    }
    EXPECT_EQ(view.size(), 5u);
}

TEST(String, SelfAssignmentAndSharedAssignmentKeepTheBuffer) {
    String a = String::fromBytes("xyz", Charset::utf8);
    String& same = a;
    a = same;
    EXPECT_EQ(std::string(a.read(), a.size()), "xyz");
    String b = a;
    a = b;
    b = String();
    EXPECT_EQ(std::string(a.read(), a.size()), "xyz");
    EXPECT_EQ(a.buffer()->refs.load(), 1);
}

TEST(String, WideConstructorsLabelTheirEncodings) {
    String u16(u"ab");
    EXPECT_EQ(u16.size(), 4u);
    EXPECT_EQ(u16.get_charset(), Charset::utf16le);
    String u32(U"ab");
    EXPECT_EQ(u32.size(), 8u);
    EXPECT_EQ(u32.get_charset(), Charset::utf32le);
    String w(L"abc");
    EXPECT_EQ(w.size(), 12u);
    EXPECT_EQ(w.get_charset(), Charset::utf32le);
    String p = string_from_path(std::filesystem::path("/tmp/x"));
    EXPECT_EQ(std::string(p.read(), p.size()), "/tmp/x");
    EXPECT_EQ(p.get_charset(), Charset::utf8);
}

TEST(String, CheckedCopies) {
    char buf[4];
    EXPECT_NO_THROW(copy_cstring_checked(buf, 4, "abc"));
    EXPECT_STREQ(buf, "abc");
    EXPECT_THROW(copy_cstring_checked(buf, 3, "abc"), copy_buffer_too_small);
    EXPECT_EQ(std::memcmp(buf, "abc", 3), 0);
    EXPECT_NO_THROW(copy_bytes_checked(buf, 4, "wxyz", 4));
    EXPECT_THROW(copy_bytes_checked(buf, 3, "wxyz", 4), copy_buffer_too_small);
}
