// The Scanner's token stream: the start token, then the range's tokens mapped
// to parser token numbers, and the parser's error hook.
#include "frontend/scanner.h"

#include <cstring>

#include "frontend/grammar/parse_limits.h"
#include "frontend/keywords.h"
#include "frontend/token_numbers.h"
#include "tarvokit/trace.h"

namespace tarvokit {
namespace {

// The parser number of a tokenizer kind of 1024 or more (identifiers aside).
int number_of_kind(int kind) {
    // Kinds are listed one by one, so a new tokenizer kind needs its own case here or the first
    // such token ends the run with an exception.
    switch (kind) {
    case TOKEN_BINARY: return token::BINNUM;
    case TOKEN_OTHER:  return token::OTHERCHAR;
    case TOKEN_DIGITS: return token::NUMBER;
    case TOKEN_HEX:    return token::HEXNUM;
    default:           throw tokenizer_returned_unsupported_token_type_exception();
    }
}

// The text's length is passed in bytes along with its character set, because the same word can
// take a different number of bytes in another set. Null means no keyword matches.
keyword_row_st const* find_keyword(token_st const& t) {
    return keyword_map().find(t.begin, static_cast<size_t>(t.byte_length), t.charset);
}

}  // namespace

// The range pointers arrive as references but are copied, so moving current never changes the
// caller's variables.
Scanner::Scanner(token_st* const& begin, token_st* const& end, token_st const& start)
    : lexer(&Scanner::lex_bootstrap),
      error_location{},
      error_code(0),
      start(start),
      current(begin),
      end(end),
      first(begin),
      work_done(0),
      work_allowance(grammar::work_allowance),
      stack_floor(grammar::stack_floor()) {}

int Scanner::lex_bootstrap(XBASESTYPE*, document_location_st*) {
    TARVOKIT_TRACE();
    // The switch happens before returning, so the next call through lex goes to lex_token and the
    // start symbol is delivered once.
    lexer = &Scanner::lex_token;
    return start.kind;
}

int Scanner::lex_token(XBASESTYPE* value, document_location_st* location) {
    TARVOKIT_TRACE();
    if (current == end) return token::END;
    // The token counts as consumed from here, even if number_of_kind throws below.
    token_st const& t = *current++;
    scan_string_st piece{t.begin, t.end, t.charset, t.byte_length};
    // The token-text form of the value is a scan_string_st at its start.
    std::memcpy(static_cast<void*>(value), &piece, sizeof piece);
    *location = t.location;

    if (t.kind < TOKEN_IDENTIFIER) return t.kind;
    if (t.kind == TOKEN_IDENTIFIER) {
        keyword_row_st const* row = find_keyword(t);
        return row ? row->token : token::IDENT;
    }
    return number_of_kind(t.kind);
}

bool Scanner::is_keyword(token_st const& token, int* token_number) {
    TARVOKIT_TRACE();
    keyword_row_st const* row = find_keyword(token);
    // On a miss the caller's number is left as it was.
    if (!row) return false;
    *token_number = row->token;
    return true;
}

void XBASEerror(document_location_st const* location, Scanner* scanner, void*,
                parse_event_callback, char const* message) {
    TARVOKIT_TRACE();
    scanner->error_location = *location;
    // Syntax error is the default; only an exact match of one of the two engine messages below
    // replaces it.
    scanner->error_code = PARSE_SYNTAX_ERROR;
    if (std::strcmp(message, "memory exhausted") == 0)
        scanner->error_code = PARSE_STACK_EXHAUSTED;
    else if (std::strcmp(message, "syntax is ambiguous") == 0)
        scanner->error_code = PARSE_AMBIGUOUS;
}

}  // namespace tarvokit
