// The bound on the work of one regular-expression search of UMATCH() and
// UREPLACE(), in ICU's steps of its match engine (roughly milliseconds).
#pragma once

#include <cstdint>

namespace tarvokit {

// About ten seconds of matching.
inline constexpr int32_t default_regex_time_limit = 10000;

// The limit every new matcher gets; tests lower it to reach the time-out.
int32_t regex_time_limit();
void set_regex_time_limit(int32_t steps);

}  // namespace tarvokit
