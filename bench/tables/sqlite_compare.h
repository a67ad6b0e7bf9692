// The tables benchmark set against SQLite: the engine's work through the
// exported table functions (one cursor call each) beside the same work done
// by python3's sqlite3 module on an equivalent table.
#pragma once

#include <cstdint>
#include <string>

// Runs both sides on `records` records and prints every figure, the ratios
// to SQLite and the core count. Returns 0, or 1 when a side went wrong
// (a missing python3 is reported and is not a failure).
int compare_with_sqlite(uint64_t records);

// The machine's load averages over 1, 5 and 15 minutes, from /proc/loadavg.
std::string load_average();
