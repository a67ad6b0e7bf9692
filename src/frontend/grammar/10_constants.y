/* Constants, literals, free text, column definitions, blanks and line ends.
 *
 * The tokenizer knows no strings, no numbers with a point and no dates, so
 * the rules here assemble them from tokens and turn their text into values
 * (constants_actions.cpp). Free-text nonterminals take raw text for
 * commands: the inside of quotes, the rest of a line, blank-free words. */

%code {
#include "frontend/grammar/constants_actions.h"
}

%type <expr> constant null_constant logical_constant integer_constant numeric_constant
%type <expr> money_constant binary_constant string_constant quoted_string
%type <expr> date_constant datetime_constant
%type <text> text_token single_quoted_token double_quoted_token bracketed_token raw_token
%type <text> text_token_but_backslash raw_token_but_backslash
%type <text> word_token date_separator opt_blank line_end newline_end statement_end
%type <text> integer_type_word blob_type_word char_type_word currency_type_word date_type_word
%type <text> datetime_type_word double_type_word general_type_word logical_type_word
%type <text> memo_type_word numeric_type_word float_type_word varbinary_type_word
%type <text> varchar_type_word
%type <pieces> single_quoted_text double_quoted_text bracketed_text raw_text word_text
%type <pieces> raw_text_after_backslash
%type <pieces> empty_date empty_datetime digits decimal_digits
%type <integer> unsigned_integer negative_integer
%type <money> money_literal
%type <numeric> decimal_literal
%type <column> column_definition
%type <columns> column_definition_list
%type <option> nocptrans_option autoinc_option null_option not_null_option nextvalue_option
%type <option> step_option column_option
%type <options> column_options opt_column_options

%%

constant
    : integer_constant
    | numeric_constant
    | money_constant
    | logical_constant
    | null_constant
    | string_constant
    | binary_constant
    | date_constant
    | datetime_constant
    ;

null_constant
    : '.' "NULL" '.'    { ACTION(g::null_constant(CTX, OUT($$), @$, {$1, $2, $3})); }
    | "NULL"            { ACTION(g::null_constant(CTX, OUT($$), @$, {$1})); }
    ;

logical_constant
    : '.' "F" '.'       { ACTION(g::logical_constant(CTX, OUT($$), @$, false, {$1, $2, $3})); }
    | "FALSE"           { ACTION(g::logical_constant(CTX, OUT($$), @$, false, {$1})); }
    | '.' "T" '.'       { ACTION(g::logical_constant(CTX, OUT($$), @$, true, {$1, $2, $3})); }
    | "TRUE"            { ACTION(g::logical_constant(CTX, OUT($$), @$, true, {$1})); }
    ;

integer_constant
    : unsigned_integer  { ACTION(g::integer_constant(CTX, OUT($$), @1, $1)); }
    | negative_integer  { ACTION(g::integer_constant(CTX, OUT($$), @1, $1)); }
    ;

numeric_constant
    : decimal_literal   { ACTION(g::numeric_constant(CTX, OUT($$), @$, @1, $1)); }
    ;

money_constant
    : money_literal     { ACTION(g::money_constant(CTX, OUT($$), @$, @1, $1)); }
    ;

binary_constant
    : BINNUM            { ACTION(g::binary_constant(CTX, OUT($$), @1, $1)); }
    ;

string_constant
    : quoted_string
    | "U32" quoted_string   { ACTION(g::utf32_string(CTX, OUT($$), $1, $2)); }
    ;

text_token
    : text_token_but_backslash | '\\'
    ;

text_token_but_backslash
    : '+' | '-' | '/' | '^' | '%' | '(' | ')' | '{' | '}' | '[' | '@' | ':' | '!'
    | '>' | '<' | '=' | '?' | '#' | '*' | '.' | '$' | any_keyword | IDENT | BINNUM | HEXNUM
    | NUMBER | OTHERCHAR
    ;

single_quoted_token
    : text_token | ',' | ';' | ']' | '"' | BLANK | '&'
    ;

single_quoted_text
    : single_quoted_token                       { ACTION(g::start_pieces(OUT($$), $1)); }
    | single_quoted_text single_quoted_token    { ACTION(g::append_piece(OUT($$), $1, $2)); }
    ;

double_quoted_token
    : text_token | ',' | ';' | ']' | '\'' | BLANK | '&'
    ;

