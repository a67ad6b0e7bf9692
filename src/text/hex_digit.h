// The value of one hexadecimal digit, shared by the scanner's binary string
// literals and the JSON reader.
#pragma once

namespace tarvokit {

// 0-9 for the digits, 10-15 for A-F and a-f, -1 for anything else.
constexpr int hex_digit_value(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

}  // namespace tarvokit
