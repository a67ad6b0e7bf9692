/* Commands that open tables and move through them: USE, SELECT, SET
 * DATASESSION, GO/GOTO, SKIP, SEEK/FIND, LOCATE and CONTINUE, SET ORDER,
 * SET FILTER, INDEX and REINDEX, BROWSE and DISPLAY STRUCTURE.
 *
 * Each is a BasicCommand whose options come from its clause list; the
 * command's positional operand (the file of USE, the alias of SELECT, the
 * value of SEEK ...) joins the list under a fixed name after the clauses.
 * GO TOP and GO BOTTOM rank above GO with a record expression, so that TOP
 * and BOTTOM are read as words, not as variables. Likewise SET ORDER TO
 * with its clauses first ranks above SET ORDER TO with a tag operand: in
 * SET ORDER TO TAG (name) the words TAG (name) also read as a call of a
 * function TAG, and the two readings would otherwise fail as ambiguous. */

%code {
#include "frontend/grammar/command_actions.h"
}

%type <text> go_keyword seek_keyword

%%

go_keyword
    : "GO"      { ACTION(g::send_class(CTX, tarvokit::SYNTAXINFO_KEYWORD, @1)); }
    | "GOTO"    { ACTION(g::send_class(CTX, tarvokit::SYNTAXINFO_KEYWORD, @1)); }
    ;

seek_keyword
    : "SEEK"    { ACTION(g::send_class(CTX, tarvokit::SYNTAXINFO_KEYWORD, @1)); }
    | "FIND"    { ACTION(g::send_class(CTX, tarvokit::SYNTAXINFO_KEYWORD, @1)); }
    ;

statement_body
    : "BROWSE" statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_BROWSE, nullptr)); }
    | "SET" opt_blank "FILTER" opt_blank "TO" statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1, @3, @5}, tarvokit::STMT_SET_FILTER_TO, nullptr)); }
    | "SET" opt_blank "FILTER" opt_blank set_filter_options statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1, @3}, tarvokit::STMT_SET_FILTER_TO, $5)); }
    | "SET" opt_blank "DATASESSION" opt_blank "TO" statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1, @3, @5}, tarvokit::STMT_SET_DATASESSION_TO,
                            nullptr)); }
    | "SET" opt_blank "DATASESSION" opt_blank "TO" opt_blank expression statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1, @3, @5}, tarvokit::STMT_SET_DATASESSION_TO,
                            nullptr, {"TO", @7, $7})); }
    | "USE" BLANK file_name opt_blank use_options statement_end %dprec 1
        { ACTION(g::command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_USE, $5, {"FILENAME", @3, $3})); }
    | "USE" BLANK file_name statement_end %dprec 1
        { ACTION(g::command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_USE, nullptr,
                            {"FILENAME", @3, $3})); }
    | "USE" opt_blank "IN" opt_blank name_or_expression statement_end %dprec 2
        { ACTION(g::command(CTX, OUT($$), @$, {@1, @3}, tarvokit::STMT_USE, nullptr, {"IN", @5, $5})); }
    | "USE" statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_USE, nullptr)); }
    | "SELECT" opt_blank name_or_expression statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_SELECT, nullptr, {"ALIAS", @3, $3})); }
    | "SKIP" statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_SKIP, nullptr)); }
    | "SKIP" opt_blank skip_args statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_SKIP, $3)); }
    | go_keyword opt_blank go_top_options statement_end %dprec 2
        { ACTION(g::command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_GO_TOP, $3)); }
    | go_keyword opt_blank go_bottom_options statement_end %dprec 2
        { ACTION(g::command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_GO_BOTTOM, $3)); }
    | go_keyword opt_blank go_record_args statement_end %dprec 1
        { ACTION(g::command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_GO_RECORD, $3)); }
    | "INDEX" opt_blank index_options statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_INDEX, $3)); }
    | "LOCATE" opt_blank locate_options statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_LOCATE, $3)); }
    | "CONTINUE" statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_CONTINUE, nullptr)); }
    | "REINDEX" statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_REINDEX, nullptr)); }
    | "SET" opt_blank "ORDER" opt_blank "TO" statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1, @3, @5}, tarvokit::STMT_SET_ORDER_TO, nullptr)); }
    | "SET" opt_blank "ORDER" opt_blank "TO" opt_blank name_or_expression statement_end %dprec 1
        { ACTION(g::command(CTX, OUT($$), @$, {@1, @3, @5}, tarvokit::STMT_SET_ORDER_TO, nullptr,
                            {"TAG", @7, $7})); }
    | "SET" opt_blank "ORDER" opt_blank "TO" opt_blank name_or_expression opt_blank
      set_order_options statement_end %dprec 1
        { ACTION(g::command(CTX, OUT($$), @$, {@1, @3, @5}, tarvokit::STMT_SET_ORDER_TO, $9,
                            {"TAG", @7, $7})); }
    | "SET" opt_blank "ORDER" opt_blank "TO" opt_blank set_order_options statement_end %dprec 2
        { ACTION(g::command(CTX, OUT($$), @$, {@1, @3, @5}, tarvokit::STMT_SET_ORDER_TO, $7)); }
    | seek_keyword opt_blank expression statement_end %dprec 2
        { ACTION(g::command(CTX, OUT($$), @$, {}, tarvokit::STMT_SEEK, nullptr,
                            {"EXPRESSION", @3, $3})); }
    | seek_keyword opt_blank expression opt_blank seek_options statement_end %dprec 2
        { ACTION(g::command(CTX, OUT($$), @$, {}, tarvokit::STMT_SEEK, $5, {"EXPRESSION", @3, $3})); }
    | "DISPLAY" opt_blank "STRUCTURE" statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1, @3}, tarvokit::STMT_DISPLAY_STRUCTURE, nullptr)); }
    ;
