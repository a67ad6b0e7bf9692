// Test harness of the parser: see parse_harness.h.
#include "parse_harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "frontend/ast_declaration.h"
#include "frontend/operand_path.h"
#include "frontend/option.h"
#include "frontend/parse_events.h"
#include "frontend/parser.h"
#include "frontend/scanner.h"
#include "frontend/statement_types.h"
#include "frontend/tokenizer.h"
#include "tarvokit/charset.h"

using namespace tarvokit;

namespace parse_test {
namespace {

// Renders syntax trees as compact text and runs single parses, so that a test can compare a whole
// tree with one string. The two render overloads recurse through the small text helpers, which
// call render again for nested operands. parse tokenizes its input, runs XBASEparse over a Scanner
// and lets on_event fill an Outcome, reached through the Recorder passed as user pointer. The
// Outcome owns the delivered tree and the source text from which locations are cut.
// expect_accepted and expect_rejected compare such an Outcome with one corpus line.
std::string bytes(String const& s) { return std::string(s.read(), s.size()); }

std::string string_text(String const& s) {
    if (s.get_charset() == Charset::utf32le) {
        std::string out;
        // Keeps the lowest byte of each little-endian four-byte unit, so U+0141 shows as byte
        // 0x41, the letter A. The bound i + 3 < size skips an incomplete unit at the end: six
        // bytes give one character.
        for (size_t i = 0; i + 3 < s.size(); i += 4) out.push_back(s.read()[i]);
        return "U32'" + out + "'";
    }
    if (s.get_charset() == Charset::binary) {
        static char const hex[] = "0123456789abcdef";
        std::string out = "0h";
        for (size_t i = 0; i < s.size(); ++i) {
            // Plain char may be signed, and a negative value would index before the hex table.
            // Byte 0xAB becomes 171, then digits 10 and 11, "ab".
            unsigned char c = static_cast<unsigned char>(s.read()[i]);
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
        return out;
    }
    return "'" + bytes(s) + "'";
}

// Uses the stream's default six significant digits, so 1234567.0 becomes 1.23457e+06; expected
// texts must be written in that form.
std::string number_text(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// A missing list gives "null" and an empty one "[]", so expected trees can tell the two apart.
std::string list_text(OperandList const* list) {
    if (list == nullptr) return "null";
    std::string out = "[";
    for (size_t i = 0; i < list->count; ++i) {
        if (i) out += ", ";
        out += render(list->items[i]);
    }
    // Reads one slot past the last item: an array of count items needs count + 1 slots, the last
    // one null. A list without an array skips the check.
    if (list->items && list->items[list->count] != nullptr) out += " (unterminated)";
    return out + "]";
}

std::string args_text(OperandList const* list) {
    std::string s = list_text(list);
    // Swaps the outer brackets for parentheses: "[a, b]" has six characters, so four are taken
    // from position 1, giving "(a, b)".
    return "(" + s.substr(1, s.size() - 2) + ")";
}

// The table is indexed by the operator's number, so its order must match the operator enumeration:
// 0 is "+", 15 is "$". Numbers outside 0 to 15 give "?".
char const* binary_symbol(int op) {
    static char const* symbols[] = {"+", "-", "*", "/", "%", "^", "=", "<", "<=", ">",
                                    ">=", "<>", "==", "and", "or", "$"};
    return op >= 0 && op < 16 ? symbols[op] : "?";
}

std::string item_text(PathItem const* item) {
    switch (item->item_kind) {
    case PATH_ITEM_NAME: return bytes(static_cast<NamePathItem const*>(item)->name);
    case PATH_ITEM_NAME_INDEX: {
        auto* i = static_cast<NameIndexPathItem const*>(item);
        return bytes(i->name) + list_text(i->index);
    }
    case PATH_ITEM_FUNCTION: {
        auto* i = static_cast<FunctionPathItem const*>(item);
        return bytes(i->name) + args_text(i->args);
    }
    case PATH_ITEM_INDEX: return list_text(static_cast<IndexPathItem const*>(item)->index);
    case PATH_ITEM_WITH: return "<with>";
    }
    return "?";
}

std::string constant_text(Constant const* c) {
    switch (c->constant_type) {
    case CONST_LOGICAL: return static_cast<Const_Logical const*>(c)->value ? ".T." : ".F.";
    case CONST_NULL: return ".NULL.";
    case CONST_INTEGER: return std::to_string(static_cast<Const_Integer const*>(c)->value);
    case CONST_NUMERIC: {
        auto const& v = static_cast<Const_Numeric const*>(c)->value;
        return number_text(v.value) + "d" + std::to_string(v.decimals);
    }
    case CONST_MONEY: {
        auto const& m = static_cast<Const_Money const*>(c)->value;
        // Joins the three parts into one signed count of ten-thousandths. With hi and mid 0 and lo
        // 123456, the division below gives 12 and 3456, printed as $12.3456.
        __int128 count = (static_cast<__int128>(m.hi) << 64) | (static_cast<__int128>(m.mid) << 32) | m.lo;
        bool negative = count < 0;
        // The sign is taken off before dividing, as the remainder would otherwise be negative too.
        // It is printed separately because a whole part of 0 can't carry it: -5000 becomes
        // $-0.5000.
        if (negative) count = -count;
        long long whole = static_cast<long long>(count / 10000);
        int fraction = static_cast<int>(count % 10000);
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "$%s%lld.%04d", negative ? "-" : "", whole, fraction);
        return buffer;
    }
    case CONST_DATE: return "date:" + std::to_string(static_cast<Const_Date const*>(c)->value);
    case CONST_DATETIME: {
        int64_t bits = static_cast<Const_Datetime const*>(c)->value;
        datetime_st dt;
        // Copies the 64 bits into the day and millisecond fields; a pointer cast would break the
        // aliasing rules. datetime_st must be no larger than the eight bytes of bits.
        std::memcpy(&dt, &bits, sizeof dt);
        return "datetime:" + std::to_string(dt.day) + "+" + std::to_string(dt.milliseconds);
    }
    case CONST_STRING: return string_text(static_cast<Const_String const*>(c)->value);
    }
    return "?const";
}

std::string options_text(option_ptr_list const* options) {
    if (options == nullptr) return "";
    std::string out = "{";
    bool first = true;
    for (auto const& [name, option] : *options) {
        if (!first) out += ", ";
        first = false;
        out += bytes(option->name);
        // An option without a value shows its name alone, so a pair of options may read {a, b=1}.
        if (option->value) out += "=" + render(option->value);
    }
    return out + "}";
}

std::string as_text(AsClause const* as) {
    if (as == nullptr) return "";
    std::string out = " as " + bytes(as->type_name);
    if (as->of_library) out += " of " + render(as->of_library);
    return out;
}

std::string definition_text(Definition const* d) {
    std::string out = render(d->name);
    if (d->dimensions) out += list_text(d->dimensions);
    return out + as_text(d->type);
}

std::string definitions_text(ptr_list<Definition> const* list) {
    if (list == nullptr) return "null";
    std::string out = "(";
    bool first = true;
    for (Definition* d : *list) {
        if (!first) out += ", ";
        first = false;
        out += definition_text(d);
    }
    return out + ")";
}

std::string macro_text(MacroItem* const* items, size_t count) {
    std::string out = "<";
    for (size_t i = 0; i < count; ++i) {
        if (i) out += " ";
        // The kind is made a string first, because adding a character to a literal would move the
        // pointer instead of joining text.
        out += std::string(1, items[i]->kind) + "'" + bytes(items[i]->text) + "'";
    }
    return out + ">";
}

// The type is dereferenced directly and must be present, while a missing name, width or decimals
// shows as "-" through render.
std::string column_text(ColumnDefinition const* c) {
    return render(c->name) + " " + std::to_string(c->type->value) + " " + render(c->width) + " " +
           render(c->decimals) + options_text(c->options);
}

std::string kind_name(int kind) {
    // Takes the first table entry with this code and skips the five characters of its STMT_
    // prefix. A code not in the table falls through to "kind" and its number.
    for (size_t i = 0; i < statement_type_table_size; ++i)
        if (statement_type_table[i].code == kind) return statement_type_table[i].enumerator + 5;
    return "kind" + std::to_string(kind);
}

}  // namespace

// The casts rely on the kind tag, which must match the object's real type. A null operand gives
// "-", so callers can pass optional parts unchecked.
std::string render(Operand const* op) {
    if (op == nullptr) return "-";
    switch (op->kind) {
    case OPERAND_LIST: return list_text(static_cast<OperandList const*>(op));
    case OPERAND_NAME: return "name:" + bytes(static_cast<NameOperand const*>(op)->name);
    case OPERAND_CONSTANT: return constant_text(static_cast<Constant const*>(op));
    case OPERAND_VARIABLE: {
        auto* v = static_cast<Variable const*>(op);
        return (v->m_prefix ? "M." : "") + bytes(v->name);
    }
    case OPERAND_VARIABLE_WITH_INDEX: {
        auto* v = static_cast<VariableWithIndex const*>(op);
        return render(v->variable) + list_text(v->index);
    }
    case OPERAND_PATH: {
        auto* p = static_cast<Path const*>(op);
        std::string out = p->m_prefix ? "path{M: " : "path{";
        bool first = true;
        if (p->items) {
            for (PathItem* item : *p->items) {
                if (!first) out += " ";
                first = false;
                out += item_text(item);
            }
        }
        return out + "}";
    }
    case OPERAND_REFERENCE: return "@" + render(static_cast<Reference const*>(op)->target);
    case OPERAND_UNARY: {
        auto* u = static_cast<UnaryOperator const*>(op);
        // Parentheses are nodes of their own, so (x) and x render differently. Any operator other
        // than Parens and Not is shown as neg.
        if (u->op == UnaryOperator::Parens) return "(" + render(u->operand) + ")";
        return (u->op == UnaryOperator::Not ? "not(" : "neg(") + render(u->operand) + ")";
    }
    case OPERAND_BINARY: {
        auto* b = static_cast<BinaryOperator const*>(op);
        // The braces make the grouping visible: a product below a sum reads {1 + {2 * 3}}.
        return "{" + render(b->left) + " " + binary_symbol(b->op) + " " + render(b->right) + "}";
    }
    case OPERAND_FUNCTION_CALL: {
        auto* f = static_cast<FunctionCall const*>(op);
        return bytes(f->name) + args_text(f->args);
    }
    }
    return "?operand";
}

// Tries the statement types in turn and the first cast that succeeds decides the text. A type
// derived from another one listed here must therefore be tested before its base. A type that
// matches none gives its kind name alone.
std::string render(Statement const* s) {
    if (s == nullptr) return "null";
    std::string kind = kind_name(s->kind);
    if (auto* c = dynamic_cast<BasicCommand const*>(s)) {
        std::string out = kind + options_text(c->options);
        if (c->args) out += macro_text(c->args, c->arg_count);
        return out;
    }
    if (auto* a = dynamic_cast<Cmd_Assign const*>(s))
        return kind + "(" + render(a->target) + ", " + render(a->value) + ")";
    if (auto* e = dynamic_cast<Cmd_Echo const*>(s))
        return kind + std::to_string(e->new_line) + list_text(e->values);
    if (auto* t = dynamic_cast<Cmd_TextLine const*>(s))
        return kind + std::to_string(t->new_line) + "'" + bytes(t->text) + "'";
    if (auto* st = dynamic_cast<Cmd_Store const*>(s))
        return kind + "(" + render(st->value) + " -> " + list_text(st->targets) + ")";
    if (auto* d = dynamic_cast<Cmd_DeclarationList const*>(s)) return kind + definitions_text(d->items);
    if (auto* f = dynamic_cast<Cmd_Function const*>(s))
        return kind + " " + bytes(f->name) + " vis=" + std::to_string(f->visibility) +
               (f->parameters ? " " + definitions_text(f->parameters) : "") + as_text(f->result_type);
    if (auto* d = dynamic_cast<Cmd_DefineClass const*>(s))
        return kind + " " + bytes(d->class_name) + as_text(d->parent) +
               (d->olepublic ? " olepublic" : "");
    if (auto* d = dynamic_cast<Cmd_Declare const*>(s)) {
        std::string out = kind + " " + bytes(d->function_name) + " type=" +
                          std::to_string(d->result_type) + " in " + render(d->library) + " (";
        for (size_t i = 0; i < d->parameter_count; ++i) {
            if (i) out += ", ";
            out += std::to_string(d->parameters[i].type) + (d->parameters[i].by_reference ? "@" : "");
        }
        return out + ")";
    }
    if (auto* o = dynamic_cast<Cmd_Operand const*>(s)) return kind + "(" + render(o->operand) + ")";
    if (auto* p = dynamic_cast<Cmd_Pragma const*>(s))
        return kind + " " + bytes(p->name) + args_text(p->args);
    if (auto* p = dynamic_cast<Cmd_PrivatePattern const*>(s))
        return kind + " like='" + bytes(p->like) + "' except='" + bytes(p->except) + "'";
    // The condition and the macro items are each optional and are shown only when present, the
    // condition first.
    if (auto* c = dynamic_cast<Cmd_Condition const*>(s))
        return kind + (c->condition ? "(" + render(c->condition) + ")" : "") +
               (c->macro_items ? macro_text(c->macro_items, c->macro_count) : "");
    if (auto* m = dynamic_cast<Cmd_MacroLine const*>(s)) return kind + macro_text(m->items, m->count);
    if (auto* c = dynamic_cast<Cmd_CreateTable const*>(s)) {
        // The stored column count is printed beside the columns themselves, so a count that
        // disagrees with the list shows up in the tree text.
        std::string out = kind + (c->is_cursor ? " cursor " : " table ") + render(c->name) +
                          " n=" + std::to_string(c->column_count->value) + options_text(c->options) + " (";
        bool first = true;
        for (ColumnDefinition* col : *c->columns) {
            if (!first) out += "; ";
            first = false;
            out += column_text(col);
        }
        return out + ")";
    }
    if (auto* a = dynamic_cast<Cmd_AddColumn const*>(s))
        return kind + " " + render(a->table) + " (" + column_text(a->column) + ")" + options_text(a->options);
    if (auto* d = dynamic_cast<Cmd_DropColumn const*>(s))
        return kind + " " + render(d->table) + " " + render(d->column);
    return kind;
}

// ---- running a parse ----

namespace {

struct Recorder {
    Outcome* out;
};

char const* class_tag(long long c) {
    switch (c) {
    case SYNTAXINFO_VARIABLE: return "V:";
    case SYNTAXINFO_KEYWORD: return "K:";
    case SYNTAXINFO_OPERATOR: return "O:";
    case SYNTAXINFO_NUMBER: return "L:";
    case SYNTAXINFO_COMMENT: return "C:";
    }
    return "?:";
}

// Receives the parser's events during XBASEparse. Statements and operands go into the tree and are
// counted as deliveries; the other events become tagged strings, kept in the order they arrive.
void on_event(void* user, ParseEvent event, parse_event_st const& value,
              document_location_st const& at) {
    Outcome& out = *static_cast<Recorder*>(user)->out;
    switch (event) {
    case EVENT_SEMANTIC_ERROR: {
        error_location_st const* e = value.error;
        // The event's location must run from the start of the error to the end of the surrounding
        // span; both ends are checked against the error record.
        EXPECT_EQ(e->error.start.byte_offset, at.start.byte_offset);
        EXPECT_EQ(e->span.end.byte_offset, at.end.byte_offset);
        out.events.push_back("E:" + out.text_at(at));
        break;
    }
    case EVENT_STATEMENT:
        ++out.deliveries;
        // The Outcome takes ownership of the statement here. A second delivery would destroy the
        // first and replace its text, which is why deliveries are counted as well.
        out.statement.reset(value.statement);
        out.tree = render(out.statement.get());
        out.delivered_at = at;
        break;
    case EVENT_OPERAND:
        ++out.deliveries;
        out.operand.reset(value.operand);
        out.tree = render(out.operand.get());
        out.delivered_at = at;
        break;
    case EVENT_SYNTAX_CLASS: out.events.push_back(class_tag(value.syntax_class) + out.text_at(at)); break;
    case EVENT_MACRO_LINE: out.events.push_back("M:" + out.text_at(at)); break;
    case EVENT_FUNCTION_CALL:
        out.events.push_back("F:" + bytes(value.call->name));
        break;
    // Unknown events are recorded too, so that they make a comparison of the event text fail.
    default: out.events.push_back("?" + std::to_string(event));
    }
}

}  // namespace

std::string Outcome::text_at(document_location_st const& at) const {
    // Offsets count bytes and the end is exclusive: 3 to 5 gives two bytes, and equal offsets give
    // an empty text. The end may equal the source size.
    int b = at.start.byte_offset, e = at.end.byte_offset;
    if (b < 0 || e < b || static_cast<size_t>(e) > source.size()) return "<bad location>";
    return source.substr(b, e - b);
}

std::string Outcome::events_text() const {
    std::string out;
    for (auto const& e : events) {
        if (!out.empty()) out += " ";
        out += e;
    }
    return out;
}

Outcome parse(std::string const& text, int start, bool with_callback) {
    Outcome out;
    // The text is copied first because the tokenizer is given pointers into this copy, which has
    // to stay in place until the parse is over.
    out.source = text;
    std::vector<token_st> tokens;
    tokenize(out.source.data(), out.source.data() + out.source.size(), Charset::utf8, &tokens);
    token_st start_token{};
    // The start token's kind selects what the grammar parses, such as a statement or an
    // expression; its other fields stay zero.
    start_token.kind = start;
    token_st* begin = tokens.data();
    token_st* end = tokens.data() + tokens.size();
    Scanner scanner(begin, end, start_token);
    Recorder recorder{&out};
    // Without the callback no tree, events or deliveries are recorded, leaving only the result and
    // the error fields.
    out.result = XBASEparse(&scanner, &recorder, with_callback ? on_event : nullptr);
    if (out.result != 0) {
        out.error_code = scanner.error_code;
        out.error_at = out.text_at(scanner.error_location);
    }
    return out;
}

}  // namespace parse_test

namespace parse_test {

void expect_accepted(Accepted const& c) {
    SCOPED_TRACE(std::string("input: ") + c.input);
    Outcome o = parse(c.input, c.start);
    EXPECT_EQ(o.result, 0) << "code " << o.error_code << " at [" << o.error_at << "]";
    EXPECT_EQ(o.deliveries, 1);
    EXPECT_EQ(o.tree, c.tree);
    // A null event text skips this comparison, while an empty one demands that no such events were
    // sent.
    if (c.events) {
        EXPECT_EQ(o.events_text(), c.events);
    }
}

void expect_rejected(Rejected const& c) {
    SCOPED_TRACE(std::string("input: ") + c.input);
    Outcome o = parse(c.input, c.start);
    EXPECT_EQ(o.result, c.result);
    EXPECT_EQ(o.error_code, c.code);
    EXPECT_EQ(o.error_at, c.error_at);
    // A failing parse must not deliver a tree, even if it has already sent other events.
    EXPECT_EQ(o.deliveries, 0);
}

}  // namespace parse_test
