// The digest service: SHA-1 and SHA-256 of String bytes, error 11 on failure.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "builtins/digest.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"

using namespace tarvokit;

namespace {

// Gives two lowercase digits per byte, and b has room for those two plus the terminating NUL. The
// cast matters where char is signed: byte BF would otherwise widen to a negative int, print as
// ffffffbf and be cut to "ff".
std::string hex(char const* p, size_t n) {
    std::string out;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(p[i]));
        out += b;
    }
    return out;
}

}  // namespace

TEST(DigestService, HashesTheBytesOfAnyText) {
    char out[32];
    // The bytes count, not the characters: "é" in UTF-8 (C3 A9) and in
    // UTF-16LE (E9 00) gives two digests; the label of the bytes does not
    // change theirs.
    String u8 = String::fromBytes("\xC3\xA9", 2, Charset::utf8);
    ASSERT_NE(hash_sha1(u8, out, sizeof out), 0);
    std::string of_utf8 = hex(out, 20);
    EXPECT_EQ(of_utf8, "bf15be717ac1b080b4f1c456692825891ff5073d");

    // The explicit length 2 keeps the second byte, which is NUL.
    String u16 = String::fromBytes("\xE9\x00", 2, Charset::utf16le);
    ASSERT_NE(hash_sha1(u16, out, sizeof out), 0);
    EXPECT_EQ(hex(out, 20), "29cb44b6fba6968e58a7088a126fedc445f76645");

    String bin = String::fromBytes("\xC3\xA9", 2, Charset::binary);
    // 20 is the smallest size SHA-1 accepts. The first digest was copied into of_utf8, so reusing
    // out does not disturb the comparison.
    ASSERT_NE(hash_sha1(bin, out, 20), 0);
    EXPECT_EQ(hex(out, 20), of_utf8);

    ASSERT_NE(hash_sha256(String::fromBytes("abc", Charset::utf8), out, 32), 0);
    EXPECT_EQ(hex(out, 32), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(DigestService, TooSmallOutputRaisesError11) {
    char out[32];
    String data = String::fromBytes("abc", Charset::utf8);
    // 19 is one byte short of a SHA-1 digest. -1 must be judged as a signed number, since read as
    // unsigned it would pass for a huge buffer.
    for (int size : {0, 19, -1}) {
        try {
            hash_sha1(data, out, size);
            ADD_FAILURE() << "no error for " << size;
        } catch (RuntimeError const& e) {
            EXPECT_EQ(e.number, 11);
        }
    }
    EXPECT_THROW(hash_sha256(data, out, 31), RuntimeError);
}

TEST(DigestService, CryptHashByAlgorithmId) {
    char out[64];
    String data = String::fromBytes("abc", Charset::utf8);
    struct Case {
        uint32_t id;
        size_t size;
        char const* digest;  // the first 8 bytes
    } const cases[] = {{alg_md5, 16, "900150983cd24fb0"},
                       {alg_sha1, 20, "a9993e364706816a"},
                       {alg_sha256, 32, "ba7816bf8f01cfea"},
                       {alg_sha384, 48, "cb00753f45a35e8b"},
                       {alg_sha512, 64, "ddaf35a193617aba"}};
    for (Case const& c : cases) {
        // The exact digest size succeeds and one byte less raises, which pins the limit for each
        // algorithm.
        ASSERT_NE(crypt_hash(data, c.id, out, static_cast<int>(c.size)), 0);
        EXPECT_EQ(hex(out, 8), c.digest) << c.id;
        EXPECT_THROW(crypt_hash(data, c.id, out, static_cast<int>(c.size) - 1), RuntimeError);
    }
    // The buffer would hold even the longest digest listed above, so the error comes from the id
    // and not from the size.
    EXPECT_THROW(crypt_hash(data, 0x8005, out, 64), RuntimeError);
    ASSERT_NE(hash_md5(data, out, 16), 0);
    EXPECT_EQ(hex(out, 4), "90015098");
    ASSERT_NE(hash_sha512(data, out, 64), 0);
    EXPECT_EQ(hex(out, 4), "ddaf35a1");
}
