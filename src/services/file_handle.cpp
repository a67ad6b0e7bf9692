// Lines from any handle: FileHandle::fgets and the line-by-line reader.
#include "services/file_handle.h"

#include <cstring>

#include "tarvokit/charset.h"
#include "tarvokit/concat.h"
#include "tarvokit/screen.h"
#include "text/value_size.h"

namespace tarvokit {

namespace {

// The line held by the builder followed by `n` bytes of `bytes`.
String join_line(Concat& builder, bool built, char const* bytes, size_t n, Charset const* cs) {
    String tail = String::fromBytes(bytes, n, cs);
    if (!built) return tail;
    builder.append(tail);
    return builder.to_string(false);
}

}  // namespace

size_t FileHandle::fgets(String* line) {
    Charset const* reading = charset;
    Concat builder;
    bool built = false;  // the builder holds bytes
    size_t built_bytes = 0;
    char buffer[1024];
    size_t used = 0;
    size_t count = 0;
    size_t last_length = 0;  // bytes of the character before this one
    char32_t last = 0;
    for (;;) {
        size_t n = read(buffer + used, sizeof buffer - used, 1, &reading);
        if (!reading) reading = Charset::binary;
        // A read that yields nothing ends the line even if the handle
        // claims it has not failed, so a line never waits forever.
        if (failed() || n == 0) {
            *line = join_line(builder, built, buffer, used + n, reading);
            return count;
        }
        char const* begin = buffer + used;
        used += n;
        ++count;
        char const* cursor = begin;
        char32_t c = reading->next(&cursor, buffer + used);
        if (c == 10 && reading != Charset::binary) {
            size_t cut = n + (last == 13 ? last_length : 0);
            *line = join_line(builder, built, buffer, used - cut, reading);
            peek();  // lets eof turn true when the input ends with this line
            return count;
        }
        // Full: the bytes before this character go to the builder; the
        // character stays, so that a CR before the LF can still be cut.
        if (sizeof buffer - used < reading->get_row().max_bytes) {
            builder.append(String::fromBytes(buffer, used - n, reading));
            built = true;
            built_bytes += used - n;
            refuse_past_value_limit(built_bytes);  // a line that never ends
            std::memmove(buffer, buffer + used - n, n);
            used = n;
        }
        last = c;
        last_length = n;
    }
}

void read_from_handle_line_by_line(FileHandle* handle, Charset const*, int flags,
                                   std::list<String>* lines, Screen* screen) {
    size_t kept_bytes = 0;
    while (!handle->failed()) {
        String line;
        // Nothing consumed: the input ended.
        if (handle->fgets(&line) == 0) break;
        if (!(flags & LinesNoEcho)) {
            ScreenOutputLock lock(screen);
            screen->outendl(line);
        }
        if ((flags & LinesSkipEmpty) && line.size() == 0) continue;
        if (flags & LinesKeepLast) {
            lines->clear();
            kept_bytes = 0;
        }
        // Output that never ends is refused once the kept lines, each
        // counted with the record that holds it, pass the value limit.
        kept_bytes += line.size() + sizeof(String);
        refuse_past_value_limit(kept_bytes);
        lines->push_back(line);
    }
}

}  // namespace tarvokit
