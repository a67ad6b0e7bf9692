// SYS(): its table of numbers and the services the rest of the runtime may
// share (the temporary directory).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tarvokit {

class VmStack;
class Variant;

using sys_service_fn = void (*)(VmStack*, uint64_t, Variant*);

// The service of a SYS() number; null when the number is not in the table.
sys_service_fn find_sys_service(int32_t number);
// Rows in the table, and how many of them raise "Feature is not available.".
size_t sys_row_count();
size_t sys_unavailable_count();

// Runs SYS(number, ...) with the stack's arguments (the number counted).
void sys_dispatch(int32_t number, VmStack* stack, uint64_t argc, Variant* result);

// The temporary directory with one trailing "/" (UTF-8): TMPDIR when set and
// not empty, else /tmp; RuntimeError 202 when it is no existing directory.
std::string systemtempdir();

}  // namespace tarvokit
