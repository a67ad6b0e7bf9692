// The Scanner's text helpers: strings and string constants from token texts,
// binary constants, the runtime-macro split and printable source text.
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>

#include "frontend/operand.h"
#include "frontend/ptr_list.h"
#include "frontend/scanner.h"
#include "tarvokit/charset.h"

namespace {

using namespace tarvokit;

// Makes a string piece over text, UTF-8 unless another character set is given. The length comes
// from size(), not from a terminator, so zero bytes inside wide text count.
scan_string_st piece(std::string const& text, Charset const* cs = Charset::utf8) {
    // The pieces borrow their bytes; keep them alive for the test's duration.
    static std::list<std::string> kept;
    // Growing a list leaves its elements where they are, so the pointers returned for earlier
    // pieces stay valid. A vector could move them and leave those pointers dangling.
    kept.push_back(text);
    auto const& k = kept.back();
    return {k.data(), k.data() + k.size(), cs, static_cast<int64_t>(k.size())};
}

std::string bytes_of(String const& s) { return std::string(s.read(), s.size()); }

// The cast is meaningful only for UTF-32LE bytes on a little-endian host, so the character set is
// checked first. Eight bytes give two characters.
std::u32string utf32_of(String const& s) {
    EXPECT_EQ(s.get_charset(), Charset::utf32le);
    return std::u32string(reinterpret_cast<char32_t const*>(s.read()), s.size() / 4);
}

// The token pointers are null and the start token is zeroed, because these tests hand text
// straight to the helpers instead of having tokens scanned.
Scanner make_scanner() {
    token_st start{};
    token_st* none = nullptr;
    return Scanner(none, none, start);
}

TEST(ScannerText, StringsFromPiecesAndLists) {
    Scanner scanner = make_scanner();
    String s = scanner.make_string(piece("abc"));
    EXPECT_EQ(bytes_of(s), "abc");
    EXPECT_EQ(s.get_charset(), Charset::utf8);

    // Empty pieces are skipped; the result stays in the pieces' character set.
    scan_string_list_st list{{piece("x"), piece(""), piece(" = "), piece("'a'")}};
    String joined = scanner.join_text(list);
    EXPECT_EQ(bytes_of(joined), "x = 'a'");
    EXPECT_EQ(joined.get_charset(), Charset::utf8);

    // The first piece decides the character set; others are converted.
    std::string wide = std::string("a\0\0\0", 4);
    // The four bytes of wide are one UTF-32LE "a". The UTF-8 "b" has to grow from one byte to
    // four, so the joined text is eight bytes long.
    scan_string_list_st mixed{{piece(wide, Charset::utf32le), piece("b")}};
    EXPECT_EQ(utf32_of(scanner.join_text(mixed)), U"ab");

    std::unique_ptr<Const_String> from_list(scanner.create_const_string({}, list));
    EXPECT_EQ(bytes_of(from_list->value), "x = 'a'");
    document_location_st at{};
    at.start.line = 7;
    std::unique_ptr<Const_String> from_piece(scanner.create_const_string(at, piece("hi")));
    EXPECT_EQ(bytes_of(from_piece->value), "hi");
    EXPECT_EQ(from_piece->location.start.line, 7);
}

// The two-character prefix is dropped and the digits are paired from the right, so an odd count
// gets a leading zero: 0hABC gives 0A BC, not AB 0C. A bare prefix gives an empty string.
TEST(ScannerText, BinaryConstants) {
    Scanner scanner = make_scanner();
    struct Case {
        char const* literal;
        // A std::string with an explicit length can hold the single zero byte expected for 0h0; a
        // C string would end before it.
        std::string bytes;
    } cases[] = {
        {"0h", std::string()},
        {"0h0", std::string("\x00", 1)},
        {"0hF", "\x0F"},
        {"0h1F", "\x1F"},
        {"0hABC", "\x0A\xBC"},
        {"0Hdead01", "\xDE\xAD\x01"},
    };
    for (auto const& c : cases) {
        std::unique_ptr<Const_String> k(scanner.create_binary_const_string({}, piece(c.literal)));
        EXPECT_EQ(bytes_of(k->value), c.bytes) << c.literal;
        EXPECT_EQ(k->value.get_charset(), Charset::binary) << c.literal;
    }
}

std::string describe(ptr_list<MacroItem> const* items) {
    std::string out;
    for (MacroItem* item : *items) out += std::string(1, item->kind) + "[" + bytes_of(item->text) + "]";
    return out;
}

// Neighbouring S texts merge into one item and empty ones vanish, while V items stay separate even
// when adjacent. Without a V item the call returns 10 and gives no list.
TEST(ScannerText, RuntimeMacroSplit) {
    Scanner scanner = make_scanner();
    struct Case {
        std::list<macro_item_st> items;
        int result;
        char const* expected;
    } cases[] = {
        {{{'S', piece("x")}, {'S', piece(" ")}, {'V', piece("name")}, {'S', piece(".y")}},
         0, "S[x ]V[name]S[.y]"},
        {{{'V', piece("a")}, {'V', piece("b")}}, 0, "V[a]V[b]"},
        {{{'S', piece("")}, {'V', piece("a")}, {'S', piece("")}}, 0, "V[a]"},
        {{{'S', piece("x")}, {'S', piece("y")}}, 10, nullptr},
        {{}, 10, nullptr},
    };
    for (auto& c : cases) {
        auto* items = new std::list<macro_item_st>(c.items);  // consumed by the call
        // Starting from a non-null value shows that a failing call sets the pointer to null
        // itself.
        ptr_list<MacroItem>* out = reinterpret_cast<ptr_list<MacroItem>*>(1);
        EXPECT_EQ(scanner.parse_macro_endl({}, items, &out), c.result);
        if (c.expected) {
            ASSERT_NE(out, nullptr);
            EXPECT_EQ(describe(out), c.expected);
            delete out;
        } else {
            EXPECT_EQ(out, nullptr);
        }
    }
}

// Control characters become their bytes in hex, one bracket per byte of the source character set:
// a tab is <09> in UTF-8 but <09><00> in UTF-16LE, and U+0085 is <C2><85>. Blanks and printable
// letters pass through.
TEST(ScannerText, PrintableDocumentContent) {
    struct Case {
        std::string text;
        Charset const* cs;
        std::u32string expected;
    } cases[] = {
        {"a\tb", Charset::utf8, U"a<09>b"},
        {"  x", Charset::utf8, U"  x"},
        {"x\r\n", Charset::utf8, U"x<0D><0A>"},
        {"\xC2\x85", Charset::utf8, U"<C2><85>"},
        {"\xC3\xA9", Charset::utf8, U"\u00E9"},
        {std::string("a\0\t\0", 4), Charset::utf16le, U"a<09><00>"},
        {"", Charset::utf8, U""},
    };
    for (auto const& c : cases) {
        String in = String::fromBytes(c.text.data(), c.text.size(), c.cs);
        EXPECT_EQ(utf32_of(Scanner::canoncializeDocumentContent(in)), c.expected);
    }
}

}  // namespace
