// Scanner: the token source of one parser run.
//
// Built over a range of tokens, it hands the parser first a start token that
// selects what the run parses, then the tokens of the range mapped to parser
// token numbers (frontend/token_numbers.h); identifiers that spell a keyword
// or an allowed abbreviation become the keyword's token. It also receives the
// parser's error report and offers the grammar actions the helpers that turn
// token texts into strings and string constants.
//
// The token range is not owned: the caller keeps the tokens and their text
// alive for the run and for as long as the syntax tree refers to token text.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "frontend/location.h"
#include "frontend/parse_events.h"
#include "frontend/scan_string.h"
#include "frontend/token.h"
#include "tarvokit/error_numbers.h"
#include "tarvokit/string.h"
#include "tarvokit/value_types.h"

// The parser's semantic value, a 32-byte union defined by the generated
// parser. The Scanner writes only its token-text form, a scan_string_st at
// the start of the union.
union XBASESTYPE;

namespace tarvokit {

class Const_String;
class MacroItem;
template <class T>
class ptr_list;

class FunctionCall;
class Operand;
class Statement;
struct error_location_st;

// What one parse event carries: the member its event names is set, the
// others are left empty (ParseEvent, frontend/parse_events.h).
struct parse_event_st {
    Statement* statement = nullptr;            // a statement: owned by the receiver
                                               // (null for a NOTE line)
    Operand* operand = nullptr;                // an expression or operand: owned by
                                               // the receiver
    error_location_st const* error = nullptr;  // a semantic error
    FunctionCall const* call = nullptr;        // a function call, still the tree's
    SyntaxInfoClass syntax_class = SYNTAXINFO_VARIABLE;  // a syntax class
};

// The one output channel of a parse: (user data, event, what it carries,
// location).
using parse_event_callback = void (*)(void* user, ParseEvent event,
                                      parse_event_st const& value,
                                      document_location_st const& location);

// Error codes a failed run leaves in the Scanner.
enum ParseErrorCode : int {
    PARSE_SYNTAX_ERROR = error_syntax,
    PARSE_AMBIGUOUS = error_syntax_ambiguous,
    PARSE_STACK_EXHAUSTED = error_parser_stack_exhausted,
};

// One piece of a runtime-macro line as the grammar collects it: kind 'S' for
// literal text, 'V' for the name after an "&".
struct macro_item_st {
    char kind;
    scan_string_st text;
};

// The compiled form of the same piece, owned by the statement that runs the
// macro line.
class MacroItem {
public:
    MacroItem(char kind, String text) : kind(kind), text(static_cast<String&&>(text)) {}
    virtual ~MacroItem() = default;

    char kind;
    String text;
};

// Thrown when a keyword table gives one text to two keywords.
class duplicate_keyword_exception {};
// Thrown when the Scanner meets a token kind that tokenize() never makes.
class tokenizer_returned_unsupported_token_type_exception {};

class Scanner {
public:
    using lexer_function = int (Scanner::*)(XBASESTYPE* value, document_location_st* location);

    Scanner(token_st* const& begin, token_st* const& end, token_st const& start);

    // What the parser calls for its next token.
    int lex(XBASESTYPE* value, document_location_st* location) {
        return (this->*lexer)(value, location);
    }

    // First call: switches to lex_token and returns the start symbol; writes
    // neither value nor location.
    int lex_bootstrap(XBASESTYPE* value, document_location_st* location);
    // The next token's parser number with its text and location; 0 (END) once
    // the range is exhausted, every time it is called there.
    int lex_token(XBASESTYPE* value, document_location_st* location);

    // True, with the keyword's token number, when the token's text is a
    // keyword or an allowed abbreviation of one (without regard to case).
    static bool is_keyword(token_st const& token, int* token_number);

    // Printable UTF-32LE copy of `text` for messages: non-printable code
    // points become their bytes as "<XX>".
    static String canoncializeDocumentContent(String text);

    // Compiles the pieces of a runtime-macro line into `*out`, consuming
    // `items`. Returns 0, or 10 with `*out` null when no "&name" was among them.
    int parse_macro_endl(document_location_st const& location, std::list<macro_item_st>* items,
                         ptr_list<MacroItem>** out);

    // Text helpers of the grammar actions; they read nothing from the Scanner.
    String make_string(scan_string_st const& piece);
    String join_text(scan_string_list_st const& text);
    Const_String* create_const_string(document_location_st const& location,
                                      scan_string_list_st const& text);
    Const_String* create_const_string(document_location_st const& location,
                                      scan_string_st const& piece);
    Const_String* create_binary_const_string(document_location_st const& location,
                                             scan_string_st const& piece);

    // Values of number and currency literals (scanner_literals.cpp). Each
    // returns false when the text has no valid value (out of range, no
    // digits); the grammar then reports a semantic error.
    bool create_integer(scan_string_list_st const& text, int64_t& out);
    bool create_integer_from_hex(scan_string_list_st const& text, int64_t& out);
    bool create_numeric(scan_string_list_st const& text, numeric_type_st& out);
    bool create_money(scan_string_list_st const& text, money_type_st& out);
    static bool create_money(String text, money_type_st& out);
    // The reading steps, over ASCII text.
    static bool atoi(std::string const& text, int64_t& out);
    static bool atoi_from_hex(std::string const& text, int64_t& out);
    static numeric_type_st aton(std::string const& text);

    lexer_function lexer;
    document_location_st error_location;  // set by XBASEerror
    int error_code;                       // set by XBASEerror
    token_st start;                       // kind is the start symbol, the rest zero
    token_st* current;                    // next token to hand out
    token_st* end;                        // past the last token of the range
    token_st* first;                      // the first token of the range
    // The run's split-mode work so far, counted against a budget of a share
    // per token handed out and this allowance (frontend/grammar/parse_limits.h).
    int64_t work_done;
    int64_t work_allowance;
    uintptr_t stack_floor;  // the run's nested work stays above this address
};

// The parser's error hook: records the location and the code (10, or 9012 /
// 9013 for the engine's ambiguity and stack-exhaustion messages).
void XBASEerror(document_location_st const* location, Scanner* scanner, void* user,
                parse_event_callback callback, char const* message);

}  // namespace tarvokit
