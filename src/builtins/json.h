// JSON encoding and decoding of language values: the working functions
// behind Json.Encode() and Json.Decode(), shared with the fuzz target and
// the benchmark.
#pragma once

#include <string>

#include "tarvokit/string.h"
#include "tarvokit/variant.h"

namespace tarvokit {

// Arrays and objects nest at most this deep in either direction.
inline constexpr int json_max_depth = 1000;

// The JSON text of a value, always valid UTF-8. A value nested deeper than
// json_max_depth, or an object met again inside itself, raises 103.
String json_encode(VmStack* stack, Variant const* value);

// Decodes the first JSON value of the text into *out (which must hold no
// resource); false, with *out left .F., when the text holds none. A NUL
// byte ends the text. A bad escape in a string raises 1001.
bool json_decode(VmStack* stack, String const& text, Variant* out);

// The first byte of [p, end) that starts no valid UTF-8 sequence, or end.
char const* json_first_invalid_utf8(char const* p, char const* end);

// The text's bytes as UTF-8, each invalid sequence replaced by U+FFFD
// (shared by both directions).
void json_append_valid_utf8(char const* p, char const* end, std::string* out);

}  // namespace tarvokit
