// Console programs for the language: RUN, SYSTEM(), EXEC(), PARSEARGS(),
// ESCAPEARG().
//
// A command line is split into arguments by the quoting rules of Windows
// command lines (argvify) and the program is started without a shell, so
// the text that reaches the child is what those rules make of it. Children
// see only the runtime's environment map.
#pragma once

#include <cstddef>
#include <list>

#include "tarvokit/string.h"

namespace tarvokit {

class Charset;
struct ServiceState;
class Screen;

// RUN: the child shares this process's standard streams; answers its exit
// code (128 + n when signal n ended it, -1 when it cannot be read).
// RuntimeError 1 with the program name when it does not exist, 1098 with
// the system's text for any other start failure, 11 for a NUL in the text.
int run_console_command(ServiceState* services, Screen* screen, String command);
int run_console_command_passthrough(ServiceState* services, Screen* screen, String command);

// SYSTEM() and EXEC(): standard output and standard error joined into a
// pipe and read line by line (LineByLineFlags) in `charset` (UTF-8 when
// null); standard input is empty. RuntimeError 1 with the whole command
// when the child does not start, 1098 "StdoutRd CreatePipe" when the pipe
// cannot be made, 11 for a NUL in the text.
int run_capture_console_command(ServiceState* services, Screen* screen, String command,
                                std::list<String>& lines, int flags, Charset const* charset);
int run_console_command_sync_direct(ServiceState* services, Screen* screen, String command,
                                    std::list<String>& lines, int flags, Charset const* charset);

// The environment map as one block of NAME=VALUE entries in `charset`, each
// ended by a terminator of the charset's narrowest width, one more after
// the last; *out receives the block (freed with std::free), the answer is
// its size in bytes.
size_t create_envp(ServiceState* services, Charset const* charset, char** out);

// Appends the arguments of the command line to *out in `charset`; the
// first argument is always appended, empty for an empty or blank text.
void argvify(String command, std::list<String>* out, Charset const* charset);

// The argument quoted for a command line, in UTF-8; RuntimeError 11 when
// the result would exceed 8,191 bytes.
String quote_command_argument(String argument);

}  // namespace tarvokit
