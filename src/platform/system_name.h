// The system the engine runs on, as programs and bug reports see it.
//
// The engine is built for Linux on x86-64 only, so the names are constants:
// OS() and VERSION() answer them, the _UNIX and _WINDOWS system variables
// follow them, and `tarsh --sysinfo` prints them. A program that asks which
// system it runs on takes its Linux path.
#pragma once

namespace tarvokit {

inline constexpr char system_name[] = "Linux";
inline constexpr char system_name_upper[] = "LINUX";
inline constexpr char system_architecture[] = "x86_64";
inline constexpr bool system_is_unix = true;

}  // namespace tarvokit
