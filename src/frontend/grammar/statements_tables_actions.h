// Actions of CREATE TABLE, CREATE CURSOR and ALTER TABLE.
#pragma once

#include <initializer_list>

#include "frontend/grammar/action_support.h"

namespace tarvokit::grammar {

// Declares the helpers that store a table-definition node in out->statement and move the passed
// sub-nodes into it, so callers must not use those afterwards.
void add_column(Context const& ctx, XBASESTYPE* out, Loc const& span,
                std::initializer_list<Loc> keywords, Expr table, Take<ColumnDefinition> column);
void drop_column(Context const& ctx, XBASESTYPE* out, Loc const& span,
                 std::initializer_list<Loc> keywords, Expr table, Expr column);
// One helper serves both CREATE forms; is_cursor is handed to the node unchanged.
void create_table(Context const& ctx, XBASESTYPE* out, Loc const& span,
                  std::initializer_list<Loc> keywords, int is_cursor, Expr name,
                  Take<option_ptr_list> options, Take<ptr_list<ColumnDefinition>> columns);

}  // namespace tarvokit::grammar
