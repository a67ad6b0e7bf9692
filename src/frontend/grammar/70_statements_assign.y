/* Assignment, "=" evaluation, STORE, "?" and "??" output, the text-merge
 * lines "\" and "\\", and TEXT, which opens a TEXT ... ENDTEXT block (the
 * lines inside it are parsed from START_TEXTLINE).
 *
 * A line that is only "\\" reads both as the two-backslash line with no
 * text and as one backslash followed by the text "\"; the two-backslash
 * reading has the higher priority, so such a line is an empty "\\" line
 * (with equal priorities it would fail as ambiguous). */

%code {
#include "frontend/grammar/statements_assign_actions.h"
}

%%

statement_body
    : '=' opt_blank expression statement_end
        { ACTION(g::send_class(CTX, tarvokit::SYNTAXINFO_OPERATOR, @1);
                 g::assign(OUT($$), @$, {}, $3)); }
    | '?' statement_end
        { ACTION(g::echo(OUT($$), @$, {}, 1)); }
    | '?' opt_blank expression_list statement_end
        { ACTION(g::echo(OUT($$), @$, $3, 1)); }
    | '?' '?' statement_end
        { ACTION(g::echo(OUT($$), @$, {}, 0)); }
    | '?' '?' opt_blank expression_list statement_end
        { ACTION(g::echo(OUT($$), @$, $4, 0)); }
    | '\\' line_end
        { ACTION(g::backslash_line(CTX, OUT($$), @$, {@1}, 1, $1, {})); }
    | '\\' '\\' line_end %dprec 2
        { ACTION(g::backslash_line(CTX, OUT($$), @$, {@1, @2}, 0, $1, {})); }
    | '\\' raw_text_after_backslash line_end %dprec 1
        { ACTION(g::backslash_line(CTX, OUT($$), @$, {@1}, 1, $1, $2)); }
    | '\\' '\\' raw_text line_end %dprec 2
        { ACTION(g::backslash_line(CTX, OUT($$), @$, {@1, @2}, 0, $1, $3)); }
    | assign_target opt_blank '=' opt_blank expression statement_end
        { ACTION(g::send_class(CTX, tarvokit::SYNTAXINFO_OPERATOR, @3);
                 g::assign(OUT($$), @$, $1, $5)); }
    | "TEXT" newline_end
        { ACTION(g::text_command(CTX, OUT($$), @$, @1, nullptr)); }
    | "TEXT" opt_blank text_options newline_end
        { ACTION(g::text_command(CTX, OUT($$), @$, @1, $3)); }
    | "STORE" opt_blank expression opt_blank "TO" opt_blank store_targets statement_end
        { ACTION(g::store(CTX, OUT($$), @$, @1, @5, $3, $7)); }
    ;
