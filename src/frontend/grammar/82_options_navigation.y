/* The option lists of the commands that open tables and move through them:
 * GO/GOTO, SKIP, SEEK, SET ORDER, SET FILTER, INDEX, LOCATE and USE.
 *
 * INDEX ON/TAG/FOR, SET FILTER TO and LOCATE FOR/WHILE keep the exact
 * source text of their expression (a string constant) instead of its node:
 * the table layer compiles that text itself. A record number or a count
 * written without its keyword (GO 5, SKIP 3) is an option located at the
 * expression. SET ORDER drops a repeated option without a report; the other
 * lists report it (event 0). */

%code {
#include "frontend/grammar/options_actions.h"
}

%type <option> go_record go_bottom_option go_top_option seek_option set_order_option
%type <option> set_filter_option index_option locate_option use_option
%type <options> go_record_args go_bottom_options go_top_options skip_args seek_options
%type <options> set_order_options set_filter_options index_options locate_options use_options

%%

go_record
    : "RECORD" opt_blank expression %dprec 2
        { ACTION(g::located_option(CTX, OUT($$), "RECORD", @3, {@1}, $3)); }
    | expression %dprec 1
        { ACTION(g::located_option(CTX, OUT($$), "RECORD", @1, {}, $1)); }
    ;

go_record_args
    : go_record                         { ACTION(g::start_options(OUT($$), $1)); }
    | go_record opt_blank in_clause     { ACTION(g::options_of(OUT($$), $1, $3)); }
    | in_clause BLANK go_record         { ACTION(g::options_of(OUT($$), $1, $3)); }
    ;

go_bottom_option
    : "BOTTOM"      { ACTION(g::flag_option(CTX, OUT($$), "BOTTOM", @$, @1)); }
    | in_clause
    ;

go_bottom_options
    : go_bottom_option                              { ACTION(g::start_options(OUT($$), $1)); }
    | go_bottom_options opt_blank go_bottom_option  { ACTION(g::push_option(CTX, OUT($$), $1, $3)); }
    ;

go_top_option
    : "TOP"         { ACTION(g::flag_option(CTX, OUT($$), "TOP", @$, @1)); }
    | in_clause
    ;

go_top_options
    : go_top_option                             { ACTION(g::start_options(OUT($$), $1)); }
    | go_top_options opt_blank go_top_option    { ACTION(g::push_option(CTX, OUT($$), $1, $3)); }
    ;

skip_args
    : in_clause %dprec 2
        { ACTION(g::start_options(OUT($$), $1)); }
    | expression %dprec 1
        { ACTION(g::positional_options(OUT($$), "RECORDS", @1, $1)); }
    | in_clause BLANK expression %dprec 2
        { ACTION(g::option_then_positional(OUT($$), $1, "RECORDS", @3, $3)); }
    | expression opt_blank in_clause %dprec 1
        { ACTION(g::positional_then_option(OUT($$), "RECORDS", @1, $1, $3)); }
    ;

seek_option
    : "IN" opt_blank name_or_expression
        { ACTION(g::value_option(CTX, OUT($$), "IN", @$, @1, $3)); }
    | "RECORD" opt_blank expression
        { ACTION(g::value_option(CTX, OUT($$), "RECORD", @$, @1, $3)); }
    | "ASCENDING"   { ACTION(g::flag_option(CTX, OUT($$), "ASCENDING", @$, @1)); }
    | "DESCENDING"  { ACTION(g::flag_option(CTX, OUT($$), "DESCENDING", @$, @1)); }
    | "SAME"        { ACTION(g::flag_option(CTX, OUT($$), "SAME", @$, @1)); }
    | "AFTER"       { ACTION(g::flag_option(CTX, OUT($$), "AFTER", @$, @1)); }
    | "NEAR" opt_blank on_off
        { ACTION(g::value_option(CTX, OUT($$), "NEAR", @$, @1, $3)); }
    | "EXACT"       { ACTION(g::flag_option(CTX, OUT($$), "EXACT", @$, @1)); }
    | "PREFIX"      { ACTION(g::flag_option(CTX, OUT($$), "PREFIX", @$, @1)); }
    ;

seek_options
    : seek_option                           { ACTION(g::start_options(OUT($$), $1)); }
    | seek_options opt_blank seek_option    { ACTION(g::push_option(CTX, OUT($$), $1, $3)); }
    ;

