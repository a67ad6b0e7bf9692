// CgiScreen: the screen of the CGI host.
//
// It collects the header lines a program sets (HTTP.HEADER) and writes them,
// with a default "Content-type" line, before the first byte of output, or
// when the screen goes away if the program printed nothing. Output is UTF-8
// with "\r\n" sent as "\n", collected and written in blocks (see
// ResponseWriter); error output goes to the server's error log, after the
// output printed before it has been written.
// Input is the request body, never more of it than the server announced. A
// page that fails before its first output is answered with an error status
// and a short plain-text body instead.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "response_writer.h"
#include "tarvokit/screen.h"

namespace tarvokit {

class CgiScreen : public Screen {
public:
    static constexpr uint64_t unlimited_body = UINT64_MAX;

    // Output to descriptor `out`, error output to `err`, input from
    // descriptor `in`, of which at most `body_limit` bytes are read (the
    // request's CONTENT_LENGTH).
    explicit CgiScreen(int out = 1, std::FILE* err = stderr, int in = 0,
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
    // Sends the header block if it is still unsent, then writes out all
    // output held.
    void flush() override;
    // Sends the header block if it is still unsent; writes out the output
    // held only once it has waited long (ResponseWriter::hold_limit_ms).
    void end_statement_output() override;
    void internal_out(String const& text) override;
    void internal_err(String const& text) override;

    bool headers_sent() const { return sent; }
    ResponseWriter* response() { return &writer; }
    // Answers the request with `status` (403, 404 or 500) and its reason as
    // a plain-text body, dropping the header lines and any buffered output
    // of the program; does nothing once output has begun.
    void fail(int status);

private:
    void send_headers();

    ResponseWriter writer;
    std::FILE* err_file;
    int in_fd;
    uint64_t body_left;  // bytes of the request body not read yet
    std::map<std::string, String> lines;  // by field name in small letters
    bool sent = false;
};

}  // namespace tarvokit
