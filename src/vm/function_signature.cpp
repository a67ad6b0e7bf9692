// parse_function_signature: the signature notation read into records.
#include "vm/function_signature.h"

namespace tarvokit {
namespace {

// The type code of a letter, or -1 when the character is no letter.
int32_t letter_type(char c) {
    switch (c) {
    case '.': return SigAny;
    case 'L': return SigLogical;
    case 'I': return SigInteger;
    case 'N': return SigNumeric;
    case 'Y': return SigCurrency;
    case 'D': return SigDate;
    case 'T': return SigDateTime;
    case 'C': return SigCharacter;
    case 'O': return SigObject;
    case 'A': return SigArray;
    default: return -1;
    }
}

// Applies a mark to the parameter; false when the character is no mark.
bool apply_mark(char c, signature_param_st* p, bool* plus) {
    switch (c) {
    case '?': p->type |= SigNullable; return true;
    case '@': p->by_reference = 1; return true;
    case '$': p->by_reference = 1; p->reference_or_value = 1; return true;
    case '*': p->allow_undefined = 1; return true;
    case '+': *plus = true; return true;
    default: return false;
    }
}

}  // namespace

bool parse_function_signature(char const* text, function_signature_st* out) {
    out->required = 0;
    out->repeats = false;
    bool optional = false;
    bool plus = false;
    char const* s = text;
    while (*s) {
        if (*s == '|') {
            optional = true;
            ++s;
            continue;
        }
        int32_t type = letter_type(*s);
        if (type < 0)
            return false;
        signature_param_st p;
        p.type = type;
        for (++s; *s && *s != '|' && letter_type(*s) < 0; ++s) {
            if (!apply_mark(*s, &p, &plus))
                return false;
        }
        out->params.push_back(p);
        if (plus) {
            out->repeats = true;
            out->repeated = p;
        }
        if (!optional)
            ++out->required;
    }
    return true;
}

}  // namespace tarvokit
