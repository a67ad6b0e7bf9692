// Character-set built-ins: CHARSET(), CPCURRENT(), ACHARSET(),
// DETECTCHARSET() and CPCONVERT(), which show programs the registry of
// character sets, detect a text's set and convert between sets.
#include <cstring>
#include <string>
#include <vector>

#include "services/service_state.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "text/charset_detect.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

void set_ascii(Variant* result, std::string const& text) {
    VarSetString(result, String::fromBytes(text.data(), text.size(), Charset::ascii));
}

Charset const* current_charset(VmStack* stack) {
    Charset const* cs = stack->services->default_charset;
    return cs ? cs : Charset::utf8;
}

Variant const* argument(VmStack* stack, size_t i) {
    Variant const* v = Param(stack, i);
    return v->type == type_pointer ? v->pointer_target() : v;
}

// A character set given by name (aliases too) or by code-page number; 11
// when none answers, 107 for a value of another type.
Charset const* charset_argument(Variant const* v) {
    Charset const* cs = nullptr;
    if (v->is_string())
        cs = get_charset_by_name(VarGetString(v));
    else if (v->is_number())
        cs = get_charset_by_codepage(static_cast<int>(VarGetInt64(v)), false);
    else
        throw RuntimeError(error_operand_type_mismatch);
    if (!cs)
        throw RuntimeError(error_invalid_argument);
    return cs;
}

void const* add_name(void* ctx, char const* name) {
    static_cast<std::vector<char const*>*>(ctx)->push_back(name);
    return nullptr;
}

}  // namespace

// CHARSET(text): the registry name of the text's set, "/nocptrans" added
// for the variant that is never translated. Binary text is never
// translated by nature and has no other variant: its name stands alone.
void charset(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    Charset const* cs = VarGetString(Param(stack, 1)).get_charset();
    std::string name = cs->get_row().name;
    if (cs->is_nocptrans() && cs != Charset::binary) name += "/nocptrans";
    set_ascii(result, name);
}

// CPCURRENT(): the code-page number of the runtime's current set.
void cpcurrent(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    result->set_integer(current_charset(stack)->get_row().cpid);
}

// ACHARSET(@array): the names of every supported set, one a row, in the
// registry's order; their number.
void acharset(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    std::vector<char const*> names;
    list_supported_charset(&names, add_name);
    Array* a = VarDimArray(stack, Param(stack, 1), names.size(), 1);
    for (size_t i = 0; i < names.size(); ++i)
        VarSetString(WriteArrayItem(stack, a, i + 1, 1),
                     String::fromBytes(names[i], std::strlen(names[i]), Charset::utf8));
    result->set_integer(static_cast<int64_t>(names.size()));
}

// DETECTCHARSET(text [, @confidence]): the set the detector is sure of,
// else the runtime's current one; the detector's confidence (0-100) into
// the variable.
void _detect_charset(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    String text = VarGetString(Param(stack, 1));
    int confidence = 0;
    Charset const* cs = detect_charset(&text, DetectCharsetICU, &confidence);
    if (!cs) cs = current_charset(stack);
    if (argc >= 2 && Param(stack, 2)->type == type_pointer) {
        Variant* target = Pointer(stack, 2);
        ReleaseVar(stack, target);
        target->set_integer(confidence);
    }
    set_ascii(result, cs->get_row().name);
}

// CPCONVERT([from,] to, text): the text's bytes read in `from` (by default
// its own set) and converted into `to`, characters `to` cannot hold
// substituted.
void cpconvert(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (argc < 2 || argc > 3)
        throw RuntimeError(error_invalid_argument);
    Variant const* text = argument(stack, argc);
    if (!text->is_string())
        throw RuntimeError(error_operand_type_mismatch);
    String source = VarGetString(text);
    Charset const* from = argc == 3 ? charset_argument(argument(stack, 1)) : source.get_charset();
    Charset const* to = charset_argument(argument(stack, argc - 1));
    char const* begin = source.read();
    char const* end = begin + source.size();
    size_t size = 0;
    if (from->calculate(begin, end, to, &size, CstranSubstitute) != CstranDone)
        throw RuntimeError(error_character_set_translation_failed);
    String converted(size, to);
    char* out = size ? converted.write() : nullptr;
    if (size && from->convert(begin, end, out, out + size, to, CstranSubstitute) != CstranDone)
        throw RuntimeError(error_character_set_translation_failed);
    VarSetString(result, converted);
}

}  // namespace tarvokit
