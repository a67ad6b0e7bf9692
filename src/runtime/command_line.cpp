// Splitting and quoting command lines by the rules of Windows command lines.
//
// The text is cut into four kinds of token: runs of blanks (spaces and
// tabs), double quotes, backslashes and single other characters. The first
// argument only groups with quotes; later ones follow the backslash rules.
#include <cstring>
#include <string>
#include <vector>

#include "runtime/console_command.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"

namespace tarvokit {

namespace {

enum TokenKind { TokenText = 0, TokenBlank = 32, TokenQuote = 34, TokenBackslash = 92 };

// begin and end point into the text's own bytes, so the command must stay alive and unchanged
// until its last argument is built.
struct Token {
    TokenKind kind;
    char const* begin;
    char const* end;
};

std::vector<Token> tokenize_command(String const& text) {
    std::vector<Token> tokens;
    Charset const* cs = text.get_charset();
    char const* p = text.read();
    char const* end = p + text.size();
    while (p < end) {
        char const* start = p;
        char32_t c = cs->next(&p, end);
        if (p == start) p = start + 1;  // never stall on a broken byte
        TokenKind kind = c == ' ' || c == '\t' ? TokenBlank
                         : c == '"'            ? TokenQuote
                         : c == '\\'           ? TokenBackslash
                                               : TokenText;
        // A run of blanks becomes one token, while backslashes stay one token each so that the
        // parsers can count them.
        if (kind == TokenBlank && !tokens.empty() && tokens.back().kind == TokenBlank)
            tokens.back().end = p;
        else
            tokens.push_back({kind, start, p});
    }
    return tokens;
}

// The tokens with a shared cursor, and the bytes of one argument in the
// text's own charset.
struct Splitter {
    std::vector<Token> tokens;
    size_t at = 0;
    std::string arg;
    std::string backslash = "\\";  // in the text's charset
    std::string quote = "\"";

    bool done() const { return at >= tokens.size(); }
    Token const& cur() const { return tokens[at]; }
    void copy(Token const& t) { arg.append(t.begin, t.end); }
    void backslashes(size_t n) {
        for (size_t i = 0; i < n; ++i) arg += backslash;
    }
    void skip_blanks() {
        while (!done() && cur().kind == TokenBlank) ++at;
    }
};

// Quotes toggle grouping and are dropped, and backslashes are copied as they stand: "C:\My
// Dir\a.exe" x gives C:\My Dir\a.exe. The cursor stops on the blank that ends the argument.
void parsearg0(Splitter& s) {
    bool quoted = false;
    for (; !s.done(); ++s.at) {
        Token const& t = s.cur();
        if (t.kind == TokenBlank && !quoted) return;
        if (t.kind == TokenQuote)
            quoted = !quoted;
        else
            s.copy(t);
    }
}

// Entered with the cursor just past an opening quote. n counts backslashes read but not yet
// written, since their meaning depends on whether a quote follows.
void parsestrargn(Splitter& s) {
    size_t n = 0;
    for (; !s.done(); ++s.at) {
        Token const& t = s.cur();
        if (t.kind == TokenBackslash) {
            ++n;
        } else if (t.kind == TokenQuote) {
            // A doubled quote inside quotes gives one quote and the quoted part goes on; this step
            // and the loop's own pass both tokens.
            if (n == 0 && s.at + 1 < s.tokens.size() && s.tokens[s.at + 1].kind == TokenQuote) {
                s.arg += s.quote;
                ++s.at;
                continue;
            }
            s.backslashes(n / 2);
            bool literal = n % 2 == 1;
            n = 0;
            if (!literal) {
                // Returning skips the loop's increment, so the closing quote is passed here;
                // otherwise parseargn would take it for an opening one.
                ++s.at;
                return;
            }
            s.arg += s.quote;
        } else {
            s.backslashes(n);
            n = 0;
            s.copy(t);
        }
    }
    // The text ended without a closing quote: the argument ends here too, its pending backslashes
    // kept undoubled.
    s.backslashes(n);
}

// Blanks inside quotes are consumed by parsestrargn, so a blank seen here ends the argument.
// Before a quote, each pair of backslashes gives one and an odd one makes the quote literal:
// a\\\"b has n = 3 and gives a\"b.
void parseargn(Splitter& s) {
    size_t n = 0;
    while (!s.done()) {
        Token const& t = s.cur();
        if (t.kind == TokenBlank) break;
        ++s.at;
        if (t.kind == TokenBackslash) {
            ++n;
        } else if (t.kind == TokenQuote) {
            s.backslashes(n / 2);
            bool literal = n % 2 == 1;
            n = 0;
            if (literal)
                s.arg += s.quote;
            else
                parsestrargn(s);
        } else {
            s.backslashes(n);
            n = 0;
            s.copy(t);
        }
    }
    s.backslashes(n);
}

// The two marks as the text's charset writes them.
std::string encoded(char const* ascii, Charset const* cs) {
    String mark(ascii);
    // The marks are joined to bytes copied straight from the text, so they must be in the same
    // charset.
    mark.convert(cs);
    return std::string(mark.read(), mark.size());
}

void emit(Splitter& s, Charset const* source, Charset const* target, std::list<String>* out) {
    String arg = String::fromBytes(s.arg.data(), s.arg.size(), source);
    if (target) arg.convert(target);
    out->push_back(arg);
    s.arg.clear();
}

}  // namespace

void argvify(String command, std::list<String>* out, Charset const* charset) {
    Charset const* source = command.get_charset();
    Splitter s;
    s.tokens = tokenize_command(command);
    s.backslash = encoded("\\", source);
    s.quote = encoded("\"", source);
    s.skip_blanks();
    parsearg0(s);
    // The first argument is emitted even when the command is empty or blank, so the list gains at
    // least one entry.
    emit(s, source, charset, out);
    s.skip_blanks();
    while (!s.done()) {
        parseargn(s);
        emit(s, source, charset, out);
        // Skipping trailing blanks lets the loop end without an extra empty argument, and ensures
        // that parseargn starts on a token it consumes.
        s.skip_blanks();
    }
}

String quote_command_argument(String argument) {
    constexpr size_t limit = 8191;
    // In UTF-8 no byte of a longer character equals a quote or backslash, so the loop can go byte
    // by byte.
    argument.convert(Charset::utf8);
    std::string out = "\"";
    size_t run = 0;
    for (size_t i = 0; i < argument.size(); ++i) {
        char c = argument.read()[i];
        // The run backslashes are already in out once; adding run + 1 doubles them and escapes the
        // quote, so a\"b becomes a\\\"b.
        if (c == '"') out.append(run + 1, '\\');
        out += c;
        run = c == '\\' ? run + 1 : 0;
        if (out.size() > limit) throw RuntimeError(error_invalid_argument);
    }
    out.append(run, '\\');
    out += '"';
    if (out.size() > limit) throw RuntimeError(error_invalid_argument);
    return String::fromBytes(out.data(), out.size(), Charset::utf8);
}

}  // namespace tarvokit
