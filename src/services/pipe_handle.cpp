// WinFileHandle: the read end of a child's output pipe as a FileHandle.
//
// Characters come through read_chars over the blocking descriptor reader;
// the handle alone reads its descriptor, so bytes are taken from it in
// blocks and served from a buffer, and a character split across two reads
// of the pipe stays whole.
#include "platform/file_io.h"
#include "services/char_reader.h"
#include "services/file_handle.h"
#include "tarvokit/charset.h"

namespace tarvokit {

size_t WinFileHandle::buffered_source(void* self, char* dst, size_t n) {
    auto* h = static_cast<WinFileHandle*>(self);
    if (h->begin == h->end) {
        h->begin = 0;
        h->end = fd_byte_source(&h->fd, h->buffer, sizeof h->buffer);
    }
    size_t take = n < h->end - h->begin ? n : h->end - h->begin;
    for (size_t i = 0; i < take; ++i) dst[i] = h->buffer[h->begin + i];
    h->begin += take;
    return take;
}

// A pipe has no position: all ones in the lower 32 bits.
int64_t WinFileHandle::tell() {
    int64_t r = os_seek(fd, 0, SEEK_CUR);
    if (r < 0) return 0xFFFFFFFFLL;
    return (r - static_cast<int64_t>(end - begin)) & 0xFFFFFFFFLL;
}

size_t WinFileHandle::read(char* out, size_t size, size_t count, Charset const** cs) {
    if (!*cs) *cs = charset ? charset : Charset::binary;
    size_t chars = 0;
    size_t n = read_chars(buffered_source, this, *cs, out, size, count, &chars);
    if (chars < count) ended = true;
    return n;
}

int WinFileHandle::peek() { return 0; }

void WinFileHandle::seek(int64_t offset, int origin) {
    static int const whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) return;
    if (origin == 1) offset -= static_cast<int64_t>(end - begin);
    if (os_seek(fd, offset, whence[origin]) >= 0) begin = end = 0;
}

bool WinFileHandle::failed() { return ended; }

bool WinFileHandle::eof() {
    if (ended) return true;
    os_file_stat st;
    int64_t pos = os_seek(fd, 0, SEEK_CUR);
    if (pos < 0 || os_file_info(fd, &st) != 0) return false;
    return begin == end && pos >= st.size;
}

}  // namespace tarvokit
