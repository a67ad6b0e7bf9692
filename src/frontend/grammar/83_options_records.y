/* The option lists of the commands that change records: GATHER FROM, NAME
 * and MEMVAR, SCATTER TO, NAME and MEMVAR, APPEND, UNLOCK and COPY TO.
 *
 * The GATHER and SCATTER forms are told apart by the word only one of
 * their lists admits; a line of shared words only (SCATTER MEMO) reads as
 * every form and fails as ambiguous. COPY TO drops a repeated WITH CDX
 * without a report; the other lists report a repeat (event 0). */

%code {
#include "frontend/grammar/options_actions.h"
}

%type <option> gather_from_option gather_name_option gather_memvar_option
%type <option> scatter_to_option scatter_name_option scatter_memvar_option
%type <option> append_option unlock_option copy_option
%type <options> gather_from_options gather_name_options gather_memvar_options
%type <options> scatter_to_options scatter_name_options scatter_memvar_options
%type <options> append_options unlock_options copy_options

%%

gather_from_option
    : "MEMO"        { ACTION(g::flag_option(CTX, OUT($$), "MEMO", @$, @1)); }
    | "FROM" opt_blank expression
        { ACTION(g::value_option(CTX, OUT($$), "FROM", @$, @1, $3)); }
    ;

gather_from_options
    : gather_from_option                                { ACTION(g::start_options(OUT($$), $1)); }
    | gather_from_options opt_blank gather_from_option  { ACTION(g::push_option(CTX, OUT($$), $1, $3)); }
    ;

gather_name_option
    : "MEMO"        { ACTION(g::flag_option(CTX, OUT($$), "MEMO", @$, @1)); }
    | "NAME" opt_blank expression
        { ACTION(g::value_option(CTX, OUT($$), "NAME", @$, @1, $3)); }
    ;

gather_name_options
    : gather_name_option                                { ACTION(g::start_options(OUT($$), $1)); }
    | gather_name_options opt_blank gather_name_option  { ACTION(g::push_option(CTX, OUT($$), $1, $3)); }
    ;

gather_memvar_option
    : "MEMO"        { ACTION(g::flag_option(CTX, OUT($$), "MEMO", @$, @1)); }
    | "MEMVAR"      { ACTION(g::flag_option(CTX, OUT($$), "MEMVAR", @$, @1)); }
    ;

gather_memvar_options
    : gather_memvar_option                                  { ACTION(g::start_options(OUT($$), $1)); }
    | gather_memvar_options opt_blank gather_memvar_option  { ACTION(g::push_option(CTX, OUT($$), $1, $3)); }
    ;

scatter_to_option
    : "BLANK"       { ACTION(g::flag_option(CTX, OUT($$), "BLANK", @$, @1)); }
    | "MEMO"        { ACTION(g::flag_option(CTX, OUT($$), "MEMO", @$, @1)); }
    | "TO" opt_blank expression
        { ACTION(g::value_option(CTX, OUT($$), "TO", @$, @1, $3)); }
    ;

scatter_to_options
    : scatter_to_option                                 { ACTION(g::start_options(OUT($$), $1)); }
    | scatter_to_options opt_blank scatter_to_option    { ACTION(g::push_option(CTX, OUT($$), $1, $3)); }
    ;

scatter_name_option
    : "BLANK"       { ACTION(g::flag_option(CTX, OUT($$), "BLANK", @$, @1)); }
    | "MEMO"        { ACTION(g::flag_option(CTX, OUT($$), "MEMO", @$, @1)); }
    | "NAME" opt_blank expression
        { ACTION(g::value_option(CTX, OUT($$), "NAME", @$, @1, $3)); }
    | "ADDITIVE"    { ACTION(g::flag_option(CTX, OUT($$), "ADDITIVE", @$, @1)); }
    ;

scatter_name_options
    : scatter_name_option                                   { ACTION(g::start_options(OUT($$), $1)); }
    | scatter_name_options opt_blank scatter_name_option    { ACTION(g::push_option(CTX, OUT($$), $1, $3)); }
    ;

scatter_memvar_option
    : "BLANK"       { ACTION(g::flag_option(CTX, OUT($$), "BLANK", @$, @1)); }
    | "MEMO"        { ACTION(g::flag_option(CTX, OUT($$), "MEMO", @$, @1)); }
    | "MEMVAR"      { ACTION(g::flag_option(CTX, OUT($$), "MEMVAR", @$, @1)); }
    ;

scatter_memvar_options
    : scatter_memvar_option                                     { ACTION(g::start_options(OUT($$), $1)); }
    | scatter_memvar_options opt_blank scatter_memvar_option    { ACTION(g::push_option(CTX, OUT($$), $1, $3)); }
    ;

append_options
    : append_option                             { ACTION(g::start_options(OUT($$), $1)); }
    | append_options opt_blank append_option    { ACTION(g::push_option(CTX, OUT($$), $1, $3)); }
    ;

append_option
    : "BLANK"       { ACTION(g::flag_option(CTX, OUT($$), "BLANK", @$, @1)); }
    | in_clause
    | "NOMENU"      { ACTION(g::flag_option(CTX, OUT($$), "NOMENU", @$, @1)); }
    ;

unlock_options
    : unlock_option                             { ACTION(g::start_options(OUT($$), $1)); }
    | unlock_options opt_blank unlock_option    { ACTION(g::push_option(CTX, OUT($$), $1, $3)); }
    ;

unlock_option
    : in_clause
    | "RECORD" opt_blank expression
        { ACTION(g::value_option(CTX, OUT($$), "RECORD", @$, @1, $3)); }
    | "ALL"         { ACTION(g::flag_option(CTX, OUT($$), "ALL", @$, @1)); }
    ;

copy_option
    : "WITH" opt_blank "CDX"    { ACTION(g::words_option(CTX, OUT($$), "CDX", @$, {@1, @3})); }
    ;

copy_options
    : copy_option                           { ACTION(g::start_options(OUT($$), $1)); }
    | copy_options opt_blank copy_option    { ACTION(g::push_silently(OUT($$), $1, $3)); }
    ;
