// The interruptions of normal execution, and the table of numbered errors.
//
// Every failure a running program can see is a RuntimeError: an error number
// from the error table (or raised by ERROR), its message and the parameter
// text inserted into the message. QUIT and THROW travel as RuntimeQuit and
// RuntimeThrow (error_record.h). All three derive from RuntimeInterrupt, so a
// handler for it receives every interruption; handlers that treat errors
// differently list RuntimeError first. They are thrown by value and caught by
// reference.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tarvokit/error_numbers.h"
#include "tarvokit/error_table.h"
#include "tarvokit/export.h"
#include "tarvokit/string.h"

namespace tarvokit {

class VmStack;

enum InterruptType : int32_t {
    InterruptError = 0,
    InterruptQuit = 1,
    InterruptThrow = 2,
};

class TARVOKIT_API RuntimeInterrupt {
public:
    explicit RuntimeInterrupt(InterruptType t) noexcept : type(t) {}
    RuntimeInterrupt(RuntimeInterrupt const&) = default;
    RuntimeInterrupt& operator=(RuntimeInterrupt const&) = default;
    virtual ~RuntimeInterrupt();

    InterruptType type;
};

class TARVOKIT_API RuntimeError : public RuntimeInterrupt {
public:
    // The empty error: number 0, no texts.
    RuntimeError();
    // The usual way to raise a language error: the row's plain message.
    explicit RuntimeError(int number);
    // The row's format filled with the parameter, which is kept as well.
    RuntimeError(int number, String parameter);
    RuntimeError(RuntimeError const&) = default;
    RuntimeError& operator=(RuntimeError const&) = default;
    ~RuntimeError() override;

    int32_t number;
    String message;    // UTF-8
    String parameter;  // empty when raised without one
    bool reported;     // set by the VM on the copy it keeps once handled
};

class TARVOKIT_API RuntimeQuit : public RuntimeInterrupt {
public:
    explicit RuntimeQuit(int exit_code) noexcept;
    RuntimeQuit(RuntimeQuit const&) = default;
    RuntimeQuit& operator=(RuntimeQuit const&) = default;
    ~RuntimeQuit() override;

    int32_t exit_code;  // QUIT raises 0, CANCEL 1
};

// The plain message as UTF-8; empty when the number is not listed.
TARVOKIT_API String get_error_message(int number);
// The format filled with the parameter (the plain message for a row without
// a format; empty when the number is not listed). At most 4,095 bytes.
TARVOKIT_API String format_error_message(int number, String parameter);

// ---- exported error functions for hosts and plug-ins ----
// The number of the error stored in the stack, 0 when none; a null stack
// raises RuntimeError 11.
TARVOKIT_API uint64_t GetLastError(VmStack* stack);
// The writers copy at most size - 1 bytes of the UTF-8 text and a NUL; a
// buffer of size 0 receives nothing and may be null. They return 0, or 11
// for a null stack or a null buffer of another size (nothing written).
TARVOKIT_API int GetLastErrorMessage(VmStack* stack, char* buffer, size_t size);
TARVOKIT_API int TranslateError(int number, char* buffer, size_t size);
TARVOKIT_API int TranslateErrorEx(int number, String const& parameter, char* buffer, size_t size);

}  // namespace tarvokit
