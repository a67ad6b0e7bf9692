/* Pieces several statements share: the text of a runtime-macro line, the
 * free text after keywords such as ENDIF, the parameter and type words of
 * DECLARE, and the CODEPAGE = and ENGINE = clauses of CREATE TABLE and
 * CREATE CURSOR. Clauses become Option records under the names the code
 * generator looks them up by. */

%code {
#include "frontend/grammar/clauses_actions.h"
}

%type <macro_text> macro_text
%type <macro_line> macro_line
%type <declare_params> declare_param_list
%type <declare_param> declare_param
%type <number> opt_declare_type declare_type
%type <option> codepage_clause engine_clause create_table_option
%type <options> create_table_options opt_create_table_options

%%

macro_text
    : '&' identifier %dprec 4           { ACTION(g::start_macro_text(OUT($$), 'V', $2)); }
    | raw_token %dprec 3                { ACTION(g::start_macro_text(OUT($$), 'S', $1)); }
    | macro_text '&' identifier %dprec 2 { ACTION(g::append_macro_text(OUT($$), $1, 'V', $3)); }
    | macro_text raw_token %dprec 1     { ACTION(g::append_macro_text(OUT($$), $1, 'S', $2)); }
    ;

macro_line
    : macro_text
        {
            int failed = 1;
            ACTION(failed = g::macro_line(CTX, OUT($$), @1, $1));
            if (failed) YYERROR;
        }
    ;

opt_raw_text
    : %empty
    | raw_text      { ACTION(g::comment_text(CTX, @1, $1)); }
    ;

declare_param_list
    : %empty
        { ACTION(g::start_declare_params(OUT($$), nullptr)); }
    | declare_param
        { ACTION(g::start_declare_params(OUT($$), $1)); }
    | declare_param opt_blank ',' opt_blank declare_param_list
        { ACTION(g::prepend_declare_param(OUT($$), $1, $5)); }
    ;

declare_param
    : declare_type opt_blank '@' identifier     { ACTION(g::declare_param(OUT($$), $1, true)); }
    | declare_type opt_blank identifier %dprec 1 { ACTION(g::declare_param(OUT($$), $1, false)); }
    | declare_type %dprec 2                     { ACTION(g::declare_param(OUT($$), $1, false)); }
    | declare_type opt_blank '@'                { ACTION(g::declare_param(OUT($$), $1, true)); }
    ;

opt_declare_type
    : %empty                    { $$ = 0; }
    | opt_blank declare_type    { $$ = $2; }
    ;

declare_type
    : "SHORT"       { ACTION(g::send_class(CTX, tarvokit::SYNTAXINFO_KEYWORD, @1)); $$ = 1; }
    | "INTEGER"     { ACTION(g::send_class(CTX, tarvokit::SYNTAXINFO_KEYWORD, @1)); $$ = 2; }
    | "LONG"        { ACTION(g::send_class(CTX, tarvokit::SYNTAXINFO_KEYWORD, @1)); $$ = 2; }
    | "LONG" opt_blank "LONG"
        { ACTION(g::send_class(CTX, tarvokit::SYNTAXINFO_KEYWORD, @1);
                 g::send_class(CTX, tarvokit::SYNTAXINFO_KEYWORD, @3)); $$ = 3; }
    | "SINGLE"      { ACTION(g::send_class(CTX, tarvokit::SYNTAXINFO_KEYWORD, @1)); $$ = 4; }
    | "DOUBLE"      { ACTION(g::send_class(CTX, tarvokit::SYNTAXINFO_KEYWORD, @1)); $$ = 5; }
    | "STRING"      { ACTION(g::send_class(CTX, tarvokit::SYNTAXINFO_KEYWORD, @1)); $$ = 6; }
    | "BINARY"      { ACTION(g::send_class(CTX, tarvokit::SYNTAXINFO_KEYWORD, @1)); $$ = 7; }
    | "OBJECT"      { ACTION(g::send_class(CTX, tarvokit::SYNTAXINFO_KEYWORD, @1)); $$ = 8; }
    ;

codepage_clause
    : "CODEPAGE" opt_blank '=' opt_blank expression
        { ACTION(g::assigned_option(CTX, OUT($$), "CODEPAGE", @1, @3, $5)); }
    ;

engine_clause
    : "ENGINE" opt_blank '=' opt_blank name_or_expression
        { ACTION(g::assigned_option(CTX, OUT($$), "ENGINE", @1, @3, $5)); }
    ;

create_table_option
    : codepage_clause
    | engine_clause
    ;

create_table_options
    : create_table_option
        { ACTION(g::start_options(OUT($$), $1)); }
    | create_table_options opt_blank create_table_option
        { ACTION(g::push_option(CTX, OUT($$), $1, $3)); }
    ;

opt_create_table_options
    : %empty                            { ACTION(g::empty_options(OUT($$))); }
    | opt_blank create_table_options    { $$ = $2; }
    ;
