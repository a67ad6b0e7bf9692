// Reading whole characters from a byte source.
//
// The console, pipes, redirected files, library streams and the language's
// file handles all read text this way: bytes are taken in blocks no larger
// than the characters asked for can hold (each takes at least one code
// unit), so no byte is taken beyond them, and decoded a code unit at a
// time, the pending bytes after each unit. A unit that can no longer begin or continue a character turns
// the pending bytes into one "?" at once, so pending bytes never exceed the
// charset's longest character and an invalid byte costs no valid ones.
#pragma once

#include <cstddef>

namespace tarvokit {

class Charset;

// What the pending bytes of one character are.
enum class PendingChar { complete, incomplete, invalid };

PendingChar classify_pending(Charset const* cs, char const* begin, char const* end);

// Reads up to n bytes into dst; fewer only at the end of the input (or on
// a failure, which ends the input too).
using ByteSource = size_t (*)(void* ctx, char* dst, size_t n);

// Reads up to `count` characters of `cs` into buffer, storing at most
// `size` bytes; adds the characters to *chars_read and answers the bytes
// stored. Bytes of a character the input ended in stay stored, uncounted.
size_t read_chars(ByteSource source, void* ctx, Charset const* cs, char* buffer, size_t size,
                  size_t count, size_t* chars_read);

// Sources over a descriptor (blocking reads) and a library stream.
size_t fd_byte_source(void* fd_ptr, char* dst, size_t n);
size_t stream_byte_source(void* istream_ptr, char* dst, size_t n);

}  // namespace tarvokit
