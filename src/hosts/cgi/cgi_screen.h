// CgiScreen: the screen of the CGI host.
//
// It collects the header lines a program sets (HTTP.HEADER) and writes them,
// with a default "Content-type" line, before the first byte of output, or
// when the screen goes away if the program printed nothing. Output is UTF-8
// with "\r\n" sent as "\n"; error output goes to the server's error log.
// Input is the request body, never more of it than the server announced. A
// page that fails before its first output is answered with an error status
// and a short plain-text body instead.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "tarvokit/screen.h"

namespace tarvokit {

class CgiScreen : public Screen {
public:
    static constexpr uint64_t unlimited_body = UINT64_MAX;

    // Output to `out`, error output to `err`, input from descriptor `in`, of
    // which at most `body_limit` bytes are read (the request's CONTENT_LENGTH).
    explicit CgiScreen(std::FILE* out = stdout, std::FILE* err = stderr, int in = 0,
                       uint64_t body_limit = unlimited_body);
    ~CgiScreen() override;

    size_t read(char* buffer, size_t size, size_t count, Charset const** charset) override;
    using Screen::errendl;
    void errendl() override;
    // Keeps one line per field name (the text before the first ":",
    // compared without regard to case). A line without a valid field name
    // (no ":", or a character no HTTP token holds) or holding a control
    // character (a tab is allowed after the ":") raises RuntimeError 11 and
    // is not kept.
    void header(ScrHeaderTypes type, String const& line, bool replace) override;
    // Sends the header block if it is still unsent, then flushes the output.
    void flush() override;
    void internal_out(String const& text) override;
    void internal_err(String const& text) override;

    bool headers_sent() const { return sent; }
    // Answers the request with `status` (403, 404 or 500) and its reason as
    // a plain-text body, dropping the header lines and any buffered output
    // of the program; does nothing once output has begun.
    void fail(int status);

private:
    void send_headers();

    std::FILE* out_file;
    std::FILE* err_file;
    int in_fd;
    uint64_t body_left;  // bytes of the request body not read yet
    std::map<std::string, String> lines;  // by field name in small letters
    bool sent = false;
};

}  // namespace tarvokit
