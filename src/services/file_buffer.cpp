// FileBuffer: a disk file read through a library stream, a character at a
// time in the handle's charset.
#include "services/char_reader.h"
#include "services/file_handle.h"
#include "tarvokit/charset.h"

namespace tarvokit {

FileBuffer::FileBuffer(Charset const* charset, char const* path)
    : FileHandle(charset), stream(path, std::ios::in | std::ios::binary) {}

int64_t FileBuffer::tell() { return static_cast<int64_t>(stream.tellg()); }

size_t FileBuffer::read(char* buffer, size_t size, size_t count, Charset const** cs) {
    if (!*cs) *cs = charset ? charset : Charset::binary;
    size_t chars = 0;
    return read_chars(stream_byte_source, &stream, *cs, buffer, size, count, &chars);
}

int FileBuffer::peek() {
    int c = stream.peek();
    return c == std::char_traits<char>::eof() ? -1 : c;
}

// Reaching the end leaves the stream failed; a seek starts it afresh, so a
// file read to its end can be read again. A stream that broke stays broken.
void FileBuffer::seek(int64_t offset, int origin) {
    static std::ios::seekdir const dirs[] = {std::ios::beg, std::ios::cur, std::ios::end};
    if (origin < 0 || origin > 2 || stream.bad()) return;
    stream.clear();
    stream.seekg(offset, dirs[origin]);
}

bool FileBuffer::failed() { return stream.fail(); }
bool FileBuffer::eof() { return stream.eof(); }

}  // namespace tarvokit