double_quoted_text
    : double_quoted_token                       { ACTION(g::start_pieces(OUT($$), $1)); }
    | double_quoted_text double_quoted_token    { ACTION(g::append_piece(OUT($$), $1, $2)); }
    ;

bracketed_token
    : text_token | ',' | ';' | '"' | '\'' | BLANK | '&'
    ;

bracketed_text
    : bracketed_token                   { ACTION(g::start_pieces(OUT($$), $1)); }
    | bracketed_text bracketed_token    { ACTION(g::append_piece(OUT($$), $1, $2)); }
    ;

raw_token
    : text_token | ',' | ';' | '"' | '\'' | ']' | BLANK | '&'
    ;

raw_text
    : raw_token             { ACTION(g::start_pieces(OUT($$), $1)); }
    | raw_text raw_token    { ACTION(g::append_piece(OUT($$), $1, $2)); }
    ;

/* Raw text that does not start with a backslash: the text of a "\" line,
   so that a line starting "\\" has one reading only and no split of the
   parse lasts as long as the line. */
raw_text_after_backslash
    : raw_token_but_backslash                       { ACTION(g::start_pieces(OUT($$), $1)); }
    | raw_text_after_backslash raw_token            { ACTION(g::append_piece(OUT($$), $1, $2)); }
    ;

raw_token_but_backslash
    : text_token_but_backslash | ',' | ';' | '"' | '\'' | ']' | BLANK | '&'
    ;

word_token
    : text_token | '"' | '\'' | ']' | '&'
    ;

word_text
    : word_token            { ACTION(g::start_pieces(OUT($$), $1)); }
    | word_text word_token  { ACTION(g::append_piece(OUT($$), $1, $2)); }
    ;

quoted_string
    : '\'' single_quoted_text '\''  { ACTION(g::quoted_string(CTX, OUT($$), @$, $1, @2, $2, $3)); }
    | '\'' '\''                     { ACTION(g::empty_quoted_string(CTX, OUT($$), @$, $1, $2)); }
    | '"' double_quoted_text '"'    { ACTION(g::quoted_string(CTX, OUT($$), @$, $1, @2, $2, $3)); }
    | '"' '"'                       { ACTION(g::empty_quoted_string(CTX, OUT($$), @$, $1, $2)); }
    | '[' bracketed_text ']'        { ACTION(g::quoted_string(CTX, OUT($$), @$, $1, @2, $2, $3)); }
    | '[' ']'                       { ACTION(g::empty_quoted_string(CTX, OUT($$), @$, $1, $2)); }
    ;

date_separator
    : '.'
    | '-'
    ;

empty_date
    : '{' opt_blank '}'
        { ACTION(g::pieces_of(OUT($$), {$1, $2, $3})); }
    | '{' opt_blank date_separator opt_blank date_separator opt_blank '}'
        { ACTION(g::pieces_of(OUT($$), {$1, $2, $3, $4, $5, $6, $7})); }
    ;

date_constant
    : '{' opt_blank '^' opt_blank unsigned_integer opt_blank '-' opt_blank unsigned_integer
      opt_blank '-' opt_blank unsigned_integer opt_blank '}'
        { ACTION(g::date_constant(CTX, OUT($$), @$, {$1, $2, $3, $4}, $5, {$6, $7, $8}, $9,
                                  {$10, $11, $12}, $13, {$14, $15})); }
    | empty_date
        { ACTION(g::empty_date_constant(CTX, OUT($$), @$, $1)); }
    ;

empty_datetime
    : '{' opt_blank date_separator opt_blank date_separator opt_blank ':' opt_blank ':'
      opt_blank '}'
        { ACTION(g::pieces_of(OUT($$), {$1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11})); }
    ;

datetime_constant
    : '{' opt_blank '^' opt_blank unsigned_integer opt_blank '-' opt_blank unsigned_integer
      opt_blank '-' opt_blank unsigned_integer opt_blank BLANK unsigned_integer opt_blank ':'
      opt_blank unsigned_integer opt_blank ':' opt_blank unsigned_integer opt_blank '}'
        { ACTION(g::datetime_constant(CTX, OUT($$), @$, {$1, $2, $3, $4}, $5, {$6, $7, $8}, $9,
                                      {$10, $11, $12}, $13, {$14, $15}, $16, {$17, $18, $19},
                                      $20, {$21, $22, $23}, $24, {$25, $26})); }
    | empty_datetime
        { ACTION(g::empty_datetime_constant(CTX, OUT($$), @$, $1)); }
    ;

