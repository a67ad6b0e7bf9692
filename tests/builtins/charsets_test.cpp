// CHARSET(), CPCURRENT(), ACHARSET(), DETECTCHARSET() and CPCONVERT()
// through the built-in rows. Expected conversions come from python3's
// codecs.
#include <gtest/gtest.h>

#include <string>

#include "services/service_state.h"
#include "runtime_rows.h"
#include "tarvokit/charset.h"
#include "tarvokit/value_interface.h"
#include "text/charset_detect.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

// A text argument with the given bytes and character set.
Arg T(std::string bytes, Charset const* cs) {
    // The lambda holds its own copy of the bytes, since it runs after T has returned. The length
    // is passed explicitly, so the zero bytes of a UTF-16 text reach the argument.
    return [=](Variant& x) { x.set(String::fromBytes(bytes.data(), bytes.size(), cs)); };
}

std::string bytes_of(Variant const& v) {
    String s = VarGetString(&v);
    return std::string(s.read(), s.size());
}

struct Charsets : RuntimeRows {};

TEST_F(Charsets, CharsetNamesTheTextsSet) {
    EXPECT_EQ(function("charset", {T("\xe4", Charset::binary)}), "C:binary");
    EXPECT_EQ(charset_of_last(), "ascii");
    EXPECT_EQ(function("charset", {C("x")}), "C:utf-8");
    // The second argument asks for the variant without translation, a Charset of its own whose
    // name ends in /nocptrans.
    Charset const* untranslated = get_charset_by_codepage(1252, true);
    ASSERT_NE(untranslated, nullptr);
    EXPECT_EQ(function("charset", {T("x", untranslated)}), "C:windows-1252/nocptrans");
}

TEST_F(Charsets, CpcurrentFollowsTheDefaultSet) {
    ASSERT_TRUE(rt->set_codepage_by_name("utf-8"));
    EXPECT_EQ(function("cpcurrent", {}), "I:65001");
    ASSERT_TRUE(rt->set_codepage_by_name("windows-1252"));
    EXPECT_EQ(function("cpcurrent", {}), "I:1252");
}

TEST_F(Charsets, AcharsetListsTheRegistryInOrder) {
    Variant names;
    // The function returns the number of rows it stored. Items count from 1, so row 63 is the last
    // one and both ends of the list are checked.
    EXPECT_EQ(function("acharset", {Ref(&names)}), "I:63");
    Array const* a = VarGetArray(&names);
    EXPECT_EQ(ArrayNumRows(a), 63u);
    EXPECT_EQ(ArrayNumColumns(a), 1u);
    EXPECT_EQ(VarGetString(ReadArrayItem(a, 1, 1)).u8str(), "ascii");
    EXPECT_EQ(VarGetString(ReadArrayItem(a, 63, 1)).u8str(), "x-mac-centraleu");
    names.release(stack);
}

TEST_F(Charsets, DetectcharsetNamesSureSetsElseTheCurrentOne) {
    // A default other than UTF-8 keeps a detected answer apart from the fallback, which the plain
    // text at the end gets.
    ASSERT_TRUE(rt->set_codepage_by_name("windows-1252"));
    Variant confidence;
    // The literal is split before the "a" because a hex escape takes every hex digit that follows;
    // unsplit, \xa7a would be read as one escape.
    std::string utf8_text = "h\xc3\xa9llo w\xc3\xb6rld, \xc3\xa7""a va tr\xc3\xa8s bien";
    EXPECT_EQ(function("detectcharset", {T(utf8_text, Charset::binary), Ref(&confidence)}),
              "C:utf-8");
    EXPECT_EQ(charset_of_last(), "ascii");
    ASSERT_EQ(confidence.type, type_integer);
    EXPECT_GE(confidence.i.value, 80);
    EXPECT_LE(confidence.i.value, 100);
    EXPECT_EQ(function("detectcharset", {T("\xef\xbb\xbf" + utf8_text, Charset::binary)}),
              "C:utf-8-bom");
    std::string utf16 = "\xff\xfe";
    // Each character becomes two bytes, low byte first, to match the FF FE mark: 'h' turns into 68
    // 00.
    for (char c : std::string("hello world, this is utf-16")) utf16 += std::string{c, '\0'};
    EXPECT_EQ(function("detectcharset", {T(utf16, Charset::binary)}), "C:utf-16le-bom");
    // Pure ASCII fits many sets, so the answer is the current default. The confidence is still
    // written, and only its range is checked.
    EXPECT_EQ(function("detectcharset", {C("plain ascii"), Ref(&confidence)}), "C:windows-1252");
    ASSERT_EQ(confidence.type, type_integer);
    EXPECT_GE(confidence.i.value, 0);
    EXPECT_LE(confidence.i.value, 100);
}

