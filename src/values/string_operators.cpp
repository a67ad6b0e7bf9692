// The character operands of +, - and the comparisons.
//
// + joins the right text to the left one (String::add picks a character set
// that holds both); - first removes the left's trailing blanks. Comparison
// goes through the Unicode machine collation, under SET EXACT of the
// current data session when a stack is given; ASCII bytes that differ
// decide without it.
#include <cstdint>
#include <cstring>

#include "tarvokit/charset.h"
#include "tarvokit/collation.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/variant.h"
#include "values/operators.h"
#include "values/session_settings.h"

namespace tarvokit {

namespace {

// The joined text replaces the left one only when `build` could make it;
// a character the left text's set cannot hold is a runtime error.
template <typename Build>
void join(Variant* left, Build const& build) {
    try {
        build();
    } catch (cstran_chars_lost const&) {
        throw RuntimeError(error_character_set_translation_failed,
                           String(left->string().get_charset()->get_row().name));
    }
}

// Texts in two sets that keep ASCII as it is (most code pages and UTF-8)
// hold ASCII characters as the bytes of their code points, which the
// machine collation orders: where the texts first differ at two ASCII bytes
// after ASCII bytes only, those two bytes decide under every rule. When
// `whole` (one text compared whole against the other, no SET EXACT) and one
// text ends where the other goes on, after ASCII bytes only, the shorter
// comes first. 0 when the bytes leave it open.
int ascii_order(String const& a, String const& b, bool whole) {
    if (!a.get_charset()->keeps_ascii() || !b.get_charset()->keeps_ascii()) return 0;
    size_t n = a.size() < b.size() ? a.size() : b.size();
    char const* x = a.read();
    char const* y = b.read();
    size_t k = 0;
    // Eight ASCII bytes at a time: as big-endian words, the first byte that
    // differs orders the words.
    constexpr uint64_t high_bits = 0x8080808080808080ull;
    for (; k + 8 <= n; k += 8) {
        uint64_t u, v;
        std::memcpy(&u, x + k, 8);
        std::memcpy(&v, y + k, 8);
        if ((u | v) & high_bits) break;
        if (u != v) return __builtin_bswap64(u) < __builtin_bswap64(v) ? -1 : 1;
    }
    for (; k < n; ++k) {
        auto c = static_cast<unsigned char>(x[k]);
        auto d = static_cast<unsigned char>(y[k]);
        if ((c | d) >= 0x80) return 0;
        if (c != d) return c < d ? -1 : 1;
    }
    if (!whole || a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}
}  // namespace

// The left text is extended itself (String::add changes it only on
// success), so a text held once grows in place.
void add_strings(Variant* left, Variant const* right) {
    TARVOKIT_TRACE();
    join(left, [&] { left->string().add(&right->string()); });
}

// A `holder` of the left text lets it grow past the holder's end
// (String::add_past).
void add_strings_past(Variant* left, Variant const* right, String const& holder) {
    TARVOKIT_TRACE();
    join(left, [&] { left->string().add_past(&right->string(), holder); });
}

// The result is built in one allocation from the left text's trimmed view.
void subtract_strings(Variant* left, Variant const* right) {
    TARVOKIT_TRACE();
    join(left, [&] {
        String text = left->string();
        text.rtrim();
        left->string() = String::concat(text, right->string(), Charset::utf8);
    });
}

int compare_strings(Variant const* left, Variant const* right, VmStack const* stack) {
    String const& a = left->string();
    String const& b = right->string();
    if (int r = ascii_order(a, b, stack == nullptr)) return r;
    // The same bytes in the same character set are equal under every rule.
    if (a.size() == b.size() && a.get_charset() == b.get_charset() &&
        (a.read() == b.read() || std::memcmp(a.read(), b.read(), a.size()) == 0))
        return 0;
    TARVOKIT_TRACE();
    Collation const* c = Collation::unicode_machine;
    if (stack == nullptr)
        return c->compare(a.read(), a.end(), a.get_charset(), b.read(), b.end(), b.get_charset());
    if (session_settings(stack).exact)
        return c->compare_exact_on(a.read(), a.end(), a.get_charset(), b.read(), b.end(),
                                   b.get_charset());
    return c->compare_exact_off(a.read(), a.end(), a.get_charset(), b.read(), b.end(),
                                b.get_charset());
}

}  // namespace tarvokit
