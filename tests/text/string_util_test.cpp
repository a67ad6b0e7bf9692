// symbolify, hexadecimal text and the exported digests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tarvokit/charset.h"
#include "tarvokit/string_util.h"
#include "text_services_util.h"

using namespace tarvokit;
using namespace tarvokit::test;

// Checks how text becomes an identifier, how bytes become hexadecimal digits and what the SHA
// functions return and write. The digest test reuses one prefilled buffer, so the order of its
// calls matters.
TEST(Symbolify, MakesIdentifiers) {
    // Each unfit character turns into one underscore. The digit of "1st name" is unfit only in
    // first place, as "Name_1" shows. Empty input gives empty output but still reports a change.
    struct { char const* in; char const* out; bool changed; } const cases[] = {
        {"1st name", "_st_name", true},
        {"Name_1", "Name_1", false},
        {"_x", "_x", false},
        {"Größe-2", "Größe_2", true},
        {"", "", true},
        {"a.b c", "a_b_c", true},
    };
    for (auto const& c : cases) {
        // Starts as the opposite of the expected answer, so a call that never sets the flag fails.
        bool changed = !c.changed;
        String out = symbolify(text(c.in), &changed, Charset::utf8);
        EXPECT_EQ(out.get_charset(), Charset::utf8);
        EXPECT_EQ(str(out), c.out) << c.in;
        EXPECT_EQ(changed, c.changed) << c.in;
    }
    std::string long_name(300, 'n');
    // Cutting 300 letters to 255 does not count as a change; starting from true proves that false
    // was written.
    bool changed = true;
    String out = symbolify(text(long_name.c_str(), "utf-16le"), &changed, cs("windows-1252"));
    EXPECT_EQ(out.size(), 255u);
    EXPECT_FALSE(changed);
    EXPECT_EQ(out.get_charset(), cs("windows-1252"));
    // Letters the target lacks are substituted.
    EXPECT_EQ(to_hex(symbolify(text("ж"), &changed, cs("windows-1252"))), "1A");
}

TEST(HexText, TwoUpperCaseDigitsPerByte) {
    String hex = stringToEncodedHexBinary(bytes("00 AB FF 10", nullptr));
    EXPECT_EQ(hex.get_charset(), Charset::utf8);
    EXPECT_EQ(str(hex), "00ABFF10");
    EXPECT_EQ(stringToEncodedHexBinary(text("")).size(), 0u);
}

TEST(Digest, ExportedShaFunctions) {
    auto const* abc = reinterpret_cast<unsigned char const*>("abc");
    unsigned char out[40];

    // The fill shows which bytes a call touched: none after a refusal, and nothing from out[20] on
    // after SHA-1.
    std::memset(out, 0xEE, sizeof out);
    // SHA-1 yields 20 bytes, yet a size of 20 is refused, while 32 is accepted below.
    EXPECT_EQ(HashSHA1(abc, 3, out, 20), -1);
    EXPECT_EQ(out[0], 0xEE) << "nothing written";
    EXPECT_EQ(HashSHA256(abc, 3, out, 31), -1);

    ASSERT_EQ(HashSHA1(abc, 3, out, 32), 0);
    EXPECT_EQ(to_hex(reinterpret_cast<char*>(out), 20),
              "A9 99 3E 36 47 06 81 6A BA 3E 25 71 78 50 C2 6C 9C D0 D8 9D");
    EXPECT_EQ(out[20], 0xEE);

    ASSERT_EQ(HashSHA256(abc, 3, out, 32), 0);
    EXPECT_EQ(to_hex(reinterpret_cast<char*>(out), 32),
              "BA 78 16 BF 8F 01 CF EA 41 41 40 DE 5D AE 22 23 B0 03 61 A3 96 17 7A 9C B4 10 FF 61 F2 00 15 AD");

    // A null pointer is accepted with length 0 and gives the digest of empty input.
    ASSERT_EQ(HashSHA256(nullptr, 0, out, 40), 0);
    EXPECT_EQ(to_hex(reinterpret_cast<char*>(out), 4), "E3 B0 C4 42");
}
