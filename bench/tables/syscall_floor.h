// The system calls of a SHARED append row alone (syscall_floor.cpp).
#pragma once

// bench_tables floor ROWS [TAGS]: makes ROWS rows' calls in the current
// directory and prints "rows ROWS" and "cpu SECONDS"; 0, or 1 on a
// failed call.
int run_syscall_floor(int argc, char** argv);
