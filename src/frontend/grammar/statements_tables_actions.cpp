// Actions of CREATE TABLE, CREATE CURSOR and ALTER TABLE.
#include "frontend/grammar/statements_tables_actions.h"

#include "tarvokit/trace.h"

namespace tarvokit::grammar {
// Builds the nodes for adding a column, dropping a column and creating a table or cursor. Each
// helper reports its keywords, constructs the node from raw pointers, and releases the owners only
// after the constructor has returned, so a throwing construction does not leak the sub-nodes.
void add_column(Context const& ctx, XBASESTYPE* out, Loc const& span,
                std::initializer_list<Loc> keywords, Expr table, Take<ColumnDefinition> column) {
    TARVOKIT_TRACE();
    send_keywords(ctx, keywords);
    // The statement brings no options of its own, so the node gets a new empty list, which it
    // takes over like the other parts.
    auto options = std::make_unique<option_ptr_list>();
    out->statement = new Cmd_AddColumn(span, table.node.get(), column.get(), options.get());
    table.node.release();
    column.release();
    options.release();
}

void drop_column(Context const& ctx, XBASESTYPE* out, Loc const& span,
                 std::initializer_list<Loc> keywords, Expr table, Expr column) {
    TARVOKIT_TRACE();
    send_keywords(ctx, keywords);
    out->statement = new Cmd_DropColumn(span, table.node.get(), column.node.get());
    table.node.release();
    column.node.release();
}

void create_table(Context const& ctx, XBASESTYPE* out, Loc const& span,
                  std::initializer_list<Loc> keywords, int is_cursor, Expr name,
                  Take<option_ptr_list> options, Take<ptr_list<ColumnDefinition>> columns) {
    TARVOKIT_TRACE();
    send_keywords(ctx, keywords);
    // Options and columns are passed on unchanged, so a null list reaches the node as null.
    out->statement =
        new Cmd_CreateTable(span, is_cursor, name.node.get(), options.get(), columns.get());
    name.node.release();
    options.release();
    columns.release();
}

}  // namespace tarvokit::grammar
