// Statement compilers of text merge: TEXT ... ENDTEXT and the one-line
// forms (a backslash or two at the start of the line). SET TEXTMERGE is a
// run-time setting, so each statement is compiled twice, plain and merging,
// and a test at run time picks one.
//
// A template line is split once, here: literal stretches become (0, text)
// pairs, each <<expression>> a (1, value) pair, line breaks (2, "\n").
//   TEXT:  textmerge-on? true-jump on | plain block | jump end | on: merging
//          block | end:
//   lines: textmerge-on? true-jump on | textmerge(0, text[, 2, "\n"]) | jump
//          after | on: textmerge(pieces) | after:
#include <memory>
#include <string>
#include <vector>

#include "codegen/build_input.h"
#include "codegen/codegen.h"
#include "codegen/statement_compilers.h"
#include "frontend/option.h"
#include "frontend/statement_types.h"
#include "tarvokit/charset.h"

namespace tarvokit {

namespace {

using piece_list = std::vector<std::unique_ptr<Operand>>;

// Starting value for the type info of a compiled operand. It is constant, so callers copy it into
// a local and pass the address of the copy, which the compile functions can then write to.
constexpr compiler_type_info_st fresh_info{0, false, -1};
constexpr document_location_st nowhere{};

// Takes the half-open byte range from `from` up to but not including `to`. The callers cut at "<<"
// and ">>" or at the ends of the text. Both marks are ASCII, which never occurs inside a
// multi-byte UTF-8 character, so no character is split.
String text_of(std::string const& bytes, size_t from, size_t to) {
    return String::fromBytes(bytes.data() + from, to - from, Charset::utf8);
}

// Appends code and value together, so the list keeps an even length and the pairs stay aligned.
// The list takes ownership of the value.
void add_pair(piece_list* list, document_location_st const& at, int64_t code, Operand* value) {
    list->emplace_back(new Const_Integer(at, code));
    list->emplace_back(value);
}

void add_line_break(piece_list* list, document_location_st const& at) {
    add_pair(list, at, 2, new Const_String(at, String("\n")));
}

// Borrowed operands as the argument list of a call node; detached again
// before the node is destroyed.
class BorrowedCall {
public:
    // The node points straight into the vector's buffer, so the vector must outlive this object
    // and must not grow while it exists.
    BorrowedCall(document_location_st const& at, char const* name,
                 std::vector<Operand*>& arguments)
        : call_(new FunctionCall(at, String(name), new OperandList(at))) {
        call_->args->items = arguments.data();
        call_->args->count = arguments.size();
    }
    // A destructor body runs before the members are destroyed, so the node's argument list is
    // already empty when call_ goes. The operands belong to the piece list, the statement or the
    // caller's locals.
    ~BorrowedCall() {
        call_->args->items = nullptr;
        call_->args->count = 0;
    }
    BorrowedCall(BorrowedCall const&) = delete;
    BorrowedCall& operator=(BorrowedCall const&) = delete;
    FunctionCall* get() const noexcept { return call_.get(); }

private:
    std::unique_ptr<FunctionCall> call_;
};

}  // namespace

// Scans the UTF-8 bytes once and appends pairs to whatever the list already holds. "a<<b>>c" gives
// (0, "a"), (1, b), (0, "c"): the opener at 1 sets mark to 3, the closer at 4 ends the expression,
// and cursor moves to 6. An empty text appends nothing.
int create_merge_list(VmStack* stack, String text, piece_list* list) {
    std::string bytes = text.u8str();
    size_t cursor = 0;
    bool open = false;
    size_t mark = 0;
    size_t i = 0;
    // Both bytes of a mark must exist. Writing the test as i + 1 < size also keeps an empty text
    // from wrapping the unsigned size below zero.
    while (i + 1 < bytes.size()) {
        bool opener = bytes[i] == '<' && bytes[i + 1] == '<';
        bool closer = bytes[i] == '>' && bytes[i + 1] == '>';
        if (!opener && !closer) {
            ++i;
            continue;
        }
        if (closer && open) {
            // Each expression is parsed by a BuildInput of its own that ends with this block,
            // while the resulting operand lives on in the list.
            if (mark < i) {
                BuildInput input(stack);
                Operand* expression = input.parse_expression(text_of(bytes, mark, i));
                list->emplace_back(new Const_Integer(expression->location, 1));
                list->emplace_back(expression);
            } else {
                // "<<>>" has nothing to parse, so it passes an empty string as its value and the
                // pair is still complete.
                add_pair(list, nowhere, 1, new Const_String(nowhere, String("")));
            }
            open = false;
            cursor = i + 2;
        } else {
            // cursor is left on the mark itself, not behind it. If no closer follows, the mark
            // stays part of the literal text: "a<<b" gives (0, "a") and then (0, "<<b"). A second
            // "<<" before the closer likewise turns the first one into text.
            if (cursor < i) {
                add_pair(list, nowhere, 0, new Const_String(nowhere, text_of(bytes, cursor, i)));
                cursor = i;
            }
            open = true;
            mark = i + 2;
        }
        i += 2;
    }
    if (cursor < bytes.size())
        add_pair(list, nowhere, 0, new Const_String(nowhere, text_of(bytes, cursor, bytes.size())));
    return 0;
}

// One compilation of a TEXT block; `report` is false for the second (the
// block is compiled twice), so that a TEXT without ENDTEXT is reported once.
int compile_text_block(StatementIter end, StatementIter& pos, CompiledCodeCollection* collection,
                       CodePath& path, bool merge, bool report) {
    auto const* node = static_cast<BasicCommand const*>(*pos);
    document_location_st const at = node->location;
    ++pos;
    option_ptr_list const* options = node->options;
    auto option = [options](char const* name) -> Option const* {
        return options ? options->find(name) : nullptr;
    };
    // The TEXTMERGE option forces merging in the plain pass too, so such a block merges whatever
    // the run-time setting is.
    bool merging = merge || option("TEXTMERGE");
    piece_list pieces;
    bool first = true;
    while (pos != end && (*pos)->kind == STMT_TEXT_LINE) {
        auto const* line = static_cast<Cmd_TextLine const*>(*pos);
        ++pos;
        // The break goes before each line except the first, so n lines get n - 1 breaks and the
        // text does not end in one. An empty line adds only its break: "a", "", "b" becomes "a",
        // break, break, "b".
        if (!first) add_line_break(&pieces, line->location);
        first = false;
        if (merging)
            create_merge_list(path.compiler->stack, line->text, &pieces);
        else if (line->text.size() != 0)
            add_pair(&pieces, line->location, 0, new Const_String(line->location, line->text));
    }
    // Without ENDTEXT, pos stays on the statement that ended the block, so the caller goes on
    // compiling from there.
    if (pos == end || (*pos)->kind != STMT_ENDTEXT) {
        if (report) path.compiler->error(error_syntax, at);
    } else {
        ++pos;
    }

    Const_Integer no_pretext(at, 0);
    Const_Integer show(at, option("NOSHOW") ? 0 : 1);
    Option const* pretext = option("PRETEXT");
    std::vector<Operand*> arguments;
    arguments.reserve(pieces.size() + 2);
    // Two leading arguments come before the pairs: the PRETEXT value, or 0 without one, and the
    // show flag, which NOSHOW sets to 0.
    arguments.push_back(pretext && pretext->value ? pretext->value : &no_pretext);
    arguments.push_back(&show);
    for (auto const& piece : pieces) arguments.push_back(piece.get());
    // Locals are destroyed in reverse order, so the call goes before the argument vector, and that
    // before the pieces it points to. Keep the declarations in this order.
    BorrowedCall call(at, "stackcall_text", arguments);

    // The guard is made before the override is set, so leaving the function brings back the
    // earlier value. The override is needed because merged pieces carry an empty location or one
    // from the separate parse of their expression.
    LocationOverrideGuard restore(path.compiler);
    path.compiler->location_override = &at;
    Option const* target = option("TO");
    if (!target || !target->value) {
        compiler_type_info_st info = fresh_info;
        compile_operand_folded(call.get(), collection, path, &info);
        // Without TO nobody takes the call's result, so its stack slot is freed again.
        collection->push_back(at, new VmOpEspFree());
    } else if (option("ADDITIVE")) {
        // ADDITIVE compiles target = target + text, using the target operand both as destination
        // and as left side. The sum node only borrows its operands, so both pointers are cleared
        // before it is destroyed.
        BinaryOperator sum(at, BinaryOperator::Add, target->value, call.get());
        compile_assign(target->value, &sum, collection, path);
        sum.left = nullptr;
        sum.right = nullptr;
    } else {
        compile_assign(target->value, call.get(), collection, path);
    }
    return 0;
}

int compile_stmt_text(StatementIter end, StatementIter& pos, CompiledCodeCollection* collection,
                      CodePath& path) {
    document_location_st const at = (*pos)->location;
    Compiler* c = path.compiler;
    AddressLabelRecord* on = c->create_addresslabel("textmerge on:");
    AddressLabelRecord* after = c->create_addresslabel("end:");
    collection->push_back(at, new VmOpTestTextmergeOn());
    push_jump(collection, at, new VmOpCondTrueJump(), on);
    // Both passes must read the same statements, so the start is kept and pos is set back for the
    // merging pass. Either pass stops at the same place, because the statements consumed depend on
    // their kinds alone.
    StatementIter start = pos;
    compile_text_block(end, pos, collection, path, false, true);
    push_jump(collection, at, new VmOpJump(), after);
    collection->push_label(on);
    pos = start;
    compile_text_block(end, pos, collection, path, true, false);
    collection->push_label(after);
    return 0;
}

int compile_stmt_textmerge_operator(StatementIter, StatementIter& pos,
                                    CompiledCodeCollection* collection, CodePath& path) {
    auto const* line = static_cast<Cmd_TextLine const*>(*pos);
    document_location_st const at = line->location;
    ++pos;
    Compiler* c = path.compiler;
    AddressLabelRecord* on = c->create_addresslabel("textmerge on:");
    AddressLabelRecord* after = c->create_addresslabel("after textmerge:");
    piece_list merged;
    create_merge_list(c->stack, line->text, &merged);
    collection->push_back(at, new VmOpTestTextmergeOn());
    push_jump(collection, at, new VmOpCondTrueJump(), on);

    piece_list plain;
    // The plain form passes the line unsplit as one literal, so any "<<" in it is output as it
    // stands.
    add_pair(&plain, at, 0, new Const_String(at, line->text));
    if (line->new_line) add_line_break(&plain, at);
    std::vector<Operand const*> args;
    for (auto const& piece : plain) args.push_back(piece.get());
    compile_call_spec_void_core(at, args.data(), args.size(), "textmerge", collection, path);
    push_jump(collection, at, new VmOpJump(), after);
    collection->push_label(on);

    if (line->new_line) add_line_break(&merged, at);
    args.clear();
    for (auto const& piece : merged) args.push_back(piece.get());
    {
        // Only the merging call needs the override: the plain pieces were all made with this
        // line's location, the merged ones were not.
        LocationOverrideGuard restore(c);
        c->location_override = &at;
        compile_call_spec_void_core(at, args.data(), args.size(), "textmerge", collection, path);
    }
    collection->push_label(after);
    return 0;
}

}  // namespace tarvokit