column_definition_list
    : column_definition
        { ACTION(g::start_columns(OUT($$), $1)); }
    | column_definition_list opt_blank ',' opt_blank column_definition
        { ACTION(g::append_column(OUT($$), $1, $5)); }
    ;

integer_type_word   : "I" | "INTEGER" ;
blob_type_word      : "W" | "BLOB" ;
char_type_word      : "C" | "CHAR" ;
currency_type_word  : "Y" | "CURRENCY" ;
date_type_word      : "D" | "DATE" ;
datetime_type_word  : "T" | "DATETIME" ;
double_type_word    : "B" | "DOUBLE" ;
general_type_word   : "G" | "GENERAL" ;
logical_type_word   : "L" | "LOGICAL" ;
memo_type_word      : "M" | "MEMO" ;
numeric_type_word   : "N" | "NUMERIC" ;
float_type_word     : "F" | "FLOAT" ;
varbinary_type_word : "Q" | "VARBINARY" ;
varchar_type_word   : "V" | "VARCHAR" ;

nocptrans_option
    : "NOCPTRANS"   { ACTION(g::flag_option(CTX, OUT($$), "NOCPTRANS", @$, @1)); }
    ;

autoinc_option
    : "AUTOINC"     { ACTION(g::flag_option(CTX, OUT($$), "AUTOINC", @$, @1)); }
    ;

null_option
    : "NULL"        { ACTION(g::flag_option(CTX, OUT($$), "NULL", @$, @1)); }
    ;

not_null_option
    : "NOT" opt_blank "NULL"    { ACTION(g::not_null_option(CTX, OUT($$), @$, @1, @3)); }
    ;

nextvalue_option
    : "NEXTVALUE" opt_blank expression
        { ACTION(g::value_option(CTX, OUT($$), "NEXTVALUE", @$, @1, $3)); }
    ;

step_option
    : "STEP" opt_blank expression
        { ACTION(g::value_option(CTX, OUT($$), "STEP", @$, @1, $3)); }
    ;

column_option
    : nocptrans_option
    | autoinc_option
    | null_option
    | not_null_option
    | nextvalue_option
    | step_option
    ;

column_options
    : column_option                             { ACTION(g::start_options(OUT($$), $1)); }
    | column_options opt_blank column_option    { ACTION(g::push_option(CTX, OUT($$), $1, $3)); }
    ;

opt_column_options
    : %empty                    { ACTION(g::empty_options(OUT($$))); }
    | opt_blank column_options  { $$ = $2; }
    ;

