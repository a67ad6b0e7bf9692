// CgiScreen: header block, body output and request input of the CGI host.
#include "cgi_screen.h"

#include <cstring>

#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"

namespace tarvokit {
namespace {

// A header line may hold no control character. CR or LF would end the
// header block early or start a header the program never set; NUL, DEL and
// the rest are read differently by servers, proxies and clients. A
// horizontal tab is white space in a value (after the ":"), nowhere else.
bool has_control_char(String const& line) {
    std::string utf8 = line.u8str();
    size_t colon = utf8.find(':');
    for (size_t i = 0; i < utf8.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c == '\t' && colon != std::string::npos && i > colon)
            continue;
        if (c < 0x20 || c == 0x7F)
            return true;
        // U+0080..U+009F, the C1 controls: C2 80..C2 9F in UTF-8.
        unsigned char next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
        if (c == 0xC2 && (next & 0xE0) == 0x80)
            return true;
    }
    return false;
}

// The answers of a page that could not run: the status line, and a body
// that gives the reason alone (no path, no detail).
struct ErrorAnswer {
    int status;
    char const* status_line;
    char const* body;
};

constexpr ErrorAnswer error_answers[] = {
    {403, "Status: 403 Forbidden", "Forbidden\n"},
    {404, "Status: 404 Not Found", "Not Found\n"},
    {500, "Status: 500 Internal Server Error", "Internal Server Error\n"},
};

// The answer for `status`; 500 for any status not listed.
ErrorAnswer const& error_answer(int status) {
    for (ErrorAnswer const& answer : error_answers)
        if (answer.status == status)
            return answer;
    return error_answers[2];
}

// A character a header field name may hold (an HTTP token character).
bool is_field_name_char(unsigned char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// The key of a header line: its field name, the text before the first ":",
// in small letters, since field names are compared without regard to case;
// false when the line has no ":" or the name is empty or holds a character
// no field name may hold (a space, a non-ASCII letter, a separator).
bool header_key(String const& line, std::string* key) {
    std::string utf8 = line.u8str();
    size_t colon = utf8.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    key->clear();
    for (size_t i = 0; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (!is_field_name_char(c))
            return false;
        *key += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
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


}  // namespace

CgiScreen::CgiScreen(int out, std::FILE* err, int in, uint64_t body_limit)
    : writer(out), err_file(err), in_fd(in), body_left(body_limit) {}

CgiScreen::~CgiScreen() {
    send_headers();
    writer.flush();
}

size_t CgiScreen::read(char* buffer, size_t size, size_t count, Charset const** charset) {
    // The request body passes as it came, in the set the caller asked for;
    // what follows the announced length is not the request's.
    size_t chars = 0;
    size_t room = size < body_left ? size : static_cast<size_t>(body_left);
    size_t n = ReadCharsFromHandleWin(in_fd, buffer, room, count, &chars, charset);
    body_left -= n;
    return n;
}

void CgiScreen::errendl() {}

void CgiScreen::header(ScrHeaderTypes, String const& line, bool replace) {
    std::string key;
    if (has_control_char(line) || !header_key(line, &key))
        throw RuntimeError(error_invalid_argument);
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
    std::string block;
    for (auto const& [key, line] : lines) {
        block += ascii_header(line);
        block += '\n';
    }
    block += '\n';
    writer.append(block.data(), block.size());
    sent = true;
}

void CgiScreen::fail(int status) {
    if (sent)
        return;
    ob_end_clean();
    lines.clear();
    ErrorAnswer const& answer = error_answer(status);
    header(ScrHeaderLine, String(answer.status_line), true);
    header(ScrHeaderLine, String("Content-type: text/plain; charset=utf-8"), true);
    send_headers();
    writer.append(answer.body, std::strlen(answer.body));
    writer.flush();
}

void CgiScreen::flush() {
    send_headers();
    writer.flush();
}

void CgiScreen::end_statement_output() {
    send_headers();
    writer.flush_if_held_long();
}

// The body goes out in UTF-8 with each CR LF made LF (binary text as it
// is): the pieces between go to the writer as they stand, so text without
// a CR, nearly all of it, is copied once, into the writer's block.
void CgiScreen::internal_out(String const& text) {
    String body = text;
    body.convert(Charset::utf8);
    send_headers();
    char const* p = body.read();
    char const* const end = body.end();
    if (body.get_charset() != Charset::binary) {
        while (auto const* cr = static_cast<char const*>(std::memchr(p, '\r', static_cast<size_t>(end - p)))) {
            bool crlf = cr + 1 < end && cr[1] == '\n';
            writer.append(p, static_cast<size_t>(cr - p) + (crlf ? 0 : 1));
            p = cr + 1;
        }
    }
    writer.append(p, static_cast<size_t>(end - p));
}

void CgiScreen::internal_err(String const& text) {
    String utf8 = text;
    utf8.convert(Charset::utf8);
    // What the page printed before the report goes out first.
    writer.flush();
    if (utf8.size() != 0)
        std::fwrite(utf8.read(), 1, utf8.size(), err_file);
    std::fflush(err_file);
}

}  // namespace tarvokit
