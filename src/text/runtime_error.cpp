// RuntimeError and RuntimeQuit, message formatting from the error table,
// and the exported functions that translate error numbers.
//
// The error carries its texts as Strings, so it lives with String in the
// text layer; every layer above throws it. The functions that read the last
// error of a stack belong to the virtual machine (vm/last_error.cpp).
#include "tarvokit/runtime_error.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "tarvokit/charset.h"
#include "tarvokit/trace.h"

namespace tarvokit {

namespace {

constexpr size_t message_buffer_size = 4096;

String utf8_text(char const* text) { return String::fromBytes(text, Charset::utf8); }
String empty_utf8() { return String(0, Charset::utf8); }

// Copies as much of the text as fits with its terminator; a buffer of size
// 0 has no room even for the terminator and receives nothing, and may be
// null. A null buffer of another size is refused with 11.
int write_text(String const& text, char* buffer, size_t size) {
    if (size == 0) return 0;
    if (buffer == nullptr) return error_invalid_argument;
    size_t n = std::min(size - 1, text.size());
    std::memcpy(buffer, text.read(), n);
    buffer[n] = '\0';
    return 0;
}

}  // namespace

// ---- exception types ----

RuntimeInterrupt::~RuntimeInterrupt() = default;

RuntimeError::RuntimeError()
    : RuntimeInterrupt(InterruptError), number(0), reported(false) {}

RuntimeError::RuntimeError(int number_)
    : RuntimeInterrupt(InterruptError),
      number(number_),
      message(get_error_message(number_)),
      reported(false) {}

RuntimeError::RuntimeError(int number_, String parameter_)
    : RuntimeInterrupt(InterruptError),
      number(number_),
      message(format_error_message(number_, parameter_)),
      parameter(std::move(parameter_)),
      reported(false) {}

RuntimeError::~RuntimeError() = default;

RuntimeQuit::RuntimeQuit(int exit_code_) noexcept
    : RuntimeInterrupt(InterruptQuit), exit_code(exit_code_) {}

RuntimeQuit::~RuntimeQuit() = default;

// ---- messages from the error table ----

String get_error_message(int number) {
    TARVOKIT_TRACE();
    error_st const* row = nullptr;
    if (find_error_entry(number, &row) != 0) return empty_utf8();
    return utf8_text(row->message);
}

// The parameter is only ever an argument of the format, so a "%" in it is
// copied as it stands.
String format_error_message(int number, String parameter) {
    TARVOKIT_TRACE();
    error_st const* row = nullptr;
    if (find_error_entry(number, &row) != 0) return empty_utf8();
    if (row->format == nullptr) return utf8_text(row->message);
    std::string text = parameter.u8str();  // unconvertible characters substituted
    char buffer[message_buffer_size];
    std::snprintf(buffer, sizeof buffer, row->format, text.c_str());
    return utf8_text(buffer);
}

// ---- exported error functions ----

int TranslateError(int number, char* buffer, size_t size) {
    TARVOKIT_TRACE();
    return write_text(get_error_message(number), buffer, size);
}

int TranslateErrorEx(int number, String const& parameter, char* buffer, size_t size) {
    TARVOKIT_TRACE();
    return write_text(format_error_message(number, parameter), buffer, size);
}

}  // namespace tarvokit
