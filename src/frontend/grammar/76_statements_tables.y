/* Commands that change records and tables: CREATE TABLE and CREATE CURSOR,
 * ALTER TABLE ... ADD COLUMN and DROP COLUMN (node classes of their own),
 * and the BasicCommands APPEND, DELETE, RECALL, REPLACE, SCATTER, GATHER,
 * PACK, ZAP, UNLOCK, DROP TABLE, RENAME TABLE, COPY TO, DELETE TAG and the
 * transaction statements BEGIN TRANSACTION, END TRANSACTION and ROLLBACK.
 *
 * The three SCATTER and the three GATHER forms are told apart by their
 * option lists alone (see 83_options_records.y). DELETE TAG ALL ranks above
 * DELETE TAG with a tag named ALL. */

%code {
#include "frontend/grammar/command_actions.h"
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
        | "APPEND" opt_blank append_options statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_APPEND, $3)); }
    | "BEGIN" opt_blank "TRANSACTION" statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1, @3}, tarvokit::STMT_BEGIN_TRANSACTION, nullptr)); }
    | "DELETE" opt_blank "TAG" opt_blank name_or_expression statement_end %dprec 1
        { ACTION(g::command(CTX, OUT($$), @$, {@1, @3}, tarvokit::STMT_DELETE_TAG, nullptr,
                            {"TAG", @5, $5})); }
    | "DELETE" opt_blank "TAG" opt_blank "ALL" statement_end %dprec 2
        { ACTION(g::command(CTX, OUT($$), @$, {@1, @3, @5}, tarvokit::STMT_DELETE_ALL_TAGS, nullptr)); }
    | "END" opt_blank "TRANSACTION" statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1, @3}, tarvokit::STMT_END_TRANSACTION, nullptr)); }
    | "ROLLBACK" statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_ROLLBACK, nullptr)); }
    | "PACK" statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_PACK, nullptr)); }
    | "ZAP" statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_ZAP, nullptr)); }
    | "REPLACE" opt_blank name_or_expression opt_blank "WITH" opt_blank expression statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1, @5}, tarvokit::STMT_REPLACE, nullptr,
                            {"FIELD", @3, $3}, {"VALUE", @7, $7})); }
    | "REPLACE" opt_blank name_or_expression opt_blank "WITH" opt_blank expression opt_blank
      "IN" opt_blank name_or_expression statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1, @5, @9}, tarvokit::STMT_REPLACE, nullptr,
                            {"FIELD", @3, $3}, {"VALUE", @7, $7}, {"IN", @11, $11})); }
    | "SCATTER" opt_blank scatter_to_options statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_SCATTER_TO, $3)); }
    | "SCATTER" opt_blank scatter_memvar_options statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_SCATTER_MEMVAR, $3)); }
    | "SCATTER" opt_blank scatter_name_options statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_SCATTER_NAME, $3)); }
    | "GATHER" opt_blank gather_from_options statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_GATHER_FROM, $3)); }
    | "GATHER" opt_blank gather_memvar_options statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_GATHER_MEMVAR, $3)); }
    | "GATHER" opt_blank gather_name_options statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_GATHER_NAME, $3)); }
    | "DROP" BLANK "TABLE" BLANK file_name statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1, @3}, tarvokit::STMT_DROP_TABLE, nullptr,
                            {"FILENAME", @5, $5})); }
    | "RENAME" BLANK "TABLE" BLANK file_name BLANK "TO" BLANK file_name statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1, @3, @7}, tarvokit::STMT_RENAME_TABLE, nullptr,
                            {"FROM", @5, $5}, {"TO", @9, $9})); }
    | "DELETE" statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_DELETE_RECORD, nullptr)); }
    | "RECALL" statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_RECALL_RECORD, nullptr)); }
    | "UNLOCK" statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_UNLOCK, nullptr)); }
    | "UNLOCK" opt_blank unlock_options statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1}, tarvokit::STMT_UNLOCK, $3)); }
    | "COPY" opt_blank "TO" BLANK file_name statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1, @3}, tarvokit::STMT_COPY_TO, nullptr,
                            {"FILENAME", @5, $5})); }
    | "COPY" opt_blank "TO" BLANK file_name opt_blank copy_options statement_end
        { ACTION(g::command(CTX, OUT($$), @$, {@1, @3}, tarvokit::STMT_COPY_TO, $7,
                            {"FILENAME", @5, $5})); }
    ;
