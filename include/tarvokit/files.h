// The engine's exported file helpers: finding a file along the search path
// and reading or writing a whole file as a String.
#pragma once

#include <cstddef>

#include "tarvokit/export.h"
#include "tarvokit/string.h"

namespace tarvokit {

class Charset;
class Runtime;

// Runtime::find_file on the name's UTF-8 path ("\" read as "/"); `found`
// receives the canonical path, and stays unchanged when nothing is found.
TARVOKIT_API bool FindFile(Runtime* runtime, String const& name, String& found, bool flag1,
                           bool flag2);

// The whole file labelled `charset`: with `detect`, relabelled with the
// detected Unicode charset when there is one; otherwise with the charset's
// byte-order-mark twin when the file begins with its mark. A charset with a
// mark requires it (RuntimeError 9016) and the mark is removed. A failure
// to open or read raises RuntimeError 1102 (missing), 1705 (access denied)
// or 1, with the name.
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

}  // namespace tarvokit
