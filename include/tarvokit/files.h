// The engine's exported file helpers: reading or writing a whole file as a
// String (FindFile, which finds a file along a runtime's search path, is
// among the entry functions).
#pragma once

#include <cstddef>

#include "tarvokit/export.h"
#include "tarvokit/string.h"

namespace tarvokit {

class Charset;

// The whole file labelled `charset` (binary when null): with `detect`, relabelled with the
// detected Unicode charset when there is one; otherwise with the charset's
// byte-order-mark twin when the file begins with its mark. A charset with a
// mark requires it (RuntimeError 9016) and the mark is removed. A failure
// to open or read raises RuntimeError 1102 (missing), 1705 (access denied)
// or 1, with the name.
TARVOKIT_API String FileToString(String const& name, Charset const* charset, bool detect);

// Bits of StrToFile.
enum StrToFileFlags : int {
    StrToFileAppend = 1,  // append, no byte-order mark
    StrToFileUtf16 = 2,   // a UTF-16LE file when the text's charset has no mark
    StrToFileUtf8 = 4,    // a UTF-8 file when the text's charset has no mark
};

// Writes the text to the file; answers the bytes this call added to it, a
// mark included. A text whose charset has a byte-order mark is written
// behind that mark, byte for byte. Otherwise flag 2 or 4 makes the file
// UTF-16LE or UTF-8: its mark first (not when appending), then the text
// converted into that set (binary text stays as it is); without them the
// bytes go unchanged. Flags 2 and 4 together: RuntimeError 11.
TARVOKIT_API size_t StrToFile(String const& text, String const& name, int flags);

}  // namespace tarvokit
