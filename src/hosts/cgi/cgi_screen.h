// CgiScreen: the screen of the CGI host.
//
// It collects the header lines a program sets (HTTP.HEADER) and writes them,
// with a default "Content-type" line, before the first byte of output, or
// when the screen goes away if the program printed nothing. Output is UTF-8
// with "\r\n" sent as "\n"; error output goes to the server's error log.
#pragma once

#include <cstdio>
#include <map>
#include <string>

#include "tarvokit/screen.h"

namespace tarvokit {

class CgiScreen : public Screen {
public:
    // Output to `out`, error output to `err`, input from descriptor `in`.
    explicit CgiScreen(std::FILE* out = stdout, std::FILE* err = stderr, int in = 0);
    ~CgiScreen() override;

    size_t read(char* buffer, size_t size, size_t count, Charset const** charset) override;
    using Screen::errendl;
    void errendl() override;
    // Keeps one line per key (the text before the first ":", compared by
    // code point). A line holding CR or LF raises RuntimeError 11.
    void header(ScrHeaderTypes type, String const& line, bool replace) override;
    // Sends the header block if it is still unsent, then flushes the output.
    void flush() override;
    void internal_out(String const& text) override;
    void internal_err(String const& text) override;

    bool headers_sent() const { return sent; }

private:
    void send_headers();

    std::FILE* out_file;
    std::FILE* err_file;
    int in_fd;
    std::map<std::string, String> lines;  // UTF-8 key (byte order = code point order)
    bool sent = false;
};

}  // namespace tarvokit