column_definition
    : name_or_expression opt_blank blob_type_word opt_column_options
        { ACTION(g::column(CTX, OUT($$), 1, $1, @3, $4)); }
    | name_or_expression opt_blank char_type_word opt_blank '(' opt_blank expression opt_blank ')'
      opt_column_options
        { ACTION(g::column_width(CTX, OUT($$), 2, $1, @3, $7, $10)); }
    | name_or_expression opt_blank char_type_word opt_column_options
        { ACTION(g::column(CTX, OUT($$), 2, $1, @3, $4)); }
    | name_or_expression opt_blank currency_type_word opt_column_options
        { ACTION(g::column(CTX, OUT($$), 4, $1, @3, $4)); }
    | name_or_expression opt_blank date_type_word opt_column_options
        { ACTION(g::column(CTX, OUT($$), 5, $1, @3, $4)); }
    | name_or_expression opt_blank datetime_type_word opt_column_options
        { ACTION(g::column(CTX, OUT($$), 6, $1, @3, $4)); }
    | name_or_expression opt_blank double_type_word opt_column_options
        { ACTION(g::column(CTX, OUT($$), 7, $1, @3, $4)); }
    | name_or_expression opt_blank double_type_word '(' opt_blank expression opt_blank ')'
      opt_column_options
        { ACTION(g::column_decimals(CTX, OUT($$), 7, $1, @3, @4, $6, $9)); }
    | name_or_expression opt_blank general_type_word opt_column_options
        { ACTION(g::column(CTX, OUT($$), 8, $1, @3, $4)); }
    | name_or_expression opt_blank logical_type_word opt_column_options
        { ACTION(g::column(CTX, OUT($$), 9, $1, @3, $4)); }
    | name_or_expression opt_blank memo_type_word opt_column_options
        { ACTION(g::column(CTX, OUT($$), 10, $1, @3, $4)); }
    | name_or_expression opt_blank integer_type_word opt_column_options
        { ACTION(g::column(CTX, OUT($$), 3, $1, @3, $4)); }
    | name_or_expression opt_blank numeric_type_word opt_column_options
        { ACTION(g::column(CTX, OUT($$), 11, $1, @3, $4)); }
    | name_or_expression opt_blank numeric_type_word opt_blank '(' opt_blank expression opt_blank
      ')' opt_column_options
        { ACTION(g::column_width(CTX, OUT($$), 11, $1, @3, $7, $10)); }
    | name_or_expression opt_blank numeric_type_word opt_blank '(' opt_blank expression opt_blank
      ',' opt_blank expression opt_blank ')' opt_column_options
        { ACTION(g::column_width_decimals(CTX, OUT($$), 11, $1, @3, $7, $11, $14)); }
    | name_or_expression opt_blank varchar_type_word opt_blank '(' opt_blank expression opt_blank
      ')' opt_column_options
        { ACTION(g::column_width(CTX, OUT($$), 14, $1, @3, $7, $10)); }
    | name_or_expression opt_blank varchar_type_word opt_column_options
        { ACTION(g::column(CTX, OUT($$), 14, $1, @3, $4)); }
    | name_or_expression opt_blank varbinary_type_word opt_blank '(' opt_blank expression
      opt_blank ')' opt_column_options
        { ACTION(g::column_width(CTX, OUT($$), 13, $1, @3, $7, $10)); }
    | name_or_expression opt_blank varbinary_type_word opt_column_options
        { ACTION(g::column(CTX, OUT($$), 13, $1, @3, $4)); }
    | name_or_expression opt_blank float_type_word opt_column_options
        { ACTION(g::column(CTX, OUT($$), 12, $1, @3, $4)); }
    | name_or_expression opt_blank float_type_word opt_blank '(' opt_blank expression opt_blank ')'
      opt_column_options
        { ACTION(g::column_width(CTX, OUT($$), 12, $1, @3, $7, $10)); }
    | name_or_expression opt_blank float_type_word opt_blank '(' opt_blank expression opt_blank
      ',' opt_blank expression opt_blank ')' opt_column_options
        { ACTION(g::column_width_decimals(CTX, OUT($$), 12, $1, @3, $7, $11, $14)); }
    ;

opt_blank
    : %empty    { $$ = tarvokit::scan_string_st{}; }
    | BLANK
    ;

line_end
    : NEWLINE
    | END
    ;

newline_end
    : opt_blank NEWLINE
    ;

statement_end
    : opt_blank NEWLINE
    | opt_blank END
    ;

unsigned_integer
    : digits            { ACTION(g::decimal_integer(CTX, OUT($$), @$, $1)); }
    | HEXNUM            { ACTION(g::hex_integer(CTX, OUT($$), @$, $1)); }
    ;

negative_integer
    : '-' digits        { ACTION(g::negative_integer(CTX, OUT($$), @$, $1, $2)); }
    ;

money_literal
    : '$' opt_blank decimal_digits  { ACTION(g::money_literal(CTX, OUT($$), @$, $1, $2, $3)); }
    | '$' opt_blank digits          { ACTION(g::money_literal(CTX, OUT($$), @$, $1, $2, $3)); }
    ;

decimal_literal
    : decimal_digits    { ACTION(g::decimal_literal(CTX, OUT($$), @$, $1)); }
    ;

digits
    : NUMBER            { ACTION(g::start_pieces(OUT($$), $1)); }
    | digits NUMBER     { ACTION(g::append_piece(OUT($$), $1, $2)); }
    ;

decimal_digits
    : digits '.' digits { ACTION(g::decimal_digits(OUT($$), $1, $2, $3)); }
    | '.' digits        { ACTION(g::decimal_digits(OUT($$), {}, $1, $2)); }
    | digits '.'        { ACTION(g::decimal_digits(OUT($$), $1, $2, {})); }
    ;
