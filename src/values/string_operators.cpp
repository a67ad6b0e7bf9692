// The character operands of +, - and the comparisons.
//
// + joins the right text to the left one (String::add picks a character set
// that holds both); - first removes the left's trailing blanks. Comparison
// goes through the Unicode machine collation, under SET EXACT of the
// current data session when a stack is given.
#include "tarvokit/charset.h"
#include "tarvokit/collation.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/variant.h"
#include "values/operators.h"
#include "values/session_settings.h"

namespace tarvokit {

namespace {

// The joined text replaces the left one only when it could be built.
// Without trimming the left text is extended itself (String::add changes it
// only on success), so a text held once grows in place.
void join(Variant* left, Variant const* right, bool trim_left) {
    if (!trim_left) {
        try {
            left->string().add(&right->string());
        } catch (cstran_chars_lost const&) {
            throw RuntimeError(9011, String(left->string().get_charset()->get_row().name));
        }
        return;
    }
    String text = left->string();
    if (trim_left) text.rtrim();
    try {
        text.add(&right->string());
    } catch (cstran_chars_lost const&) {
        throw RuntimeError(9011, String(left->string().get_charset()->get_row().name));
    }
    left->string() = std::move(text);
}

}  // namespace

void add_strings(Variant* left, Variant const* right) {
    TARVOKIT_TRACE();
    join(left, right, false);
}

void subtract_strings(Variant* left, Variant const* right) {
    TARVOKIT_TRACE();
    join(left, right, true);
}

int compare_strings(Variant const* left, Variant const* right, VmStack const* stack) {
    TARVOKIT_TRACE();
    String const& a = left->string();
    String const& b = right->string();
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
