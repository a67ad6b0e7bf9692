// Whole files as Strings, and the runtime errors of failed file operations.
//
// FILETOSTR, STRTOFILE and the module loader read and write files whole
// through these; the table engine takes random names for temporary files
// from tempname.
#pragma once

#include "tarvokit/export.h"
#include "tarvokit/string.h"

namespace tarvokit {

class Charset;
class Runtime;

// The whole file labelled `charset`: with `detect`, relabelled with the
// detected Unicode charset when there is one; otherwise with the charset's
// byte-order-mark twin when the file begins with its mark. A charset with a
// mark requires it (RuntimeError 9016) and the mark is removed. A failure
// to open or read raises through raise_file_error.
TARVOKIT_API String FileToString(String const& name, Charset const* charset, bool detect);

// Bits of StrToFile.
enum StrToFileFlags : int {
    StrToFileAppend = 1,  // append, no byte-order mark
    StrToFileUtf16 = 2,   // a UTF-16LE mark when the text's charset has none
    StrToFileUtf8 = 4,    // a UTF-8 mark when the text's charset has none
};

// Writes the text's bytes unchanged; answers the bytes this call added to
// the file, a mark included. Flags 2 and 4 together: RuntimeError 11.
TARVOKIT_API size_t StrToFile(String const& text, String const& name, int flags);

// FileToString of the file find_file finds for `name`; RuntimeError 1
// ("File '<name>' does not exist.") when it finds none.
String filetostr(Runtime* runtime, String name, Charset const* charset, bool detect);

// The RuntimeError of a failed file operation, from errno: a missing file or
// directory 1102, denied access 1705, anything else 1; `name` is the
// message parameter.
[[noreturn]] void raise_file_error(int error, String name);

// 32 characters of [0-9A-Za-z] drawn from the kernel's random source.
String tempname();

}  // namespace tarvokit
