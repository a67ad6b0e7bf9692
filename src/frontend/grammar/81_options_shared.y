/* Pieces that several commands share: the IN alias clause, the ON/OFF
 * value of settings and of SEEK ... NEAR, and the optional STEP of FOR. */

%code {
#include "frontend/grammar/options_actions.h"
}

%type <option> in_clause
%type <expr> on_off opt_step

%%

in_clause
    : "IN" opt_blank name_or_expression { ACTION(g::value_option(CTX, OUT($$), "IN", @$, @1, $3)); }
    ;

on_off
    : "ON"      { ACTION(g::on_off(CTX, OUT($$), @1, true, $1)); }
    | "OFF"     { ACTION(g::on_off(CTX, OUT($$), @1, false, $1)); }
    ;

opt_step
    : %empty    { ACTION(g::no_step(OUT($$))); }
    | opt_blank "STEP" opt_blank expression
        { ACTION(g::step(CTX, OUT($$), @2, $1, $2, $3, $4)); }
    ;
