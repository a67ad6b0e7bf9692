/* Statements that declare rather than do: LOCAL, PUBLIC, PRIVATE,
 * DIMENSION, PARAMETERS, LPARAMETERS, HIDDEN and PROTECTED, FUNCTION and
 * PROCEDURE headers with ENDFUNC/ENDPROC, DEFINE CLASS with ENDDEFINE,
 * DECLARE of an external library function, EXTERNAL ARRAY, IMPORTS and
 * #PRAGMA.
 *
 * Two rules differ from their first design, which could not parse normal
 * lines: DECLARE admits the blanks before the function name and before the
 * parameter list, and PRIVATE ALL LIKE/EXCEPT read their pattern up to the
 * line end, leaving trailing blanks out of the pattern (before, trailing
 * blanks made two parses of equal priority). */

%code {
#include "frontend/grammar/statements_declarations_actions.h"
}

%%

statement_body
    : "DEFINE" opt_blank "CLASS" opt_blank identifier opt_blank as_clause opt_olepublic
      statement_end
        { ACTION(g::define_class(CTX, OUT($$), @1, @3, $5, $7, $8)); }
    | "ENDDEFINE" statement_end
        { ACTION(g::keyword_statement(CTX, OUT($$), @1, @1, tarvokit::STMT_ENDDEFINE)); }
    | "ENDFUNC" statement_end
        { ACTION(g::keyword_statement(CTX, OUT($$), @1, @1, tarvokit::STMT_ENDFUNC)); }
    | "ENDPROC" statement_end
        { ACTION(g::keyword_statement(CTX, OUT($$), @1, @1, tarvokit::STMT_ENDFUNC)); }
    | function_intro opt_blank identifier opt_as_clause statement_end
        { ACTION(g::function_header(CTX, OUT($$), @$, $1, $3, nullptr, $4)); }
    | function_intro opt_blank identifier opt_blank '(' opt_blank ')' opt_as_clause statement_end
        { ACTION(g::function_header(CTX, OUT($$), @$, $1, $3, nullptr, $8)); }
    | function_intro opt_blank identifier opt_blank '(' opt_blank parameter_list opt_blank ')'
      opt_as_clause statement_end
        { ACTION(g::function_header(CTX, OUT($$), @$, $1, $3, $7, $10)); }
    | "LPARAMETERS" opt_blank parameter_list statement_end
        { ACTION(g::declaration_list(CTX, OUT($$), @1, {@1}, tarvokit::STMT_LPARAMETERS, $3)); }
    | "PARAMETERS" opt_blank parameter_list statement_end
        { ACTION(g::declaration_list(CTX, OUT($$), @1, {@1}, tarvokit::STMT_PARAMETERS, $3)); }
    | "LOCAL" opt_blank declaration_list statement_end
        { ACTION(g::declaration_list(CTX, OUT($$), @$, {@1}, tarvokit::STMT_LOCAL, $3)); }
    | "LOCAL" opt_blank "ARRAY" opt_blank array_declarator_list statement_end
        { ACTION(g::declaration_list(CTX, OUT($$), @$, {@1, @3}, tarvokit::STMT_LOCAL, $5)); }
    | "PUBLIC" opt_blank declaration_list statement_end
        { ACTION(g::declaration_list(CTX, OUT($$), @$, {@1}, tarvokit::STMT_PUBLIC, $3)); }
    | "PRIVATE" opt_blank private_list statement_end %dprec 1
        { ACTION(g::declaration_list(CTX, OUT($$), @$, {@1}, tarvokit::STMT_PRIVATE, $3)); }
    | "PRIVATE" opt_blank "ALL" statement_end %dprec 2
        { ACTION(g::private_pattern(CTX, OUT($$), @$, {@1, @3}, nullptr, {})); }
    | "PRIVATE" opt_blank "ALL" opt_blank "EXCEPT" BLANK raw_text line_end %dprec 2
        { ACTION(g::private_pattern(CTX, OUT($$), @$, {@1, @3, @5}, "EXCEPT", $7)); }
    | "PRIVATE" opt_blank "ALL" opt_blank "LIKE" BLANK raw_text line_end %dprec 2
        { ACTION(g::private_pattern(CTX, OUT($$), @$, {@1, @3, @5}, "LIKE", $7)); }
    | "HIDDEN" opt_blank hidden_list statement_end
        { ACTION(g::declaration_list(CTX, OUT($$), @$, {@1}, tarvokit::STMT_HIDDEN, $3)); }
    | "PROTECTED" opt_blank protected_list statement_end
        { ACTION(g::declaration_list(CTX, OUT($$), @$, {@1}, tarvokit::STMT_PROTECTED, $3)); }
    | "DIMENSION" opt_blank dimension_list statement_end %dprec 2
        { ACTION(g::declaration_list(CTX, OUT($$), @$, {@1}, tarvokit::STMT_DIMENSION, $3)); }
    | "DECLARE" opt_declare_type BLANK identifier opt_blank "IN" BLANK file_name statement_end
      %dprec 2
        { ACTION(g::declare(CTX, OUT($$), @$, @1, @6, $2, $4, $8, nullptr)); }
    | "DECLARE" opt_declare_type BLANK identifier opt_blank "IN" BLANK file_name BLANK
      declare_param_list statement_end %dprec 1
        { ACTION(g::declare(CTX, OUT($$), @$, @1, @6, $2, $4, $8, $10)); }
    | "EXTERNAL" opt_blank "ARRAY" opt_blank expression_list statement_end
        { ACTION(g::operand_statement(CTX, OUT($$), @$, {@1, @3}, tarvokit::STMT_EXTERNAL_ARRAY, $5)); }
    | "IMPORTS" BLANK file_name statement_end
        { ACTION(g::operand_statement(CTX, OUT($$), @$, {@1}, tarvokit::STMT_IMPORTS, $3)); }
    | '#' "PRAGMA" opt_blank identifier opt_blank '(' opt_blank argument_list opt_blank ')'
      statement_end
        { ACTION(g::pragma(CTX, OUT($$), @$, $4, $8)); }
    ;
