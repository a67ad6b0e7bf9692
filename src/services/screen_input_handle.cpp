// ScreenInputHandle: the screen's input as a FileHandle ("tarvo://stdin").
#include <unistd.h>

#include "platform/file_io.h"
#include "services/file_handle.h"
#include "tarvokit/screen.h"

namespace tarvokit {

// Standard input has a position only when it is a file.
int64_t ScreenInputHandle::tell() {
    int64_t r = os_seek(STDIN_FILENO, 0, SEEK_CUR);
    return r < 0 ? -1 : r;
}

size_t ScreenInputHandle::read(char* buffer, size_t size, size_t count, Charset const** cs) {
    if (!*cs) *cs = charset;
    size_t n = screen->read(buffer, size, count, cs);
    if (n == 0) ended = true;
    return n;
}

int ScreenInputHandle::peek() { return -1; }

void ScreenInputHandle::seek(int64_t offset, int origin) {
    static int const whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin >= 0 && origin <= 2) os_seek(STDIN_FILENO, offset, whence[origin]);
}

bool ScreenInputHandle::failed() { return ended; }
bool ScreenInputHandle::eof() { return ended; }

}  // namespace tarvokit
