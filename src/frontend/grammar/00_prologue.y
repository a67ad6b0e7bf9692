/* The parser of the language: a GLR parser over the Scanner's tokens.
 *
 * The grammar is split into fragments (src/frontend/grammar/<NN>_<name>.y) that
 * the build joins in the order of their names: each fragment's part before
 * its "%%" line goes to the declarations, the part after it to the rules.
 * This first fragment holds the settings of the whole parser: the engine,
 * the value and location types, the run's parameters, the named terminals,
 * the symbol destructors and the pinned conflict counts.
 *
 * Rule priorities are %dprec values: when two complete parses of one phrase
 * meet, the higher wins; equal priorities (or a 0) fail the run with
 * "syntax is ambiguous". Actions call helpers through ACTION(), which keeps
 * C++ exceptions out of the parser. */

%code top {
/* The stack a line's parse starts with: about 15 KB, within the
   allocator's small blocks; a deeper line grows it. */
#define YYINITDEPTH 160
#define YYMAXDEPTH 100000
}

%code requires {
#include "frontend/location.h"
#include "frontend/parse_value.h"
#include "frontend/scanner.h"
}

%code {
#include <vector>

#include "frontend/grammar/action_support.h"
#include "frontend/grammar/parse_limits.h"
#include "frontend/parser.h"

namespace g = tarvokit::grammar;

/* The lexer contract: the Scanner's current lexer function. A failure there
   must not unwind through the parser; an undefined token number makes the
   run fail with a syntax error instead. */
static int XBASElex(XBASESTYPE* value, tarvokit::document_location_st* location,
                    tarvokit::Scanner* scanner) {
    try {
        return scanner->lex(value, location);
    } catch (...) {
        return 257;
    }
}

/* A rule's span: from the start of its first symbol to the end of its last;
   an empty rule is an empty span where the symbol below it ends. */
#define YYLLOC_DEFAULT(Current, Rhs, N)                         \
    do {                                                        \
        if (N) {                                                \
            (Current).start = YYRHSLOC(Rhs, 1).start;           \
            (Current).end = YYRHSLOC(Rhs, N).end;               \
        } else {                                                \
            (Current).start = (Current).end = YYRHSLOC(Rhs, 0).end; \
        }                                                       \
    } while (0)

#define CTX (g::Context{scanner, user, callback})
/* The whole value of the rule's result, for helpers that fill one of its
   forms: OUT($$) (every form starts at the beginning of the union). */
#define OUT(member) (reinterpret_cast<XBASESTYPE*>(&(member)))

/* Runs one helper call; a helper that throws fails the action. */
#define ACTION(...)                                             \
    do {                                                        \
        if (!g::run_action([&] { __VA_ARGS__; })) {             \
            g::action_failed(CTX, *yylocp);          \
            YYERROR;                                            \
        }                                                       \
    } while (0)
}

%glr-parser
%define api.prefix {XBASE}
%define api.pure
%define api.value.type {union XBASESTYPE}
%define api.location.type {tarvokit::document_location_st}
%define api.token.prefix {TOK_}
%locations
%parse-param {tarvokit::Scanner* scanner} {void* user} {tarvokit::parse_event_callback callback}
%lex-param {tarvokit::Scanner* scanner}

%start parse_start

/* Blanks are symbols and keywords are names, so the LR tables are full of
   conflicts that the GLR engine explores in parallel. The counts are pinned:
   a change that adds conflicts must update them knowingly. */
%expect 2072
%expect-rr 3186

/* Named terminals; the keyword tokens follow from frontend/token_numbers.h. */
%token <text> END 0
%token <text> NEWLINE 10
%token <text> BLANK 32
%token <text> OTHERCHAR 258
%token <text> START_STATEMENT 259
%token <text> START_MACROLINE 260
%token <text> START_TEXTLINE 261
%token <text> START_EXPRESSION 262
%token <text> START_OPERAND 263
%token <text> BINNUM 496
%token <text> HEXNUM 497
%token <text> IDENT 498
%token <text> NUMBER 499
%token <text> '!' '"' '#' '$' '%' '&' '\'' '(' ')' '*' '+' ',' '-' '.' '/'
%token <text> ':' ';' '<' '=' '>' '?' '@' '[' '\\' ']' '^' '{' '}'

/* What a discarded value owns. */
%destructor { delete $$.value; tarvokit::free_text($$.text); } <expr> <item> <operands> <items>
%destructor { tarvokit::free_text($$.text); } <integer> <money> <numeric>
%destructor { tarvokit::free_text($$); } <pieces>
%destructor { delete $$; } <statement> <option> <options> <definition> <definitions>
%destructor { delete $$; } <as_clause> <column> <columns> <declare_param> <declare_params>
%destructor { delete $$; } <macro_text> <macro_line>

%%