set_order_option
    : "TAG" opt_blank name_or_expression
        { ACTION(g::value_option(CTX, OUT($$), "TAG", @$, @1, $3)); }
    | "ASCENDING"   { ACTION(g::flag_option(CTX, OUT($$), "ASCENDING", @$, @1)); }
    | "DESCENDING"  { ACTION(g::flag_option(CTX, OUT($$), "DESCENDING", @$, @1)); }
    ;

set_order_options
    : set_order_option                              { ACTION(g::start_options(OUT($$), $1)); }
    | set_order_options opt_blank set_order_option  { ACTION(g::push_silently(OUT($$), $1, $3)); }
    ;

set_filter_option
    : "TO" opt_blank expression
        { ACTION(g::text_option(CTX, OUT($$), "TO", @$, @1, @3, $3)); }
    | in_clause
    ;

set_filter_options
    : set_filter_option                                 { ACTION(g::start_options(OUT($$), $1)); }
    | set_filter_options opt_blank set_filter_option    { ACTION(g::push_option(CTX, OUT($$), $1, $3)); }
    ;

index_option
    : "ADDITIVE"    { ACTION(g::flag_option(CTX, OUT($$), "ADDITIVE", @$, @1)); }
    | "ASCENDING"   { ACTION(g::flag_option(CTX, OUT($$), "ASCENDING", @$, @1)); }
    | "CANDIDATE"   { ACTION(g::flag_option(CTX, OUT($$), "CANDIDATE", @$, @1)); }
    | "COLLATE" opt_blank expression
        { ACTION(g::value_option(CTX, OUT($$), "COLLATE", @$, @1, $3)); }
    | "DESCENDING"  { ACTION(g::flag_option(CTX, OUT($$), "DESCENDING", @$, @1)); }
    | "ON" opt_blank expression
        { ACTION(g::text_option(CTX, OUT($$), "ON", @$, @1, @3, $3)); }
    | "TAG" opt_blank name_or_expression
        { ACTION(g::text_option(CTX, OUT($$), "TAG", @$, @1, @3, $3)); }
    | "UNIQUE"      { ACTION(g::flag_option(CTX, OUT($$), "UNIQUE", @$, @1)); }
    | "BINARY"      { ACTION(g::flag_option(CTX, OUT($$), "BINARY", @$, @1)); }
    | "FOR" opt_blank expression
        { ACTION(g::text_option(CTX, OUT($$), "FOR", @$, @1, @3, $3)); }
    ;

index_options
    : index_option                          { ACTION(g::start_options(OUT($$), $1)); }
    | index_options opt_blank index_option  { ACTION(g::push_option(CTX, OUT($$), $1, $3)); }
    ;

locate_options
    : locate_option                             { ACTION(g::start_options(OUT($$), $1)); }
    | locate_options opt_blank locate_option    { ACTION(g::push_option(CTX, OUT($$), $1, $3)); }
    ;

locate_option
    : "FOR" opt_blank expression
        { ACTION(g::text_option(CTX, OUT($$), "FOR", @$, @1, @3, $3)); }
    | "WHILE" opt_blank expression
        { ACTION(g::text_option(CTX, OUT($$), "WHILE", @$, @1, @3, $3)); }
    | "REST"        { ACTION(g::flag_option(CTX, OUT($$), "REST", @$, @1)); }
    | "NOOPTIMIZE"  { ACTION(g::flag_option(CTX, OUT($$), "NOOPTIMIZE", @$, @1)); }
    ;

use_options
    : use_option                        { ACTION(g::start_options(OUT($$), $1)); }
    | use_options opt_blank use_option  { ACTION(g::push_option(CTX, OUT($$), $1, $3)); }
    ;

use_option
    : engine_clause
    | in_clause
    | "SHARED"      { ACTION(g::flag_option(CTX, OUT($$), "SHARED", @$, @1)); }
    | "EXCLUSIVE"   { ACTION(g::flag_option(CTX, OUT($$), "EXCLUSIVE", @$, @1)); }
    | "AGAIN"       { ACTION(g::flag_option(CTX, OUT($$), "AGAIN", @$, @1)); }
    | "ALIAS" opt_blank name_or_expression %dprec 1
        { ACTION(g::value_option(CTX, OUT($$), "ALIAS", @$, @1, $3)); }
    | "NOUPDATE"    { ACTION(g::flag_option(CTX, OUT($$), "NOUPDATE", @$, @1)); }
    ;
