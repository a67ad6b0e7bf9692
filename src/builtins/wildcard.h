// File-name skeletons: "*" stands for any run of characters, "?" for one,
// everything else for itself. ADIR() lists the names that match a skeleton
// whole.
#pragma once

#include <string>
#include <string_view>

namespace tarvokit {

// Code points of UTF-8 text, case-folded when `fold` (a byte that starts no
// valid sequence stands for itself, outside the code-point range).
std::u32string skeleton_text(std::string_view utf8, bool fold);

// Whether the whole name matches the pattern. One backtrack point (the last
// "*" seen) suffices, so the time is bounded by the product of the lengths,
// never exponential.
bool wildcard_match(std::u32string_view pattern, std::u32string_view name);

}  // namespace tarvokit
