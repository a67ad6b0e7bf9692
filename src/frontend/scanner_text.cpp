// The Scanner's text helpers for grammar actions: token texts into Strings
// and string constants, the runtime-macro split, and printable source text
// for messages. None of them reads the Scanner's state.
#include <unicode/uchar.h>

#include "frontend/operand.h"
#include "frontend/ptr_list.h"
#include "frontend/scanner.h"
#include "tarvokit/charset.h"
#include "tarvokit/trace.h"
#include "tarvokit/concat.h"
#include "text/hex_digit.h"

namespace tarvokit {

String Scanner::make_string(scan_string_st const& piece) {
    return String::fromBytes(piece.begin, static_cast<size_t>(piece.byte_length), piece.charset);
}

// The pieces joined by a Concat without a fixed character set: the first
// piece decides, so text from one source stays in that source's set.
String Scanner::join_text(scan_string_list_st const& text) {
    TARVOKIT_TRACE();
    Concat joined;
    for (auto const& piece : text.pieces)
        if (piece.byte_length != 0) joined.append(make_string(piece));
    return joined.to_string(false);
}

Const_String* Scanner::create_const_string(document_location_st const& location,
                                           scan_string_list_st const& text) {
    return new Const_String(location, join_text(text));
}

Const_String* Scanner::create_const_string(document_location_st const& location,
                                           scan_string_st const& piece) {
    return new Const_String(location, make_string(piece));
}

// "0h" then hexadecimal digits, two per byte; an odd count gives the first
// byte from the first digit alone.
Const_String* Scanner::create_binary_const_string(document_location_st const& location,
                                                  scan_string_st const& piece) {
    TARVOKIT_TRACE();
    char const* p = piece.begin;
    char const* end = piece.begin + piece.byte_length;
    for (int skipped = 0; skipped < 2 && p < end; ++skipped) piece.charset->next(&p, end);
    char const* digits = p;
    size_t count = piece.charset->count_chars(digits, end);

    String bytes((count + 1) / 2, Charset::binary);
    unsigned char* out = reinterpret_cast<unsigned char*>(bytes.write());
    bool high = count % 2 == 0;
    unsigned value = 0;
    while (p < end) {
        // The scanner let only hexadecimal digits through; anything else
        // counts as 0.
        int digit = hex_digit_value(piece.charset->next(&p, end));
        if (digit < 0) digit = 0;
        if (high) {
            value = static_cast<unsigned>(digit) << 4;
        } else {
            *out++ = static_cast<unsigned char>(value | static_cast<unsigned>(digit));
            value = 0;
        }
        high = !high;
    }
    return new Const_String(location, std::move(bytes));
}

// Runs of literal pieces become one "S" item (when not empty), each "&name"
// a "V" item. A line without any "V" is no runtime-macro line: 10.
int Scanner::parse_macro_endl(document_location_st const&, std::list<macro_item_st>* items,
                              ptr_list<MacroItem>** out) {
    TARVOKIT_TRACE();
    auto* list = new ptr_list<MacroItem>();
    *out = list;
    int variables = 0;
    auto it = items->begin();
    while (it != items->end()) {
        if (it->kind == 'S') {
            Concat joined;
            for (; it != items->end() && it->kind == 'S'; ++it)
                if (it->text.byte_length != 0) joined.append(make_string(it->text));
            String text = joined.to_string(false);
            if (text.size() != 0) list->push_back(new MacroItem('S', std::move(text)));
            continue;
        }
        if (it->kind == 'V') {
            list->push_back(new MacroItem('V', make_string(it->text)));
            ++variables;
        }
        ++it;
    }
    delete items;
    if (variables == 0) {
        delete list;
        *out = nullptr;
        return error_syntax;
    }
    return 0;
}

// Every code point that prints is copied; any other becomes its bytes in the
// text's own encoding, each as "<XX>". Each input byte needs at most four
// UTF-32 units, so the result is sized for that and cut afterwards.
String Scanner::canoncializeDocumentContent(String text) {
    TARVOKIT_TRACE();
    static char const hex[] = "0123456789ABCDEF";
    String result(text.size() * 16, Charset::utf32le);
    char* base = result.write();
    char32_t* w = reinterpret_cast<char32_t*>(base);
    Charset const* cs = text.get_charset();
    char const* p = text.read();
    char const* end = text.end();
    while (p < end) {
        char const* at = p;
        char32_t c = cs->next(&p, end);
        if (u_isprint(static_cast<UChar32>(c))) {
            *w++ = c;
            continue;
        }
        for (char const* b = at; b < p; ++b) {
            unsigned char byte = static_cast<unsigned char>(*b);
            *w++ = '<';
            *w++ = static_cast<char32_t>(hex[byte >> 4]);
            *w++ = static_cast<char32_t>(hex[byte & 15]);
            *w++ = '>';
        }
    }
    result.resize(static_cast<size_t>(reinterpret_cast<char*>(w) - base));
    return result;
}

}  // namespace tarvokit
