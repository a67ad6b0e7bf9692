// The bound on the work of one regular-expression search of UMATCH() and
// UREPLACE(), in ICU's steps of its match engine (roughly milliseconds).
#pragma once

#include <unicode/uregex.h>

#include <cstdint>
#include <memory>

namespace tarvokit {

// About ten seconds of matching.
inline constexpr int32_t default_regex_time_limit = 10000;

// The limit every new matcher gets; tests lower it to reach the time-out.
int32_t regex_time_limit();
void set_regex_time_limit(int32_t steps);

// A compiled pattern, closed when it goes.
struct RegexClose {
    void operator()(URegularExpression* regex) const { uregex_close(regex); }
};
using RegexPtr = std::unique_ptr<URegularExpression, RegexClose>;

// The UTF-16 pattern compiled with ICU's flags; null with `status` set when
// it does not compile. An empty pattern matches the empty text (ICU's C API
// refuses an empty pattern; the equivalent empty group stands for it).
RegexPtr compile_regex(char16_t const* pattern, int32_t length, uint32_t flags,
                       UErrorCode* status);

}  // namespace tarvokit
