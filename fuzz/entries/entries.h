// The fuzzing entry points: each takes one input of arbitrary bytes and
// drives a layer of the engine with it. The libFuzzer targets (fuzz_*.cpp)
// and the replay test of the ordinary build (replay_test.cpp) call the same
// functions, so that every input kept under fuzz/regressions/<harness>/ is
// checked on every test run.
//
// An entry returns normally for any input; a fault shows as a crash, a
// sanitizer report, or an abort from a consistency check (fuzz_check).
#pragma once

#include <cstddef>
#include <cstdint>

namespace tarvokit::fuzz {

// Module text through tokenize, the preprocessor (with #include served from
// memory) and the parser of every logical line.
void frontend(uint8_t const* data, size_t size);

// Text in one character set converted, stepped, searched, trimmed, cased
// and joined, with another character set chosen by the first bytes.
void charsets(uint8_t const* data, size_t size);

// Number, currency, date and datetime text read into values and written
// back as text.
void value_text(uint8_t const* data, size_t size);

// JSON text (in a character set chosen by the first byte) decoded, and a
// decoded value encoded and decoded again.
void json(uint8_t const* data, size_t size);

// A table set (.dbf, .fpt, .cdx) opened through the cursor layer, walked in
// file and tag order, sought, changed and given a new tag. The input is a
// flags byte, then the three files joined by table_set_marker.
void tables(uint8_t const* data, size_t size);
inline constexpr char table_set_marker[] = "\x1e" "FILE" "\x1e";

// The harnesses by name, as their regression folders are named.
struct Entry {
    char const* name;
    void (*run)(uint8_t const* data, size_t size);
};
inline constexpr Entry entries[] = {
    {"frontend", frontend},
    {"charsets", charsets},
    {"value_text", value_text},
    {"json", json},
    {"tables", tables},
};

// Aborts with a message when an invariant of the layer under test fails.
void fuzz_check(bool ok, char const* what);

}  // namespace tarvokit::fuzz
