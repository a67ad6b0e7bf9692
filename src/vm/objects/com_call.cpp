// One dispatch invoke for a member operation, and the conversions of its
// arguments and results between values and the automation layer's tagged
// values.
#include <cstring>
#include <limits>
#include <string>

#include "vm/objects/com_object.h"
#include "vm/objects/member_stack.h"
#include "platform/automation/auto_date.h"
#include "platform/automation/safe_array.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/wide_integer.h"
#include "values/date.h"

namespace tarvokit {

using namespace automation;

namespace {
// Passed as `declared` when a parameter gives no type to convert to. com_marshal_value then goes
// by the value alone: an integer becomes VT_INT, a numeric VT_R8, money VT_CY, a date or datetime
// VT_DATE and a string VT_BSTR.
constexpr uint16_t no_declared_type = 13;
// Limit, in UTF-16 units and not bytes, on the whole message that raise_invoke_failure builds,
// prefix and code included.
constexpr size_t max_message_units = 1023;

// One argument passed by reference: the converted value, and the variable
// it goes back into after the call.
struct ref_arg_st {
    // The pointer handed to the server leads into this field, so the struct must neither move nor
    // be cleared before the invoke returns.
    AutoVariant value;
    // Null when nothing goes back, as for a VT_VARIANT parameter; the write-back loop in com_call
    // skips such entries.
    Variant* target;
};

// Stores v only when T can hold it; otherwise the field keeps its old content. The fields it is
// used for are narrower than int64_t, so both comparisons are signed: 40000 fits VT_UI2 but not
// VT_I2, whose top is 32767, and -1 is refused for VT_UI2.
template <typename T>
void put_ranged(int64_t v, T* field) {
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
        throw RuntimeError(error_numeric_overflow);
    *field = static_cast<T>(v);
}

// The tag is set after the number is stored, so a range error leaves `out` with the tag it came
// with and a later variant_clear never meets a half-filled value. Types outside the switch, such
// as VT_BSTR or VT_DATE, are refused rather than converted.
void marshal_integer(int64_t v, AutoVariant* out, uint16_t declared) {
    switch (declared) {
    case VT_I2: put_ranged(v, &out->i2); break;
    case VT_I4: put_ranged(v, &out->i4); break;
    case VT_I1: put_ranged(v, &out->i1); break;
    case VT_UI1: put_ranged(v, &out->ui1); break;
    case VT_UI2: put_ranged(v, &out->ui2); break;
    case VT_UI4: put_ranged(v, &out->ui4); break;
    case no_declared_type:
    case VT_INT:
        // Sets its own tag and returns, because `declared` may be no_declared_type here and must
        // not end up in vt.
        put_ranged(v, &out->int_value);
        out->vt = VT_INT;
        return;
    case VT_R4: out->r4 = static_cast<float>(v); break;
    case VT_R8: out->r8 = static_cast<double>(v); break;
    case VT_I8:
    case VT_UI8: out->i8 = v; break;
    default: throw RuntimeError(error_feature_not_available);
    }
    out->vt = declared;
}

// Joins the three parts of a money value into one 64-bit integer. The value fits only if hi is the
// plain sign extension of the lower 64 bits: hi 0, mid 1, lo 0 gives 4294967296, while hi 0 with
// mid 0x80000000 would turn negative and raises a positive overflow instead. The sign of hi picks
// which overflow is raised.
int64_t money_value(money_type_st const& m) {
    uint64_t low = (uint64_t{m.mid} << 32) | m.lo;
    int64_t v = static_cast<int64_t>(low);
    if (m.hi != (v < 0 ? -1 : 0)) {
        if (m.hi < 0) throw_negative_overflow();
        throw_positive_overflow();
    }
    return v;
}

void marshal_date(int y, int m, int d, int h, int mi, int s, AutoVariant* out) {
    if (!date_from_parts({y, m, d, h, mi, s}, &out->date)) throw RuntimeError(error_feature_not_available);
    out->vt = VT_DATE;
}

void marshal_bytes(String const& text, AutoVariant* out) {
    // The array's count is 32 bits wide, so a longer string has to be refused before the cast
    // below would shorten it.
    if (text.size() > 0xFFFFFFFFu) throw RuntimeError(error_invalid_argument);
    SafeArray* a = safe_array_create(VT_UI1, 0, static_cast<uint32_t>(text.size()));
    if (a == nullptr) throw std::bad_alloc();
    // An empty string still yields an array, of zero elements; only the copy is skipped.
    if (text.size() != 0) std::memcpy(a->data, text.read(), text.size());
    // From here `out` owns the array, and variant_clear on it is what frees the array.
    out->vt = VT_ARRAY | VT_UI1;
    out->array = a;
}

// Raises the error of a failed invoke: a server exception with its code and
// description, anything else 11.
[[noreturn]] void raise_invoke_failure(int32_t hr, ExceptionInfo& info) {
    if (hr != DISP_E_EXCEPTION) {
        // The description belongs to this function on both paths, so it is freed before either
        // throw; callers must not touch it afterwards.
        free_string(info.description);
        throw RuntimeError(error_invalid_argument);
    }
    std::u16string units = u"OLE IDispatch error code " +
                           String(std::to_string(info.code).c_str()).u16str() + u" ";
    // A server may fail without a description; the message then ends after the code and a space.
    if (info.description != nullptr) units.append(info.description, string_length(info.description));
    free_string(info.description);
    // Cut in units before the conversion to bytes, so at most 2046 bytes go into the message and
    // no unit is split.
    if (units.size() > max_message_units) units.resize(max_message_units);
    throw RuntimeError(error_ole_idispatch_exception,
                       String::fromBytes(reinterpret_cast<char const*>(units.data()), units.size() * 2,
                                         Charset::utf16le));
}

// Accepts the codes 2 to 9 (VT_I2 to VT_DISPATCH), 11 (VT_BOOL) and 16 to 21 (VT_I1 to VT_UI8).
// VT_EMPTY, VT_NULL, VT_INT and arrays are refused.
bool passable_by_reference(uint16_t vt) {
    return (vt >= VT_I2 && vt <= VT_DISPATCH) || vt == VT_BOOL || (vt >= VT_I1 && vt <= VT_UI8);
}

// The address of the payload of a tagged value (what a by-reference
// argument points at).
void* payload(AutoVariant* v) { return &v->ui8; }

// Converts one argument for position `param` of the declaration. By-value types go straight into
// `out`; for VT_VARIANT and VT_PTR the converted value lives in `ref` and `out` only points at it,
// so both must outlive the invoke. `param` is the declared position, which differs from the slot
// in the argument array because that array runs backwards.
void pass_arg(com_interface_member_st const* m, size_t param, Variant* argument, AutoVariant* out,
              ref_arg_st* ref) {
    TypeDesc const& elem = m->function->params[param];
    com_param_st const& p = m->params[param];
    switch (elem.vt) {
    case VT_VARIANT:
        // The target stays null, so what the server stores into this variant is dropped after the
        // call.
        com_marshal_value(argument, &ref->value, p.declared ? p.vt : no_declared_type, 0);
        out->vt = VT_BYREF | VT_VARIANT;
        out->byref = &ref->value;
        return;
    case VT_USERDEFINED:
        // The referenced type was resolved once by describe_param, when the interface class was
        // built; an alias converts to the type it names and an enum to VT_INT.
        if (p.kind == TKIND_ALIAS) return com_marshal_value(argument, out, p.vt, 0);
        if (p.kind == TKIND_ENUM) return com_marshal_value(argument, out, VT_INT, 0);
        throw RuntimeError(error_feature_not_available);
    case VT_PTR: {
        // An argument that is no pointer serves as its own target, so the server's answer then
        // lands in the argument and not in a variable of the caller.
        Variant* target = argument->type == type_pointer ? argument->pointer_target() : argument;
        ref->target = target;
        com_marshal_value(target, &ref->value, p.vt, 0);
        // Checks the type the conversion really produced. A null value gives VT_NULL and an object
        // without a dispatch leaves VT_EMPTY, so both end here.
        if (!passable_by_reference(ref->value.vt)) throw RuntimeError(error_feature_not_available);
        // The tag follows the converted value and not p.vt, because true and false become VT_BOOL
        // whatever was declared.
        out->vt = static_cast<uint16_t>(VT_BYREF | ref->value.vt);
        out->byref = payload(&ref->value);
        return;
    }
    case VT_SAFEARRAY:
        return com_marshal_value(argument, out, VT_SAFEARRAY, elem.element != nullptr ? elem.element->vt : 0);
    default: return com_marshal_value(argument, out, elem.vt, 0);
    }
}

// The arguments of one call; clears what was converted when the call ends
// (also on an error half way).
struct CallArguments {
    // Slot i of args and slot i of refs belong to the same argument, and args may point into refs.
    AutoVariant args[com_max_params];
    ref_arg_st refs[com_max_params];
    // Every slot is initialized, used or not, since clear() walks all of them and a null target is
    // what marks an argument without write-back.
    CallArguments() {
        for (size_t i = 0; i < com_max_params; ++i) {
            variant_init(&args[i]);
            variant_init(&refs[i].value);
            refs[i].target = nullptr;
        }
    }
    ~CallArguments() { clear(); }
    // com_call clears many of these slots itself before the destructor runs, so this relies on
    // variant_clear leaving a value that can be cleared again.
    void clear() {
        for (size_t i = 0; i < com_max_params; ++i) {
            variant_clear(&args[i]);
            variant_clear(&refs[i].value);
        }
    }
};

}  // namespace

// Converts one value for the server. `out` must come in initialized, because the object case can
// leave it as it is. Booleans and null ignore `declared`; the other types either match it or raise
// an error, apart from integers, which marshal_integer fits to the declared number type. `element`
// matters only for VT_SAFEARRAY.
void com_marshal_value(Variant const* value, AutoVariant* out, uint16_t declared, uint16_t element) {
    // Callers may pass a pointer argument directly; the value it leads to is what gets converted.
    if (value->type == type_pointer) value = value->pointer_target();
    switch (value->type) {
    case type_false:
    case type_true:
        out->vt = VT_BOOL;
        out->boolean = value->type == type_true ? variant_true : variant_false;
        return;
    case type_null: out->vt = VT_NULL; return;
    case type_integer: return marshal_integer(value->i.value, out, declared);
    case type_numeric:
        if (declared == VT_R4) {
            out->vt = VT_R4;
            out->r4 = static_cast<float>(value->n.value);
            return;
        }
        if (declared != VT_R8 && declared != no_declared_type) throw RuntimeError(error_feature_not_available);
        out->vt = VT_R8;
        out->r8 = value->n.value;
        return;
    case type_money:
        if (declared != VT_CY && declared != no_declared_type) throw RuntimeError(error_feature_not_available);
        out->cy = money_value(value->y);
        out->vt = VT_CY;
        return;
    case type_date: {
        if (declared != VT_DATE && declared != no_declared_type) throw RuntimeError(error_feature_not_available);
        int y, m, d;
        unserial_julian_date(value->d, &y, &m, &d);
        // A plain date is sent as midnight of that day.
        return marshal_date(y, m, d, 0, 0, 0, out);
    }
    case type_datetime: {
        if (declared != VT_DATE && declared != no_declared_type) throw RuntimeError(error_feature_not_available);
        int y, m, d, h, mi, s, ms;
        // Milliseconds are read but not passed on, so a datetime reaches the server in whole
        // seconds.
        unserial_julian_date(value->t, &y, &m, &d, &h, &mi, &s, &ms);
        return marshal_date(y, m, d, h, mi, s, out);
    }
    case type_string: {
        String const& text = value->string();
        // A string counts as raw bytes only for an array of VT_UI1, and its bytes then go over
        // without any charset conversion.
        if (declared == VT_SAFEARRAY && element == VT_UI1) return marshal_bytes(text, out);
        if (declared != VT_BSTR && declared != no_declared_type) throw RuntimeError(error_feature_not_available);
        unsigned short* s = nullptr;
        // The new text passes to `out`, which frees it when cleared.
        if (text.to_bstr(&s) != 0) throw std::bad_alloc();
        out->vt = VT_BSTR;
        out->text = reinterpret_cast<bstr>(s);
        return;
    }
    case type_object: {
        Dispatch* d = nullptr;
        // get_dispatch hands back a reference of its own, which `out` then owns and variant_clear
        // gives up.
        if (declared == VT_DISPATCH && static_cast<Object*>(*value)->get_dispatch(&d)) {
            out->vt = VT_DISPATCH;
            out->dispatch = d;
        }
        return;  // any other object leaves the value empty
    }
    default: throw RuntimeError(error_feature_not_available);
    }
}

// Turns a server's value into a language value. It leaves `v` untouched, so the caller still has
// to clear it, also when this throws.
void com_unmarshal_value(VmStack* stack, AutoVariant* v, Variant* out) {
    switch (v->vt) {
    case VT_EMPTY: out->set_null(); return;
    case VT_I2: out->set_integer(int64_t{v->i2}); return;
    case VT_I4: out->set_integer(int64_t{v->i4}); return;
    case VT_INT: out->set_integer(int64_t{v->int_value}); return;
    case VT_I1: out->set_integer(int64_t{v->i1}); return;
    case VT_UI1: out->set_integer(int64_t{v->ui1}); return;
    case VT_UI2: out->set_integer(int64_t{v->ui2}); return;
    case VT_UI4: out->set_integer(int64_t{v->ui4}); return;
    case VT_I8:
    case VT_UI8: out->set_integer(v->i8); return;
    case VT_R4: out->set(numeric_type_st{static_cast<double>(v->r4), decimals_unspecified}); return;
    case VT_R8: out->set(numeric_type_st{v->r8, decimals_unspecified}); return;
    case VT_CY: {
        // The reverse of money_value: the upper and lower 32 bits become mid and lo, and hi
        // repeats the sign. For -1 that gives hi -1 and both other parts 0xFFFFFFFF.
        money_type_st m{v->cy < 0 ? -1 : 0, static_cast<uint32_t>(static_cast<uint64_t>(v->cy) >> 32),
                        static_cast<uint32_t>(v->cy)};
        out->set(m);
        return;
    }
    case VT_DATE: {
        CalendarParts p;
        datetime_st t;
        if (!date_to_parts(v->date, &p) ||
            serial_julian_date(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day),
                               static_cast<unsigned>(p.hour), static_cast<unsigned>(p.minute),
                               static_cast<unsigned>(p.second), &t) != 0)
            throw RuntimeError(error_invalid_argument);
        // The result is always a datetime, even where the server meant a day without a time.
        out->set(t);
        return;
    }
    case VT_BSTR:
        // string_length counts UTF-16 units, hence the factor two for the byte length.
        out->set(String::fromBytes(reinterpret_cast<char const*>(v->text), size_t{string_length(v->text)} * 2,
                                   Charset::utf16le));
        return;
    case VT_DISPATCH: {
        if (v->dispatch == nullptr) return out->set_null();
        COM_Interface* iface = nullptr;
        if (int rc = COM_Interface::marshal_com_interface(stack, v->dispatch, &iface)) throw RuntimeError(rc);
        // COM_Object takes over one reference, while the one in `v` is released when the caller
        // clears it, so a second is needed. It is added after marshal_com_interface, whose errors
        // would otherwise leave it behind.
        v->dispatch->add_ref();
        out->set_new_object(new COM_Object(iface, v->dispatch));
        return;
    }
    case VT_BOOL: out->set_bool(v->boolean == variant_true); return;
    case VT_ARRAY | VT_UI1: {
        SafeArray const* a = v->array;
        // A missing array counts as one without elements and gives an empty string.
        size_t n = a != nullptr ? a->count : 0;
        out->set(String::fromBytes(n != 0 ? static_cast<char const*>(a->data) : "", n, Charset::binary));
        return;
    }
    case VT_ARRAY | VT_VARIANT: {
        SafeArray const* a = v->array;
        size_t n = a != nullptr ? a->count : 0;
        std::string bytes(n, '\0');
        for (size_t i = 0; i < n; ++i) {
            AutoVariant const& e = static_cast<AutoVariant const*>(a->data)[i];
            if (e.vt != VT_I1 && e.vt != VT_UI1) throw RuntimeError(error_feature_not_available);
            // VT_I1 and VT_UI1 share the same byte of the payload, so ui1 reads both: a signed -1
            // comes out as byte 0xFF.
            bytes[i] = static_cast<char>(e.ui1);
        }
        out->set(String::fromBytes(bytes.data(), n, Charset::binary));
        return;
    }
    default: throw RuntimeError(error_feature_not_available);
    }
}

