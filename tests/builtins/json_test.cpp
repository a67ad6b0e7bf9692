// Json.Decode() and Json.Encode() through their rows: the value mapping in
// both directions, the decoder's leniency and failures, escapes, invalid
// UTF-8, nesting limits and the encoder's always-valid output.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "builtins/json.h"
#include "builtins/row_fixture.h"
#include "builtins/row_value.h"
#include "vm/objects/class.h"
#include "vm/objects/object.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "tarvokit/array.h"
#include "text/symtable.h"

using namespace tarvokit;
using namespace tarvokit::test;

namespace {

int collect(void* user, Object*, unsigned symbol, ClassMember const&) {
    // Symbols arrive in the order of enumeration, which describe() keeps, so the expected texts
    // depend on member order.
    static_cast<std::vector<unsigned>*>(user)->push_back(symbol);
    return 0;
}

// A value with its structure: "[I:1,C:x]", "{A=I:1}", numerics with their
// decimals ("N:1.5/2").
std::string describe(VmStack* stack, Variant const& v) {
    if (v.type == type_numeric) return show(v) + "/" + std::to_string(v.n.decimals);
    if (v.type == type_array) {
        Array const* a = static_cast<Array const*>(v);
        std::string s = "[";
        for (uint64_t i = 0; i < a->count; ++i)
            s += (i ? "," : "") + describe(stack, a->storage->items[i]);
        return s + "]";
    }
    if (v.type == type_object) {
        std::vector<unsigned> members;
        // The symbols are gathered first and the values read afterwards, so no member is accessed
        // while the enumeration is running.
        payload_object(v)->virtual_enum_properties(collect, &members);
        std::string s = "{";
        for (size_t i = 0; i < members.size(); ++i) {
            Variant m;
            payload_object(v)->virtual_access(stack, members[i], 0, &m);
            s += (i ? "," : "") + stack->vm->symbols.resolve(members[i]).u8str() + "=" +
                 describe(stack, m);
            m.release(stack);
        }
        return s + "}";
    }
    return show(v);
}

struct Json : RowFixture {
    // The decoded value described, "X" on failure, or "error N".
    std::string decode(std::string const& text) {
        // A JSON null and malformed text both come out as "X" in this form. The two-argument form
        // reports success separately.
        int error = keep("Json.Decode", {Cs(text, Charset::utf8)});
        return error ? "error " + std::to_string(error) : describe(stack, last);
    }
    std::string encode(Arg value) {
        int error = keep("Json.Encode", {value});
        return error ? "error " + std::to_string(error) : bytes();
    }
};

TEST_F(Json, DecodesScalarsLeniently) {
    // Digits after the point set the decimals, so 1.50 has two, while a number with an exponent
    // has none. Integers beyond 64 bits become numerics. Reading stops at the first character that
    // does not fit: 0x1A gives 0, and 1e gives the integer 1 because its exponent has no digits.
    struct Case {
        char const* text;
        char const* value;
    } const cases[] = {
        {"TRUE", "L:.T."},
        {"fAlSe", "L:.F."},
        {" null ", "X"},
        {"12abc", "I:12"},
        {"-7", "I:-7"},
        {"1.50", "N:1.5/2"},
        {"1e3", "N:1000/0"},
        {"1.25E-1", "N:0.125/0"},
        {"12.", "N:12/0"},
        {"99999999999999999999", "N:1e+20/0"},
        {"-9223372036854775808", "I:-9223372036854775808"},
        {"1e999", "N:inf/0"},
        {"-1e999", "N:-inf/0"},
        {"1e-999", "N:0/0"},
        {"0x1A", "I:0"},
        {"1e", "I:1"},
        {"\"abc\" trailing", "C:abc"},
        {"\"\\u00e9\"", "C:\xC3\xA9"},
        {"\"\\ud83d\\ude00\"", "C:\xF0\x9F\x98\x80"},
        {"\"\\ud83dx\"", "C:\xEF\xBF\xBDx"},   // lone high surrogate
        {"\"\\ude00\"", "C:\xEF\xBF\xBD"},     // lone low surrogate
        {"\"a\\\"b\\\\c\\/d\\n\\t\"", "C:a\"b\\c/d\n\t"},
        {"\"a\xFF" "b\"", "C:a\xEF\xBF\xBD" "b"},  // invalid UTF-8
        {"\"\xC3\"", "C:\xEF\xBF\xBD"},
    };
    for (Case const& c : cases) EXPECT_EQ(decode(c.text), c.value) << c.text;
}

// The string scan takes sixteen bytes at a time: every kind of byte it must
// stop at or note (quote and backslash of escapes, bytes beyond ASCII,
// invalid ones) is put at every offset of strings of many lengths, next to
// the closing quote and in the string after it.
TEST_F(Json, StringsDecodeAlikeAtEveryOffset) {
    // The last entry is a sequence cut short. It must become a single U+FFFD without swallowing
    // the letter or quote that follows.
    struct Special {
        char const* json;
        char const* value;
    } const specials[] = {
        {"\\\"", "\""}, {"\\\\", "\\"}, {"\\n", "\n"}, {"\xC3\xA9", "\xC3\xA9"},
        {"\xFF", "\xEF\xBF\xBD"}, {"\\u00e9", "\xC3\xA9"}, {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xE2\x82", "\xEF\xBF\xBD"},
    };
    for (Special const& sp : specials) {
        // Lengths up to 34 cover two full blocks of sixteen and two bytes more. Each special is
        // tried at 35 * 36 / 2 = 630 places.
        for (size_t length = 0; length <= 34; ++length) {
            for (size_t at = 0; at <= length; ++at) {
                std::string fill(length, 'a');
                // With length 2, offset 1 and the newline escape, the text is ["a\na","\n"]. The
                // second string starts with the special, so a scan that carries state over from
                // the first would show.
                std::string json = "[\"" + fill.substr(0, at) + sp.json + fill.substr(at) + "\",\"" +
                                   sp.json + "\"]";
                std::string want = "[C:" + fill.substr(0, at) + sp.value + fill.substr(at) + ",C:" +
                                   sp.value + "]";
                ASSERT_EQ(decode(json), want) << json;
            }
        }
    }
}

// Member names are read as valid UTF-8 too: an invalid byte names the same
// member as U+FFFD written out, so the second is a repeat.
TEST_F(Json, MemberNamesWithInvalidBytesAreRepaired) {
    // The first of two equal names wins, so the value 2 is dropped and 1 stays.
    EXPECT_EQ(decode("{\"a\xFF\":1,\"a\xEF\xBF\xBD\":2,\"b\":3}"),
              decode("{\"a\xEF\xBF\xBD\":1,\"b\":3}"));
    // Two different invalid bytes both become U+FFFD and so name one member.
    EXPECT_EQ(decode("{\"\xFF\":1,\"\xFE\":2}"), decode("{\"\xEF\xBF\xBD\":1}"));
}

TEST_F(Json, MalformedTextIsNull) {
    // None of these raises an error, and a fault anywhere discards the whole value: "[1," gives
    // null, not an array with one element. A text that ends right after a backslash counts as
    // unterminated, not as a bad escape.
    for (char const* text : {"", "-", "-inf", "nan", ".5", "[", "[1,", "{\"a\"", "{\"a\":}",
                             "{1:2}", "\"abc", "\"abc\\", "]", ",", "tru", "{\"a\" 1}"})
        EXPECT_EQ(decode(text), "X") << text;
    // A NUL byte ends the text, so a string holding one is unterminated.
    EXPECT_EQ(decode(std::string("\"a\0b\"", 5)), "X");
    // The explicit length keeps the NUL and the digits after it in the string. Without it the
    // constructor would stop at the NUL and the test would show nothing.
    EXPECT_EQ(decode(std::string("12\0" "34", 5)), "I:12");
}

TEST_F(Json, DecodesArraysAndObjects) {
    EXPECT_EQ(decode("[]"), "[]");
    EXPECT_EQ(decode("{}"), "{}");
    EXPECT_EQ(decode("[1,2,]"), "[I:1,I:2]");
    // A missing comma between elements is accepted, as is one too many at the end.
    EXPECT_EQ(decode("[1 2]"), "[I:1,I:2]");
    EXPECT_EQ(decode("[[1,[true]],{}]"), "[[I:1,[L:.T.]],{}]");
    // Names are held in upper case, so "A" repeats "a" and its value 2 is dropped.
    EXPECT_EQ(decode("{\"a\":1,\"A\":2,\"b\":[null]}"), "{A=I:1,B=[X]}");
    EXPECT_EQ(decode("{\"x\":{\"y\":\"z\"} \"w\":1,}"), "{X={Y=C:z},W=I:1}");
    ASSERT_EQ(keep("Json.Decode", {C("{}")}), 0);
    EXPECT_EQ(payload_object(last)->cls->name.name.u8str(), "Empty");
}

TEST_F(Json, ManyMembersKeepTheFirstOfEachName) {
    std::string text = "{";
    // Names m0 to m19 come round twice. The second round brings the values 20 to 39, none of which
    // may appear in the result.
    for (int i = 0; i < 40; ++i) text += "\"m" + std::to_string(i % 20) + "\":" + std::to_string(i) + ",";
    text += "}";
    std::string expected = "{";
    for (int i = 0; i < 20; ++i) expected += (i ? ",M" : "M") + std::to_string(i) + "=I:" + std::to_string(i);
    EXPECT_EQ(decode(text), expected + "}");
}

TEST_F(Json, BadEscapesRaise1001) {
    for (char const* text : {"\"\\x\"", "\"\\u12\"", "\"\\u12g4\"", "[\"ok\",\"\\q\"]",
                             "{\"a\":[\"\\u\"]}"}) {
        EXPECT_EQ(decode(text), "error 1001") << text;
        EXPECT_EQ(message, "Feature 'json_decode escape sequence' is not available.");
    }
}

TEST_F(Json, NestingIsLimited) {
    auto nested = [](int n) { return std::string(n, '[') + std::string(n, ']'); };
    ASSERT_EQ(keep("Json.Decode", {Cs(nested(1000), Charset::utf8)}), 0);
    // Only the type is checked, since describe() would recurse through all thousand levels.
    EXPECT_EQ(last.type, type_array);
    EXPECT_EQ(decode(nested(1001)), "X");
    // The limit has to stop the decoder early here. Recursing once per bracket could exhaust the
    // thread's stack before the missing end is noticed.
    EXPECT_EQ(decode(std::string(1'000'000, '[')), "X");
    std::string objects;
    // Objects count toward the same limit as arrays.
    for (int i = 0; i < 1001; ++i) objects += "{\"a\":";
    EXPECT_EQ(decode(objects + "1" + std::string(1001, '}')), "X");
}

TEST_F(Json, TwoArgumentFormReportsAndStores) {
    Variant target;
    target.set(str("old"));
    ASSERT_EQ(keep("Json.Decode", {C("[1]"), Ref(&target)}), 0);
    EXPECT_EQ(show(last), "L:.T.");
    EXPECT_EQ(describe(stack, target), "[I:1]");
    // A failure overwrites the target as well: the array stored by the first call is replaced by
    // .F.
    ASSERT_EQ(keep("Json.Decode", {C("-"), Ref(&target)}), 0);
    EXPECT_EQ(show(last), "L:.F.");
    EXPECT_EQ(show(target), "L:.F.");
    target.release(stack);
}

TEST_F(Json, EncodesValues) {
    EXPECT_EQ(encode(C("a\"b\\c\n")), "\"a\\\"b\\\\c\\n\"");
    EXPECT_EQ(encode(C("a/b\x01\x1f\b\f\r\t")), "\"a/b\\u0001\\u001f\\b\\f\\r\\t\"");
    EXPECT_EQ(encode(C("\xC3\xA9\xF0\x9F\x98\x80")), "\"\xC3\xA9\xF0\x9F\x98\x80\"");
    EXPECT_EQ(encode(Null()), "null");
    EXPECT_EQ(encode(L(true)), "true");
    EXPECT_EQ(encode(L(false)), "false");
    EXPECT_EQ(encode(I(-42)), "-42");
    // The decimals are a minimum that pads with zeros. They never cut digits: 0.001 with none is
    // still written in full below.
    EXPECT_EQ(encode(Num(1.5, 2)), "1.50");
    EXPECT_EQ(encode(Num(2.0 / 3.0, decimals_unspecified)), "0.6666666666666666");
    EXPECT_EQ(encode(Num(1000, 0)), "1000");
    EXPECT_EQ(encode(Num(0.001, 0)), "0.001");
    EXPECT_EQ(encode(Num(1e-10, 2)), "1e-10");
    EXPECT_EQ(encode(Num(1.2345678901234567e20, 0)), "1.2345678901234567e+20");
    EXPECT_EQ(encode(Num(1e20, 0)), "1e+20");
    // Currency is held in ten-thousandths, so 15000 is 1.5000.
    EXPECT_EQ(encode(Money(15000)), "1.5000");
    // JSON has no text for infinities or NaN, so they become null.
    EXPECT_EQ(encode(Num(1.0 / 0.0, 0)), "null");
    EXPECT_EQ(encode(Num(0.0 / 0.0, 0)), "null");
    EXPECT_EQ(encode(Date(2024, 3, 5)), "\"2024-03-05\"");
    EXPECT_EQ(encode(DateTime(2024, 3, 5, 14, 7, 9)), "\"2024-03-05T14:07:09\"");
}

// The JSON grammar of a number: -? int frac? exp?
bool is_json_number(std::string const& text) {
    // The whole text must match, so forms such as 01, .5 and 1. are refused, as are inf and nan.
    static std::regex const number(R"(-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][-+]?[0-9]+)?)");
    return std::regex_match(text, number);
}

TEST_F(Json, EncodedNumbersAreJsonThatReadsBackToTheSameDouble) {
    std::vector<double> values = {0.0, -0.0, 0.001, 1e-10, -1e-10, 5e-324, 2.2250738585072014e-308,
                                  1.7976931348623157e308, 0.1, 1.0 / 3.0, 2.0 / 3.0, 1e15,
                                  123456789012345.67, 1e16, 9007199254740993.0, 1.2345678901234567e20,
                                  1e21, 1e22, 3.0e-5, 123.456, -98765.4321};
    // The fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937_64 random(42);
    for (int i = 0; i < 2000; ++i) {
        uint64_t bits = random();
        double x;
        // Random bit patterns spread the values over all exponents, very small and very large
        // alike.
        std::memcpy(&x, &bits, sizeof x);
        // Infinities and NaN encode as null and cannot be read back as numbers.
        if (std::isfinite(x)) values.push_back(x);
    }
    uint64_t const decimal_counts[] = {decimals_unspecified, 0, 2, 6, 18};
    for (double x : values) {
        for (uint64_t decimals : decimal_counts) {
            std::string text = encode(Num(x, decimals));
            ASSERT_TRUE(is_json_number(text)) << text << " for " << x << "/" << decimals;
            double back = std::strtod(text.c_str(), nullptr);
            // The bits are compared because == takes 0.0 and -0.0 as equal; the sign of zero must
            // survive too.
            ASSERT_EQ(std::memcmp(&back, &x, sizeof x), 0)
                << text << " reads back as " << back << ", not " << x;
        }
    }
}

TEST_F(Json, MemberNamesOfDecodedDocumentsGoWithTheirObjects) {
    Symtable& symbols = stack->vm->symbols;
    unsigned kept = symbols.symbolize("kept_by_code");
    size_t before = symbols.size();
    // Distinct names in many documents: none stays once its objects go.
    for (int i = 0; i < 500; ++i) {
        std::string n = std::to_string(i);
        // The key name is used by the outer and the inner object, so its entry has two holders.
        // The invalid byte checks that repaired names are given back as well.
        std::string text = "{\"key" + n + "\":1,\"b" + n + "\":{\"key" + n + "\":2}," +
                           "\"kept_by_code\":3,\"\xFF" + n + "\":4}";
        ASSERT_EQ(keep("Json.Decode", {Cs(text, Charset::utf8)}), 0);
        EXPECT_EQ(describe(stack, last).substr(0, 6 + n.size()), "{KEY" + n + "=I");
    }
    last.release(stack);
    EXPECT_EQ(symbols.size(), before);
    // While an object holds a name, the name and its id stay.
    ASSERT_EQ(keep("Json.Decode", {C("{\"held\":1}")}), 0);
    Variant held;
    // Moved out of last, as the next decode stores its result there.
    held.assign_move(last, stack);
    EXPECT_EQ(symbols.size(), before + 1);
    // The other spelling finds the same entry, so the table does not grow and the name now has two
    // holders.
    ASSERT_EQ(keep("Json.Decode", {C("{\"HELD\":2}")}), 0);
    Variant again;
    again.assign_move(last, stack);
    EXPECT_EQ(describe(stack, held), "{HELD=I:1}");
    EXPECT_EQ(describe(stack, again), "{HELD=I:2}");
    held.release(stack);
    EXPECT_EQ(symbols.size(), before + 1);
    again.release(stack);
    EXPECT_EQ(symbols.size(), before);
    // A name that code has named meanwhile stays for good.
    ASSERT_EQ(keep("Json.Decode", {C("{\"named_later\":1}")}), 0);
    // Naming it while the object still holds it turns the entry into a permanent one, so releasing
    // the object no longer removes it.
    unsigned named = symbols.symbolize("NAMED_LATER");
    last.release(stack);
    EXPECT_EQ(symbols.size(), before + 1);
    EXPECT_EQ(symbols.resolve(named).u8str(), "NAMED_LATER");
    EXPECT_EQ(symbols.resolve(kept).u8str(), "KEPT_BY_CODE");
}

TEST_F(Json, EncodesAnyTextAsValidUtf8) {
    EXPECT_EQ(encode(Cs("a\xFF\xC3", Charset::binary)), "\"a\xEF\xBF\xBD\xEF\xBF\xBD\"");
    // E9 starts a three-byte sequence, but a t follows. Only the E9 is replaced and the t is kept.
    EXPECT_EQ(encode(Cs("\xE9t\xE9", Charset::utf8)), "\"\xEF\xBF\xBDt\xEF\xBF\xBD\"");
    // The four bytes are two UTF-16 units, an e with acute accent and a quote. The quote must be
    // escaped after the conversion.
    EXPECT_EQ(encode(Cs(std::string("\xE9\x00\"\x00", 4), Charset::utf16le)), "\"\xC3\xA9\\\"\"");
    // A lone surrogate in UTF-16 text.
    std::string out = encode(Cs(std::string("\x3D\xD8" "a\x00", 4), Charset::utf16le));
    // The helper returns the end when it finds nothing invalid. What stands in for the surrogate
    // is left open here.
    EXPECT_EQ(json_first_invalid_utf8(out.data(), out.data() + out.size()), out.data() + out.size())
        << out;
}

TEST_F(Json, EncodesArraysFlatAndObjectsByMember) {
    Variant grid;
    Array* a = grid.dimension(stack, 2, 2);
    // A single index, counted from 1, runs through the 2 by 2 array row by row, and the encoder
    // writes the same flat order.
    for (int i = 1; i <= 4; ++i) a->write(stack, i)->set_integer(i);
    EXPECT_EQ(encode(Value(&grid)), "[1,2,3,4]");
    grid.release(stack);

    ASSERT_EQ(keep("Json.Decode", {C("{\"a\":1,\"b\":{\"c\":[\"x\",null]}}")}), 0);
    Variant decoded;
    // encode() stores its own result in last, so the decoded value is moved out before it is
    // passed in.
    decoded.assign_move(last, stack);
    EXPECT_EQ(encode(Value(&decoded)), "{\"A\":1,\"B\":{\"C\":[\"x\",null]}}");
    decoded.release(stack);
}

TEST_F(Json, ObjectHoldingItselfRaises103) {
    ASSERT_EQ(keep("Json.Decode", {C("{}")}), 0);
    Variant self;
    self.assign_move(last, stack);
    // The object now holds itself, so walking its members has no end and only the nesting limit
    // stops the encoder.
    payload_object(self)->addproperty(stack, String("me"), &self);
    EXPECT_EQ(encode(Value(&self)), "error 103");
    EXPECT_EQ(message, "Allowed DO nesting or expression evaluation level exceeded.");
    // A value inside an array inside the object counts as a level too.
    Variant deep;
    deep.set(str("x"));
    for (int i = 0; i < 1000; ++i) {
        Variant outer;
        // Each round moves the value into a new array of one element and back into deep, adding
        // exactly one level.
        outer.dimension(stack, 1, 0)->write(stack, 1)->assign_move(deep, stack);
        deep.assign_move(outer, stack);
    }
    // A thousand pairs of brackets and the three characters of "x" make 2003.
    EXPECT_EQ(encode(Value(&deep)).size(), 2003u);
    // The level numbered 1001 is one too many. The move leaves deep empty, so releasing deeper
    // frees the whole chain.
    Variant deeper;
    deeper.dimension(stack, 1, 0)->write(stack, 1)->assign_move(deep, stack);
    EXPECT_EQ(encode(Value(&deeper)), "error 103");
    deeper.release(stack);
    // Break the cycle so that the object can go.
    Variant none;
    payload_object(self)->addproperty(stack, String("me"), &none);
    self.release(stack);
}

}  // namespace
