// Native 128-bit views of the wide integers.
//
// The wide-integer functions do their work on the compiler's 128-bit integer
// and convert at the edges, where the word layout (most significant first)
// crosses into payloads and tables.
#pragma once

#include "tarvokit/wide_integer.h"

namespace tarvokit::wide {

using i128 = __int128;
using u128 = unsigned __int128;

inline i128 from96(wide96 v) {
    return (static_cast<i128>(v.hi) << 64) | (static_cast<i128>(v.mid) << 32) | v.lo;
}
inline u128 from96(uwide96 v) {
    return (static_cast<u128>(v.hi) << 64) | (static_cast<u128>(v.mid) << 32) | v.lo;
}
inline u128 from128u(uwide128 v) {
    return (static_cast<u128>(v.w0) << 96) | (static_cast<u128>(v.w1) << 64) |
           (static_cast<u128>(v.w2) << 32) | v.w3;
}
inline i128 from128(wide128 v) {
    return static_cast<i128>(from128u(to_unsigned(v)));
}
inline i128 from64(wide64 v) {
    return static_cast<i128>((static_cast<int64_t>(v.hi) * (int64_t{1} << 32)) | v.lo);
}
inline u128 from64(uwide64 v) {
    return (static_cast<u128>(v.hi) << 32) | v.lo;
}

// Low bits of a native value in each layout (wrapping).
inline wide96 to96(i128 v) {
    u128 u = static_cast<u128>(v);
    return {static_cast<int32_t>(static_cast<uint32_t>(u >> 64)), static_cast<uint32_t>(u >> 32),
            static_cast<uint32_t>(u)};
}
inline uwide96 to96u(u128 u) {
    return {static_cast<uint32_t>(u >> 64), static_cast<uint32_t>(u >> 32), static_cast<uint32_t>(u)};
}
inline uwide128 to128u(u128 u) {
    return {static_cast<uint32_t>(u >> 96), static_cast<uint32_t>(u >> 64),
            static_cast<uint32_t>(u >> 32), static_cast<uint32_t>(u)};
}
inline wide128 to128(i128 v) {
    return to_signed(to128u(static_cast<u128>(v)));
}
inline wide64 to64(int64_t v) {
    uint64_t u = static_cast<uint64_t>(v);
    return {static_cast<int32_t>(static_cast<uint32_t>(u >> 32)), static_cast<uint32_t>(u)};
}
inline uwide64 to64u(uint64_t u) {
    return {static_cast<uint32_t>(u >> 32), static_cast<uint32_t>(u)};
}

inline constexpr i128 max96 = (static_cast<i128>(1) << 95) - 1;
inline constexpr i128 min96 = -max96;  // lowest value the range checks accept

// The 96-bit range check: overflow_error outside -(2^95 - 1) .. 2^95 - 1.
inline wide96 narrow96(i128 v) {
    if (v > max96) throw_positive_overflow();
    if (v < min96) throw_negative_overflow();
    return to96(v);
}

}  // namespace tarvokit::wide
