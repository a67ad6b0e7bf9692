/* Start rules and statement lines.
 *
 * A run parses one logical line (or one expression or operand), chosen by
 * the start token the Scanner hands out first, and ends as soon as its start
 * rule is reduced: the start rule sends the statement (event 1) or the
 * operand (event 2) and accepts. Block structure is not in the grammar:
 * IF, ELSE and ENDIF each parse to a statement of their own and the code
 * generator pairs them.
 *
 * Statement rules (statement_body, in the statements_*.y fragments) send
 * class 1 for their keywords, move the nodes of their sub-values into the
 * new statement (the source pieces are released), locate the statement at
 * the rule's span unless said otherwise, and send no event 1 themselves. */

%code {
#include "frontend/grammar/lines_actions.h"
}

%type <statement> statement_line statement_body tail_text_statement
%type <text> function_keyword textmerge_keyword
%type <number> function_intro

%%

parse_start
    : START_STATEMENT statement_line
        { ACTION(g::deliver_statement(CTX, @2, $2)); YYACCEPT; }
    | START_TEXTLINE line_end %dprec 1
        { ACTION(g::empty_text_line(CTX, @$, @2)); YYACCEPT; }
    | START_TEXTLINE raw_text line_end %dprec 2
        { ACTION(g::text_line(CTX, @$, @2, $2)); YYACCEPT; }
    | START_TEXTLINE opt_blank "ENDTEXT" opt_raw_text line_end %dprec 3
        { ACTION(g::endtext_line(CTX, @$, @3)); YYACCEPT; }
    | START_MACROLINE macro_line line_end %dprec 1
        { ACTION(g::macro_statement(CTX, @2, $2)); YYACCEPT; }
    | START_MACROLINE "IF" macro_line line_end %dprec 2
        { ACTION(g::macro_condition(CTX, tarvokit::STMT_IF, {@2}, $3)); YYACCEPT; }
    | START_MACROLINE "DO" opt_blank "WHILE" macro_line line_end %dprec 2
        { ACTION(g::macro_condition(CTX, tarvokit::STMT_DO_WHILE, {@2, @4}, $5)); YYACCEPT; }
    | START_MACROLINE "SCAN" macro_line line_end %dprec 2
        { ACTION(g::macro_scan(CTX, @2, $3)); YYACCEPT; }
    | START_EXPRESSION opt_blank expression
        { ACTION(g::deliver_operand(CTX, @3, $3)); YYACCEPT; }
    | START_OPERAND opt_blank unary_expression
        { ACTION(g::deliver_operand(CTX, @3, $3)); YYACCEPT; }
    ;

function_keyword
    : "FUNCTION"    { ACTION(g::send_class(CTX, tarvokit::SYNTAXINFO_KEYWORD, @1)); }
    | "PROCEDURE"   { ACTION(g::send_class(CTX, tarvokit::SYNTAXINFO_KEYWORD, @1)); }
    ;

textmerge_keyword
    : "TEXT"        { ACTION(g::send_class(CTX, tarvokit::SYNTAXINFO_KEYWORD, @1)); }
    | "TEXTMERGE"   { ACTION(g::send_class(CTX, tarvokit::SYNTAXINFO_KEYWORD, @1)); }
    ;

function_intro
    : function_keyword      { $$ = 1; }
    | "PROTECTED" opt_blank function_keyword
        { ACTION(g::send_class(CTX, tarvokit::SYNTAXINFO_KEYWORD, @1)); $$ = 2; }
    | "HIDDEN" opt_blank function_keyword
        { ACTION(g::send_class(CTX, tarvokit::SYNTAXINFO_KEYWORD, @1)); $$ = 4; }
    ;

statement_line
    : statement_body %dprec 3
    | function_call statement_end %dprec 2  { ACTION(g::bare_operand(OUT($$), @$, $1)); }
    | object_path statement_end %dprec 2    { ACTION(g::bare_operand(OUT($$), @$, $1)); }
    | tail_text_statement %dprec 1
    ;

tail_text_statement
    : "ELSE" opt_raw_text line_end
        { ACTION(g::keyword_statement(CTX, OUT($$), @$, @1, tarvokit::STMT_ELSE)); }
    | "ENDDO" opt_raw_text line_end
        { ACTION(g::keyword_command(CTX, OUT($$), @$, @1, tarvokit::STMT_ENDDO)); }
    | "ENDFOR" opt_raw_text line_end
        { ACTION(g::keyword_statement(CTX, OUT($$), @$, @1, tarvokit::STMT_ENDFOR)); }
    | "ENDIF" opt_raw_text line_end
        { ACTION(g::keyword_statement(CTX, OUT($$), @$, @1, tarvokit::STMT_ENDIF)); }
    | "ENDSCAN" opt_raw_text line_end
        { ACTION(g::keyword_command(CTX, OUT($$), @$, @1, tarvokit::STMT_ENDSCAN)); }
    | "EXIT" opt_raw_text line_end
        { ACTION(g::keyword_statement(CTX, OUT($$), @$, @1, tarvokit::STMT_EXIT)); }
    | "LOOP" opt_raw_text line_end
        { ACTION(g::keyword_statement(CTX, OUT($$), @$, @1, tarvokit::STMT_LOOP)); }
    | "NEXT" opt_raw_text line_end
        { ACTION(g::keyword_statement(CTX, OUT($$), @$, @1, tarvokit::STMT_ENDFOR)); }
    | "NOTE" raw_text line_end
        { ACTION(g::note_line(CTX, OUT($$), @1, @2, $2)); }
    | "QUIT" opt_raw_text line_end
        { ACTION(g::keyword_command(CTX, OUT($$), @$, @1, tarvokit::STMT_QUIT)); }
    ;
