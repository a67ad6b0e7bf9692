/* The option lists of SCAN, DO, FOR EACH and SET TEXT/TEXTMERGE. A repeated
 * option is reported (event 0) and the first one kept.
 *
 * SET TEXTMERGE TO alone is the flag "TO"; TO MEMVAR name is the option
 * "TO_MEMVAR" holding the name. */

%code {
#include "frontend/grammar/options_actions.h"
}

%type <option> scan_option do_option each_binding set_text_option
%type <options> scan_options do_options each_bindings set_text_options

%%

scan_option
    : "NOOPTIMIZE"  { ACTION(g::flag_option(CTX, OUT($$), "NOOPTIMIZE", @$, @1)); }
    | "REST"        { ACTION(g::flag_option(CTX, OUT($$), "REST", @$, @1)); }
    | "FOR" opt_blank expression
        { ACTION(g::value_option(CTX, OUT($$), "FOR", @$, @1, $3)); }
    | "WHILE" opt_blank expression
        { ACTION(g::value_option(CTX, OUT($$), "WHILE", @$, @1, $3)); }
    ;

scan_options
    : scan_option                           { ACTION(g::start_options(OUT($$), $1)); }
    | scan_options opt_blank scan_option    { ACTION(g::push_option(CTX, OUT($$), $1, $3)); }
    ;

/* The IN of DO names a program file, read like DO's own file name: a
   dotted name (lib.prg) is the file's name, not an object path. */
do_option
    : "WITH" opt_blank argument_list
        { ACTION(g::value_option(CTX, OUT($$), "WITH", @$, @1, $3)); }
    | "IN" opt_blank file_name
        { ACTION(g::value_option(CTX, OUT($$), "IN", @$, @1, $3)); }
    ;

do_options
    : do_option                         { ACTION(g::start_options(OUT($$), $1)); }
    | do_options opt_blank do_option    { ACTION(g::push_option(CTX, OUT($$), $1, $3)); }
    ;

each_binding
    : "KEY" opt_blank var_name
        { ACTION(g::located_option(CTX, OUT($$), "KEY", @1, {@1}, $3)); }
    | "VALUE" opt_blank var_name
        { ACTION(g::located_option(CTX, OUT($$), "VALUE", @1, {@1}, $3)); }
    ;

each_bindings
    : each_binding                          { ACTION(g::start_options(OUT($$), $1)); }
    | each_bindings opt_blank each_binding  { ACTION(g::push_option(CTX, OUT($$), $1, $3)); }
    ;

set_text_options
    : set_text_option                               { ACTION(g::start_options(OUT($$), $1)); }
    | set_text_options opt_blank set_text_option    { ACTION(g::push_option(CTX, OUT($$), $1, $3)); }
    ;

set_text_option
    : "ON"          { ACTION(g::flag_option(CTX, OUT($$), "ON", @$, @1)); }
    | "OFF"         { ACTION(g::flag_option(CTX, OUT($$), "OFF", @$, @1)); }
    | "TO"          { ACTION(g::flag_option(CTX, OUT($$), "TO", @$, @1)); }
    | "TO" opt_blank "MEMVAR" opt_blank name_or_expression
        { ACTION(g::located_option(CTX, OUT($$), "TO_MEMVAR", @$, {@1, @3}, $5)); }
    | "ADDITIVE"    { ACTION(g::flag_option(CTX, OUT($$), "ADDITIVE", @$, @1)); }
    | "SHOW"        { ACTION(g::flag_option(CTX, OUT($$), "SHOW", @$, @1)); }
    | "NOSHOW"      { ACTION(g::flag_option(CTX, OUT($$), "NOSHOW", @$, @1)); }
    ;
