/* Table-structure statements with node classes of their own: CREATE TABLE,
 * CREATE CURSOR, ALTER TABLE ... ADD COLUMN and ALTER TABLE ... DROP
 * COLUMN. */

%code {
#include "frontend/grammar/statements_tables_actions.h"
}

%%

statement_body
    : "ALTER" opt_blank "TABLE" opt_blank file_name opt_blank "ADD" opt_blank "COLUMN" opt_blank
      column_definition statement_end
        { ACTION(g::add_column(CTX, OUT($$), @$, {@1, @3, @7, @9}, $5, $11)); }
    | "ALTER" opt_blank "TABLE" opt_blank file_name opt_blank "DROP" opt_blank "COLUMN" opt_blank
      name_or_expression statement_end
        { ACTION(g::drop_column(CTX, OUT($$), @$, {@1, @3, @7, @9}, $5, $11)); }
    | "CREATE" opt_blank "CURSOR" opt_blank name_or_expression opt_create_table_options opt_blank
      '(' opt_blank column_definition_list opt_blank ')' statement_end
        { ACTION(g::create_table(CTX, OUT($$), @$, {@1, @3}, 1, $5, $6, $10)); }
    | "CREATE" opt_blank "TABLE" opt_blank file_name opt_create_table_options opt_blank
      '(' opt_blank column_definition_list opt_blank ')' statement_end
        { ACTION(g::create_table(CTX, OUT($$), @$, {@1, @3}, 0, $5, $6, $10)); }
    ;
