// Parsed argument and result signatures of native functions and statements.
//
// The notation is described in tarvokit/plugin.h. Parsing happens once, when
// a library is registered; calls read the parsed records.
#pragma once

#include <cstdint>
#include <vector>

namespace tarvokit {

// Type codes of signature letters (those of compiler_type_info_st).
enum SignatureType : int32_t {
    SigAny = 0,
    SigLogical = 1,
    SigInteger = 5,
    SigNumeric = 6,
    SigCurrency = 7,
    SigDate = 8,
    SigDateTime = 9,
    SigCharacter = 10,
    SigObject = 11,
    SigArray = 13,
    SigNullable = 0x10,  // "?": .NULL. is accepted
};

struct signature_param_st {
    int32_t type = SigAny;           // type code, plus SigNullable
    uint8_t by_reference = 0;        // "@" or "$"
    uint8_t reference_or_value = 0;  // "$"
    uint8_t allow_undefined = 0;     // "*"
};

struct function_signature_st {
    std::vector<signature_param_st> params;
    uint64_t required = 0;  // parameters before the "|"
    bool repeats = false;   // a "+" was read
    signature_param_st repeated;
};

// Appends the parameters of `text` to out->params and sets required and
// repeats. False, with out unusable, when the text holds a character
// outside the notation or a mark before any letter.
bool parse_function_signature(char const* text, function_signature_st* out);

}  // namespace tarvokit