// Runs in a fixed order: look up the member, convert the arguments, invoke, write by-reference
// values back, then raise the server's error or convert its answer. The member map and `flags`
// must name the same invoke kind. For a put, argc counts the assigned value too.
void com_call(VmStack* stack, uint32_t symbol, Object* object, size_t argc, Variant* result,
              com_member_map const& members, uint16_t flags) {
    TARVOKIT_TRACE();
    if (argc > 0xFFFFFFFFu) throw RuntimeError(error_invalid_argument);
    auto it = members.find(symbol);
    if (it == members.end()) throw RuntimeError(error_property_not_found);
    com_interface_member_st const* m = it->second;
    size_t declared = m->function->param_count < 0 ? 0 : static_cast<size_t>(m->function->param_count);
    // CallArguments and the member's params have com_max_params entries each; this check, together
    // with the next, keeps argc within them.
    if (declared > com_max_params) throw RuntimeError(error_stack_overflow);
    // Fewer arguments than declared are let through, and the server then sees just argc of them.
    if (argc > declared) throw RuntimeError(error_must_specify_additional_parameters);

    CallArguments call;
    int32_t named = DISPID_PROPERTYPUT;
    // The server expects the arguments last to first, which is why the loops below fill the slots
    // from the end.
    DispParams params{call.args, nullptr, static_cast<uint32_t>(argc), 0};
    bool put = flags == DISPATCH_PROPERTYPUT;
    if (put && argc > 0) {
        // The value as the named argument, then the subscripts last to first.
        for (size_t k = 2; k <= argc; ++k)
            pass_arg(m, k - 2, member_argument(stack, argc, k), &call.args[argc - k + 1],
                     &call.refs[argc - k + 1]);
        // The value is argument 1 on the stack but the last declared parameter. With two
        // subscripts argc is 3: arguments 2 and 3 use parameters 0 and 1 and slots 2 and 1, and
        // the value uses parameter 2 and slot 0.
        pass_arg(m, argc - 1, member_argument(stack, argc, 1), &call.args[0], &call.refs[0]);
        params.named_ids = &named;
        params.named_count = 1;
    } else {
        for (size_t k = 1; k <= argc; ++k)
            pass_arg(m, k - 1, member_argument(stack, argc, k), &call.args[argc - k], &call.refs[argc - k]);
    }

    auto* com = static_cast<COM_Object*>(object);
    AutoVariant answer;
    variant_init(&answer);
    ExceptionInfo exception{0, nullptr};
    uint32_t arg_error = 0;
    int32_t hr = com->dispatch->invoke(m->function->memid, flags, &params, put ? nullptr : &answer,
                                       &exception, &arg_error);
    // The refs are left alone here, since their values are still to be read back.
    for (size_t i = 0; i < com_max_params; ++i) variant_clear(&call.args[i]);
    // Runs before hr is looked at, so variables get their values back even when the server reports
    // failure. Slots are reversed, so if one variable is passed twice, the value of its first
    // position is stored last and stays.
    for (size_t i = 0; i < argc; ++i) {
        ref_arg_st& ref = call.refs[i];
        if (ref.target == nullptr) continue;
        // The old content has to go first, because the unmarshal call overwrites the variable.
        ref.target->release(stack);
        try {
            com_unmarshal_value(stack, &ref.value, ref.target);
        } catch (...) {
            // `answer` and the description have no guard, so each way out of this function has to
            // free them; `call` cleans up after itself.
            variant_clear(&answer);
            free_string(exception.description);
            throw;
        }
        variant_clear(&ref.value);
    }
    if (hr != S_OK) {
        variant_clear(&answer);
        raise_invoke_failure(hr, exception);
    }
    // Freed on success too, in case the server filled it in without failing.
    free_string(exception.description);
    // A put passed no place for an answer, and `result` is null here.
    if (put) return;
    try {
        com_unmarshal_value(stack, &answer, result);
    } catch (...) {
        variant_clear(&answer);
        throw;
    }
    variant_clear(&answer);
}

}  // namespace tarvokit
