/* Control flow, errors and program calls: the lines that open, continue and
 * close the blocks IF, DO WHILE, DO CASE, FOR, FOR EACH, SCAN, TRY and WITH;
 * RETURN; ERROR, THROW, ASSERT, CANCEL and SUSPEND; DO of a program file.
 * Every line is a node of its own; the code generator pairs the lines of a
 * block. ELSE, ENDDO, ENDFOR, NEXT, ENDIF, ENDSCAN, EXIT, LOOP and QUIT are
 * block-ending lines (60_lines.y).
 *
 * Priorities: "IF x THEN" ranks above "IF x" read with a THEN expression,
 * and "DO WHILE x" (3) and "DO CASE" (2) rank above DO of a program named
 * WHILE or CASE (1). */

%code {
#include "frontend/grammar/statements_control_actions.h"
}

%type <flag> opt_object_clause

%%

statement_body
    : "ASSERT" opt_blank expression statement_end
        { ACTION(g::assert_command(CTX, OUT($$), @$, @1, @3, $3)); }
    | "CANCEL" statement_end
        { ACTION(g::plain_command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_CANCEL)); }
    | "ENDWITH" statement_end
        { ACTION(g::plain_command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_ENDWITH)); }
    | "ERROR" opt_blank expression opt_blank ',' opt_blank expression statement_end
        { ACTION(g::error_command(CTX, OUT($$), @$, @1, $3, $7)); }
    | "ERROR" opt_blank expression statement_end
        { ACTION(g::error_command(CTX, OUT($$), @$, @1, $3, {})); }
    | "FOR" opt_blank var_name opt_blank '=' opt_blank expression opt_blank "TO" opt_blank
      expression opt_step statement_end
        { ACTION(g::for_statement(CTX, OUT($$), @$, @1, @5, @9, $3, $7, $11, $12)); }
    | "FOR" opt_blank "EACH" opt_blank var_name opt_blank "IN" opt_blank expression
      opt_object_clause statement_end
        { ACTION(g::for_each(CTX, OUT($$), @$, {@1, @3, @7}, nullptr, $5, $9, $10, @10)); }
    | "FOR" opt_blank "EACH" opt_blank each_bindings opt_blank "IN" opt_blank expression
      opt_object_clause statement_end
        { ACTION(g::for_each(CTX, OUT($$), @$, {@1, @3, @7}, $5, {}, $9, $10, @10)); }
    | "IF" opt_blank expression statement_end %dprec 1
        { ACTION(g::condition_statement(CTX, OUT($$), @$, {@1}, tarvokit::STMT_IF, $3)); }
    | "IF" opt_blank expression opt_blank "THEN" statement_end %dprec 2
        { ACTION(g::condition_statement(CTX, OUT($$), @$, {@1, @5}, tarvokit::STMT_IF, $3)); }
    | "RETURN" statement_end
        { ACTION(g::return_true(CTX, OUT($$), @$, @1)); }
    | "RETURN" opt_blank expression statement_end
        { ACTION(g::operand_command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_RETURN, $3)); }
    | "RETURN" opt_blank '@' opt_blank function_call statement_end
        { ACTION(g::return_reference(CTX, OUT($$), @$, @1, $5)); }
    | "RETURN" opt_blank '@' opt_blank object_path statement_end
        { ACTION(g::return_reference(CTX, OUT($$), @$, @1, $5)); }
    | "WITH" BLANK expression statement_end
        { ACTION(g::operand_command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_WITH, $3)); }
    | "SUSPEND" statement_end
        { ACTION(g::plain_statement(CTX, OUT($$), @$, {@1}, tarvokit::STMT_SUSPEND)); }
    | "DO" opt_blank "WHILE" opt_blank expression statement_end %dprec 3
        { ACTION(g::condition_statement(CTX, OUT($$), @$, {@1, @3}, tarvokit::STMT_DO_WHILE, $5)); }
    | "DO" opt_blank "CASE" statement_end %dprec 2
        { ACTION(g::plain_statement(CTX, OUT($$), @$, {@1, @3}, tarvokit::STMT_DO_CASE)); }
    | "DO" BLANK file_name statement_end %dprec 1
        { ACTION(g::do_command(CTX, OUT($$), @$, @1, $3, nullptr)); }
    | "DO" BLANK file_name opt_blank do_options statement_end %dprec 1
        { ACTION(g::do_command(CTX, OUT($$), @$, @1, $3, $5)); }
    | "CASE" opt_blank expression statement_end
        { ACTION(g::operand_command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_CASE, $3)); }
    | "OTHERWISE" statement_end
        { ACTION(g::plain_statement(CTX, OUT($$), @$, {@1}, tarvokit::STMT_OTHERWISE)); }
    | "ENDCASE" statement_end
        { ACTION(g::plain_statement(CTX, OUT($$), @$, {@1}, tarvokit::STMT_ENDCASE)); }
    | "TRY" statement_end
        { ACTION(g::plain_statement(CTX, OUT($$), @$, {@1}, tarvokit::STMT_TRY)); }
    | "CATCH" statement_end
        { ACTION(g::catch_statement(CTX, OUT($$), @$, {@1}, {}, {})); }
    | "CATCH" opt_blank "TO" opt_blank var_name statement_end
        { ACTION(g::catch_statement(CTX, OUT($$), @$, {@1, @3}, $5, {})); }
    | "CATCH" opt_blank "TO" opt_blank var_name opt_blank "WHEN" opt_blank expression statement_end
        { ACTION(g::catch_statement(CTX, OUT($$), @$, {@1, @3, @7}, $5, $9)); }
    | "THROW" opt_blank expression statement_end
        { ACTION(g::throw_command(CTX, OUT($$), @$, @1, $3)); }
    | "FINALLY" statement_end
        { ACTION(g::plain_statement(CTX, OUT($$), @$, {@1}, tarvokit::STMT_FINALLY)); }
    | "ENDTRY" statement_end
        { ACTION(g::plain_statement(CTX, OUT($$), @$, {@1}, tarvokit::STMT_ENDTRY)); }
    | "SCAN" statement_end
        { ACTION(g::scan_command(CTX, OUT($$), @$, @1, nullptr)); }
    | "SCAN" opt_blank scan_options statement_end
        { ACTION(g::scan_command(CTX, OUT($$), @$, @1, $3)); }
    ;

/* FOXOBJECT after the collection of FOR EACH. */
opt_object_clause
    : %empty                    { $$ = false; }
    | opt_blank "FOXOBJECT"     { ACTION(g::object_clause(CTX, OUT($$), @2)); }
    ;
