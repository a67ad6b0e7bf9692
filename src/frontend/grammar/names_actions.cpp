// Actions of the rules of names, object paths, calls and comma lists.
#include "frontend/grammar/names_actions.h"

#include "tarvokit/trace.h"

namespace tarvokit::grammar {
namespace {

// Builds the nodes and source text of names, object paths, calls and comma lists as the parser
// reduces its rules. A path grows from its tail: an item starts a one-element list, earlier items
// are pushed to the front, and the path actions put the root in front last. Operand lists grow at
// the back instead, and operand_list_of turns one into a node that as_list can hand to a call or
// an index. Apart from the array declarator, the actions also join the text of blanks and
// punctuation, which the nodes do not receive. Results leave as raw pointers in *out; until then
// owners hold them, so an exception frees them.
void set_item(XBASESTYPE* out, Own<PathItem> item, Text text) noexcept {
    out->item = release(std::move(item), std::move(text));
}

void set_items(XBASESTYPE* out, Own<ptr_list<PathItem>> items, Text text) noexcept {
    out->items = release(std::move(items), std::move(text));
}

void set_operands(XBASESTYPE* out, Own<ptr_list<Operand>> list, Text text) noexcept {
    out->operands = release(std::move(list), std::move(text));
}

// The cast is unchecked, so the node must really be an OperandList, as operand_list_of makes it.
// Ownership stays with `node`; the caller releases it once the new parent exists.
OperandList* as_list(Own<Operand>& node) noexcept { return static_cast<OperandList*>(node.get()); }

}  // namespace

void name_item(Context const& ctx, XBASESTYPE* out, Loc const& span, Piece const& name) {
    TARVOKIT_TRACE();
    auto item = std::make_unique<NamePathItem>(span, name_of(ctx, name));
    set_item(out, std::move(item), text_of(name));
}

// The keyword is handled as an ordinary name, so the result is a NamePathItem made from the word
// itself; only the class event sets it apart.
void this_item(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& keyword_at,
               Piece const& keyword) {
    TARVOKIT_TRACE();
    send_class(ctx, SYNTAXINFO_KEYWORD, keyword_at);
    name_item(ctx, out, span, keyword);
}

void name_index_item(Context const& ctx, XBASESTYPE* out, Loc const& span, Piece const& name,
                     Piece const& b1, Piece const& open, Piece const& b2, Expr index,
                     Piece const& b3, Piece const& close) {
    TARVOKIT_TRACE();
    Text text = text_of(name, b1, open, b2, index.text, b3, close);
    auto item = std::make_unique<NameIndexPathItem>(span, name_of(ctx, name), as_list(index.node));
    // Released only after the constructor has returned: if building the item throws, index.node
    // still frees the list, and afterwards the item is its one owner.
    index.node.release();
    set_item(out, std::move(item), std::move(text));
}

void call_item(Context const& ctx, XBASESTYPE* out, Loc const& span, Piece const& name,
               Piece const& b1, Piece const& open, Piece const& b2, Expr args, Piece const& b3,
               Piece const& close) {
    TARVOKIT_TRACE();
    Text text = text_of(name, b1, open, b2, args.text, b3, close);
    auto item = std::make_unique<FunctionPathItem>(span, name_of(ctx, name), as_list(args.node));
    args.node.release();
    set_item(out, std::move(item), std::move(text));
}

void empty_call_item(Context const& ctx, XBASESTYPE* out, Loc const& span, Piece const& name,
                     Piece const& b1, Piece const& open, Loc const& blank_at, Piece const& b2,
                     Piece const& close) {
    TARVOKIT_TRACE();
    Text text = text_of(name, b1, open, b2, close);
    // A call without arguments still gets a list, with zero items, so FunctionPathItem is given a
    // list here just as in call_item.
    Own<OperandList> args = operand_list(blank_at, std::make_unique<ptr_list<Operand>>());
    auto item = std::make_unique<FunctionPathItem>(span, name_of(ctx, name), args.get());
    args.release();
    set_item(out, std::move(item), std::move(text));
}

void index_item(Context const& ctx, XBASESTYPE* out, Loc const& span, Piece const& open,
                Piece const& b1, Expr index, Piece const& b2, Piece const& close) {
    TARVOKIT_TRACE();
    Text text = text_of(open, b1, index.text, b2, close);
    auto item = std::make_unique<IndexPathItem>(span, as_list(index.node));
    index.node.release();
    set_item(out, std::move(item), std::move(text));
}

void start_items(XBASESTYPE* out, Item item) {
    auto list = list_of<PathItem>(std::move(item.node));
    set_items(out, std::move(list), std::move(item.text));
}

// The tail was reduced first, so the item goes in front to keep source order: item b with tail [c,
// d] gives [b, c, d]. The text is likewise joined from the item to the tail.
void prepend_item(XBASESTYPE* out, Item item, Piece const& blank, Items tail) {
    Text text = extend(std::move(item.text), blank, tail.text);
    tail.node->push_front(std::move(item.node));
    set_items(out, std::move(tail.node), std::move(text));
}

// Only text results here; no node records which operator was written. member_access puts this text
// before that of the member.
void operator_text(XBASESTYPE* out, std::initializer_list<Piece> pieces) {
    TextBuilder b;
    for (Piece const& p : pieces) b.add(p);
    out->pieces = b.take().release();
}

void member_access(XBASESTYPE* out, Words op, Piece const& blank, Item member) {
    Text text = extend(std::move(op.text), blank, member.text);
    auto list = list_of<PathItem>(std::move(member.node));
    set_items(out, std::move(list), std::move(text));
}

// The operator and blanks add to the text but not to the list: .b before a tail [c] with the text
// .c gives [b, c] and .b.c.
void member_access(XBASESTYPE* out, Words op, Piece const& b1, Item member, Piece const& b2,
                   Items tail) {
    Text text = extend(std::move(op.text), b1, member.text, b2, tail.text);
    tail.node->push_front(std::move(member.node));
    set_items(out, std::move(tail.node), std::move(text));
}

// `m` and `dot` survive only in the text and in the 1 passed to Path, where the other two path
// actions pass 0. The list starts at the root: m.a.b gives [a, b] with the text m.a.b.
void m_path(Context const& ctx, XBASESTYPE* out, Loc const& span, Piece const& m, Piece const& b1,
            Piece const& dot, Piece const& b2, Item root, Piece const& b3, Items members) {
    TARVOKIT_TRACE();
    Text text = text_of(m, b1, dot, b2, root.text, b3, members.text);
    members.node->push_front(std::move(root.node));
    auto path = std::make_unique<Path>(span, members.node.get(), 1);
    members.node.release();
    out->expr = release<Operand>(std::move(path), std::move(text));
}

void rooted_path(Context const& ctx, XBASESTYPE* out, Loc const& span, Item root,
                 Piece const& blank, Items members) {
    TARVOKIT_TRACE();
    Text text = extend(std::move(root.text), blank, members.text);
    members.node->push_front(std::move(root.node));
    auto path = std::make_unique<Path>(span, members.node.get(), 0);
    members.node.release();
    out->expr = release<Operand>(std::move(path), std::move(text));
}

void with_path(Context const& ctx, XBASESTYPE* out, Loc const& span, Loc const& members_at,
               Items members) {
    TARVOKIT_TRACE();
    // No root is written, so a WithPathItem takes its place at the front while the text stays as
    // it was: .a.b gives three items but still the text .a.b.
    members.node->push_front(std::make_unique<WithPathItem>(members_at));
    auto path = std::make_unique<Path>(span, members.node.get(), 0);
    members.node.release();
    out->expr = release<Operand>(std::move(path), std::move(members.text));
}

// All three parts stay with their owners until Definition exists and are then released together.
// The result has no text; those of the path and the dimensions are not passed on.
void path_array_declarator(XBASESTYPE* out, Expr path, Expr dimensions, Take<AsClause> type) {
    TARVOKIT_TRACE();
    auto definition = std::make_unique<Definition>(path.node.get(), as_list(dimensions.node),
                                                   type.get());
    path.node.release();
    dimensions.node.release();
    type.release();
    out->definition = definition.release();
}

void start_operands(XBASESTYPE* out, Expr first) {
    auto list = list_of<Operand>(std::move(first.node));
    set_operands(out, std::move(list), std::move(first.text));
}

void append_operand(XBASESTYPE* out, Operands list, Piece const& b1, Piece const& comma,
                    Piece const& b2, Expr item) {
    Text text = extend(std::move(list.text), b1, comma, b2, item.text);
    list.node->push_back(std::move(item.node));
    set_operands(out, std::move(list.node), std::move(text));
}

void omitted_pair(XBASESTYPE* out, Loc const& comma_at, Piece const& comma) {
    // One comma separates two places, so alone it means two omitted items, each a logical false. A
    // further comma through append_omitted makes three items for two commas.
    auto list = list_of<Operand>(std::make_unique<Const_Logical>(comma_at, false));
    list->push_back(std::make_unique<Const_Logical>(comma_at, false));
    set_operands(out, std::move(list), text_of(comma));
}

void omitted_then(XBASESTYPE* out, Loc const& comma_at, Piece const& comma, Piece const& blank,
                  Expr item) {
    Text text = text_of(comma, blank, item.text);
    auto list = list_of<Operand>(std::make_unique<Const_Logical>(comma_at, false));
    list->push_back(std::move(item.node));
    set_operands(out, std::move(list), std::move(text));
}

// [a] followed by a comma becomes [a, false], which keeps the number of items one above the number
// of commas.
void append_omitted(XBASESTYPE* out, Operands list, Piece const& blank, Loc const& comma_at,
                    Piece const& comma) {
    Text text = extend(std::move(list.text), blank, comma);
    list.node->push_back(std::make_unique<Const_Logical>(comma_at, false));
    set_operands(out, std::move(list.node), std::move(text));
}

// The finished list becomes an OperandList but travels as a plain Operand in out->expr; as_list
// reverses that conversion.
void operand_list_of(XBASESTYPE* out, Loc const& span, Operands list) {
    Own<OperandList> node = operand_list(span, std::move(list.node));
    out->expr = release<Operand>(std::move(node), std::move(list.text));
}

void reference(XBASESTYPE* out, Loc const& span, Piece const& at, Piece const& blank, Expr target) {
    Text text = text_of(at, blank, target.text);
    // The Reference holds only the target's node; the @ and the blank live on in the text alone.
    auto node = std::make_unique<Reference>(span, target.node.get());
    target.node.release();
    out->expr = release<Operand>(std::move(node), std::move(text));
}

}  // namespace tarvokit::grammar
