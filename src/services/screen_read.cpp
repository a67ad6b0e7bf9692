// The exported character readers over a descriptor and a library stream.
#include <istream>

#include "platform/console_io.h"
#include "services/char_reader.h"
#include "tarvokit/charset.h"
#include "tarvokit/screen.h"
#include "text/required_pointer.h"

namespace tarvokit {

size_t ReadCharsFromHandleWin(int fd, char* buffer, size_t size, size_t count,
                              size_t* chars_read, Charset const** charset) {
    required_run(buffer, size);
    required(chars_read);
    if (!*required(charset)) *charset = Charset::binary;
    // A terminal speaks UTF-8 whatever the input charset says.
    if (os_is_terminal(fd)) *charset = Charset::utf8;
    return read_chars(fd_byte_source, &fd, *charset, buffer, size, count, chars_read);
}

size_t ReadCharsFromStream(std::istream& in, char* buffer, size_t size, size_t count,
                           size_t* chars_read, Charset const* charset) {
    required_run(buffer, size);
    required(chars_read);
    if (!charset) charset = Charset::binary;
    return read_chars(stream_byte_source, &in, charset, buffer, size, count, chars_read);
}

}  // namespace tarvokit
