// String values: sharing, copy on write, views and resizing; the spare
// buffer each thread keeps for the next text of the same capacity.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tarvokit/charset.h"
#include "tarvokit/string.h"
#include "tarvokit/string_path.h"
#include "platform/allocator.h"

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

// A short text dropped leaves its buffer for the next text of exactly its
// capacity on the same thread (in the builds that keep blocks); a text of
// another capacity does not take it, a text too long to keep does not
// replace it, and a reused buffer holds only what the new text writes.
TEST(String, ADroppedShortTextsBufferServesTheNextTextOfItsCapacity) {
    if (!allocator_blocks_may_be_kept) GTEST_SKIP() << "this build gives every block back";
    auto thirty = [](char const* text, Charset const* cs) { return String::fromBytes(text, 30, cs); };
    StringBuffer const* first;
    {
        String field = thirty("a customer name               ", Charset::utf8);
        first = field.buffer();
    }
    String next = thirty("another name of thirty bytes..", Charset::ascii);
    EXPECT_EQ(next.buffer(), first);
    EXPECT_EQ(next.buffer()->refs.load(), 1);
    EXPECT_EQ(std::string(next.read(), next.size()), "another name of thirty bytes..");
    EXPECT_EQ(next.get_charset(), Charset::ascii);
    String other = thirty("thirty bytes again ...........", Charset::utf8);
    EXPECT_NE(other.buffer(), first);  // the spare is taken
    StringBuffer const* second = other.buffer();
    other = String();  // dropped: the spare now
    std::string long_text(300, 'x');
    { String long_one = String::fromBytes(long_text.data(), 300, Charset::utf8); }
    String shorter = String::fromBytes("twenty-nine bytes ...........", 29, Charset::utf8);
    EXPECT_NE(shorter.buffer(), second);
    String last = thirty("the last of thirty bytes .....", Charset::utf8);
    EXPECT_EQ(last.buffer(), second);
    EXPECT_EQ(std::string(last.read(), last.size()), "the last of thirty bytes .....");
}

// Texts made on one thread and dropped on another: each thread's spare
// takes buffers that other threads made, and every text keeps its bytes
// while it lives. Threads end with a spare kept, which their exit gives
// back.
TEST(String, TextsDroppedOnOtherThreadsKeepTheirBytes) {
    constexpr int rounds = 20000;
    std::mutex lock;
    std::vector<String> handed;
    std::atomic<int> wrong{0};
    auto content = [](int i, size_t n) { return std::string(n, static_cast<char>('a' + i % 26)); };
    auto maker = [&](int seed) {
        for (int i = 0; i < rounds; ++i) {
            size_t n = 1 + (i * 7 + seed) % 40;
            std::string want = content(i, n);
            String s = String::fromBytes(want.data(), n, Charset::utf8);
            String kept = String::fromBytes(want.data(), n, Charset::utf8);
            if (std::string(s.read(), s.size()) != want) ++wrong;
            std::lock_guard<std::mutex> hold(lock);
            handed.push_back(std::move(s));
            if (handed.size() > 64) {
                for (String const& t : handed)
                    if (t.size() == 0 || std::string(t.read(), t.size()) != std::string(t.size(), t.read()[0]))
                        ++wrong;
                handed.clear();  // dropped here, made by any thread
            }
            if (std::string(kept.read(), kept.size()) != want) ++wrong;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back(maker, t);
    for (std::thread& t : threads) t.join();
    handed.clear();
    EXPECT_EQ(wrong.load(), 0);
}
