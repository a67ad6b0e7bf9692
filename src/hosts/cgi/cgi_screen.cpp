// CgiScreen: header block, body output and request input of the CGI host.
#include "cgi_screen.h"

#include <cstring>

#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"

namespace tarvokit {
namespace {

// A header line with CR or LF would end the header block early or start a
// header the program never set.
bool has_line_break(String const& line) {
    String utf8 = line;
    utf8.convert(Charset::utf8);
    return std::memchr(utf8.read(), '\r', utf8.size()) || std::memchr(utf8.read(), '\n', utf8.size());
}

// The key of a header line: the text before its first ":" as UTF-8; false
// for a line without one.
bool header_key(String const& line, std::string* key) {
    std::string utf8 = line.u8str();
    size_t colon = utf8.find(':');
    if (colon == std::string::npos)
        return false;
    *key = utf8.substr(0, colon);
    return true;
}

// A header line as ASCII: every other character becomes one "?", so the
// header block holds no byte a client could misread.
std::string ascii_header(String const& line) {
    std::string utf8 = line.u8str(), ascii;
    for (unsigned char c : utf8) {
        if (c < 0x80)
            ascii += static_cast<char>(c);
        else if (c >= 0xC0)
            ascii += '?';
    }
    return ascii;
}

void write_bytes(std::FILE* f, String const& text) {
    if (text.size() != 0)
        std::fwrite(text.read(), 1, text.size(), f);
}

}  // namespace

CgiScreen::CgiScreen(std::FILE* out, std::FILE* err, int in) : out_file(out), err_file(err), in_fd(in) {}

CgiScreen::~CgiScreen() {
    send_headers();
    std::fflush(out_file);
}

size_t CgiScreen::read(char* buffer, size_t size, size_t count, Charset const** charset) {
    // The request body passes as it came, in the set the caller asked for.
    size_t chars = 0;
    return ReadCharsFromHandleWin(in_fd, buffer, size, count, &chars, charset);
}

void CgiScreen::errendl() {}

void CgiScreen::header(ScrHeaderTypes, String const& line, bool replace) {
    if (has_line_break(line))
        throw RuntimeError(11);
    std::string key;
    if (!header_key(line, &key))
        return;
    auto found = lines.find(key);
    if (found != lines.end()) {
        if (!replace)
            return;
        lines.erase(found);
    }
    lines.emplace(std::move(key), line);
}

void CgiScreen::send_headers() {
    if (sent)
        return;
    header(ScrHeaderLine, String("Content-type: text/html; charset=utf-8"), false);
    for (auto const& [key, line] : lines) {
        std::string ascii = ascii_header(line);
        std::fwrite(ascii.data(), 1, ascii.size(), out_file);
        std::fputc('\n', out_file);
    }
    std::fputc('\n', out_file);
    sent = true;
}

void CgiScreen::flush() {
    send_headers();
    std::fflush(out_file);
}

void CgiScreen::internal_out(String const& text) {
    String body = text;
    body.convert(Charset::utf8);
    if (body.get_charset() != Charset::binary) {
        String crlf("\r\n"), lf("\n");
        const_string_st search{crlf.read(), crlf.end(), crlf.get_charset()};
        const_string_st replace{lf.read(), lf.end(), lf.get_charset()};
        body = body.strmultitran(&search, 1, &replace);
    }
    send_headers();
    write_bytes(out_file, body);
}

void CgiScreen::internal_err(String const& text) {
    String utf8 = text;
    utf8.convert(Charset::utf8);
    write_bytes(err_file, utf8);
    std::fflush(err_file);
}

}  // namespace tarvokit