TEST(CharsetDetect, WritesTheConfidence) {
    String text("h\u00e9llo w\u00f6rld, \u00e7a va tr\u00e8s bien");
    // Starting at -1, outside the range of results, makes the checks below fail if the detector
    // leaves the variable untouched.
    int confidence = -1;
    EXPECT_EQ(detect_charset(&text, DetectCharsetICU, &confidence), Charset::utf8);
    EXPECT_GE(confidence, 80);
    EXPECT_LE(confidence, 100);
    EXPECT_EQ(detect_charset(&text, DetectCharsetICU, nullptr), Charset::utf8);
}

TEST_F(Charsets, CpconvertReadsAndWritesTheNamedSets) {
    // With three arguments the first names the source set and overrides the binary label of the
    // text. Byte E4 in code page 1252 is U+00E4, which is C3 A4 in UTF-8.
    EXPECT_EQ(function("cpconvert", {I(1252), C("utf-8"), T("\xe4", Charset::binary)}),
              "C:\xc3\xa4");
    EXPECT_EQ(charset_of_last(), "utf-8");
    EXPECT_EQ(bytes_of(last), "\xc3\xa4");
    // Two arguments: the text's own set to the named one.
    std::string cyrillic = "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82, "
                           "\xd0\xbc\xd0\xb8\xd1\x80 \xd1\x91\xe2\x84\x96";
    // The source set comes from the text, which C() marks as UTF-8. Sizes change on the way: D0 9F
    // becomes the single byte 8F, and E2 84 96 becomes FC.
    function("cpconvert", {C("ibm-866"), C(cyrillic.c_str())});
    EXPECT_EQ(charset_of_last(), "ibm-866");
    EXPECT_EQ(bytes_of(last), "\x8f\xe0\xa8\xa2\xa5\xe2\x2c\x20\xac\xa8\xe0\x20\xf1\xfc");
    EXPECT_EQ(function("cpconvert", {C("IBM-866"), C("UTF-8"),
                                     T("\x8f\xe0\xa8\xa2\xa5\xe2\x2c\x20\xac\xa8\xe0\x20\xf1\xfc",
                                       Charset::binary)}),
              "C:" + cyrillic);
    // A character the target cannot hold is substituted, not an error.
    EXPECT_EQ(function("cpconvert", {C("ascii"), C("\xe2\x82\xac")}).substr(0, 2), "C:");
}

TEST_F(Charsets, CpconvertRefusesUnknownSetsAndOtherTypes) {
    EXPECT_EQ(function("cpconvert", {C("nosuchset"), C("x")}), "error 11");
    EXPECT_EQ(function("cpconvert", {I(1), I(2), C("x")}), "error 11");
    // A set given as a logical is a type error, 107, while an unknown name or code page of an
    // accepted type is error 11. A surplus fourth argument also gives 11.
    EXPECT_EQ(function("cpconvert", {L(true), C("x")}), "error 107");
    EXPECT_EQ(function("cpconvert", {C("utf-8"), I(5)}), "error 107");
    EXPECT_EQ(function("cpconvert", {C("utf-8"), C("utf-8"), C("utf-8"), C("x")}), "error 11");
}

}  // namespace
