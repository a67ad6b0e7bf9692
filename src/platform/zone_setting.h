// The TZ setting the process's local time follows, read from the
// environment only when the environment has changed where TZ lives.
#pragma once

#include <cstdint>

namespace tarvokit {

// A number, per thread, that changes whenever the value of TZ (or its
// absence) differs from the last call's. Memos of local times keep it and
// hold while it is the same.
uint64_t zone_setting_generation();

}  // namespace tarvokit
