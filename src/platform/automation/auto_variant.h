// The automation layer's tagged value: a type code (the VT codes of
// automation, with the array flag 0x2000 and the by-reference flag 0x4000)
// and a payload, as arguments and results of dispatch calls carry them.
#pragma once

#include <cstdint>

#include "platform/automation/bstr.h"

namespace tarvokit::automation {

class Dispatch;
struct SafeArray;

enum VarType : uint16_t {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_VOID = 24,
    VT_HRESULT = 25,
    VT_PTR = 26,
    VT_SAFEARRAY = 27,
    VT_CARRAY = 28,
    VT_USERDEFINED = 29,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

constexpr int16_t variant_true = -1;
constexpr int16_t variant_false = 0;

struct AutoVariant {
    uint16_t vt;
    union {
        int8_t i1;
        uint8_t ui1;
        int16_t i2;
        uint16_t ui2;
        int32_t i4;
        uint32_t ui4;
        int64_t i8;
        uint64_t ui8;
        int32_t int_value;
        float r4;
        double r8;
        int64_t cy;     // currency: the value x 10,000
        double date;    // days since 1899-12-30, the time as the fraction
        int16_t boolean;  // variant_true or variant_false
        bstr text;      // owned
        Dispatch* dispatch;  // one counted reference
        SafeArray* array;    // owned
        void* byref;         // with VT_BYREF: the value lives elsewhere
    };
};

// An empty value (VT_EMPTY).
void variant_init(AutoVariant* v);
// Frees what the value owns (text, array, a dispatch reference; nothing of
// a by-reference value) and leaves it empty.
void variant_clear(AutoVariant* v);

}  // namespace tarvokit::automation
