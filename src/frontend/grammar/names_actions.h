// Actions of the rules of names, object paths, calls and comma lists.
#pragma once

#include <initializer_list>

#include "frontend/grammar/action_support.h"

namespace tarvokit::grammar {

// Path items.
void name_item(Context const& ctx, XBASESTYPE* out, Loc const& span, Piece const& name);
void this_item(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& keyword_at,
               Piece const& keyword);
void name_index_item(Context const& ctx, XBASESTYPE* out, Loc const& span, Piece const& name,
                     Piece const& b1, Piece const& open, Piece const& b2, Expr index,
                     Piece const& b3, Piece const& close);
void call_item(Context const& ctx, XBASESTYPE* out, Loc const& span, Piece const& name,
               Piece const& b1, Piece const& open, Piece const& b2, Expr args, Piece const& b3,
               Piece const& close);
// name( ): the empty argument list is located at the blank before ")".
void empty_call_item(Context const& ctx, XBASESTYPE* out, Loc const& span, Piece const& name,
                     Piece const& b1, Piece const& open, Loc const& blank_at, Piece const& b2,
                     Piece const& close);
void index_item(Context const& ctx, XBASESTYPE* out, Loc const& span, Piece const& open,
                Piece const& b1, Expr index, Piece const& b2, Piece const& close);

// Item lists.
void start_items(XBASESTYPE* out, Item item);
void prepend_item(XBASESTYPE* out, Item item, Piece const& blank, Items tail);
void operator_text(XBASESTYPE* out, std::initializer_list<Piece> pieces);
void member_access(XBASESTYPE* out, Words op, Piece const& blank, Item member);
void member_access(XBASESTYPE* out, Words op, Piece const& b1, Item member, Piece const& b2,
                   Items tail);

// Paths.
void m_path(Context const& ctx, XBASESTYPE* out, Loc const& span, Piece const& m, Piece const& b1,
            Piece const& dot, Piece const& b2, Item root, Piece const& b3, Items members);
void rooted_path(Context const& ctx, XBASESTYPE* out, Loc const& span, Item root,
                 Piece const& blank, Items members);
void with_path(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& members_at,
               Items members);
void path_array_declarator(XBASESTYPE* out, Expr path, Expr dimensions, Take<AsClause> type);

// Operand lists.
void start_operands(XBASESTYPE* out, Expr first);
void append_operand(XBASESTYPE* out, Operands list, Piece const& b1, Piece const& comma,
                    Piece const& b2, Expr item);
// "," alone: two omitted items at the comma.
void omitted_pair(XBASESTYPE* out, Loc const& comma_at, Piece const& comma);
// "," then an item: an omitted item at the comma, then the item.
void omitted_then(XBASESTYPE* out, Loc const& comma_at, Piece const& comma, Piece const& blank,
                  Expr item);
// A trailing ",": an omitted item at that comma.
void append_omitted(XBASESTYPE* out, Operands list, Piece const& blank, Loc const& comma_at,
                    Piece const& comma);
void operand_list_of(XBASESTYPE* out, Loc const& span, Operands list);

// @name and @path.
void reference(XBASESTYPE* out, Loc const& span, Piece const& at, Piece const& blank, Expr target);

}  // namespace tarvokit::grammar
