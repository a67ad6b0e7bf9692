// Event senders and small node helpers shared by the grammar actions.
#include "frontend/grammar/action_support.h"

#include "tarvokit/charset.h"
#include "tarvokit/trace.h"

namespace tarvokit::grammar {

// Passes parser events to the run's callback and gives the grammar actions small building blocks
// for texts, options and commands. The senders do nothing when the callback in Context is null, so
// a run without a listener still builds its values. The node helpers hand raw pointers to
// constructors and lists and let go of the owner only afterwards. build_text joins the pieces of a
// phrase, and action_failed leaves in the Scanner the error of an action that threw.
void send_class(Context const& ctx, SyntaxInfoClass syntax_class, Loc const& where) {
    if (ctx.callback != nullptr)
        ctx.callback(ctx.user, EVENT_SYNTAX_CLASS, parse_event_st{.syntax_class = syntax_class}, where);
}

void send_error(Context const& ctx, Loc const& where) {
    if (ctx.callback == nullptr) return;
    // The event carries the address of this local, so a receiver that needs the spans later must
    // copy them before the callback returns.
    error_location_st error{where, where};
    ctx.callback(ctx.user, EVENT_SEMANTIC_ERROR, parse_event_st{.error = &error}, where);
}

void send_event(Context const& ctx, ParseEvent event, parse_event_st const& value,
                Loc const& where) {
    if (ctx.callback != nullptr) ctx.callback(ctx.user, event, value, where);
}

void send_keywords(Context const& ctx, Keywords keywords) {
    for (Loc const& k : keywords) send_class(ctx, SYNTAXINFO_KEYWORD, k);
}

String option_name(char const* name) { return String::fromBytes(name, Charset::ascii); }

void push_unreported(option_ptr_list& list, Own<Option> option) {
    list.push(option.get(), nullptr, nullptr);
    option.release();
}

void push_value(option_ptr_list& list, char const* name, Own<Operand> value) {
    auto option = std::make_unique<Option>(option_name(name), value.get());
    value.release();
    push_unreported(list, std::move(option));
}

void push_flag(option_ptr_list& list, char const* name, Loc const& at) {
    push_unreported(list, std::make_unique<Option>(option_name(name), at));
}

void basic_command(XBASESTYPE* out, Loc const& span, int code, Own<option_ptr_list> options) {
    out->statement = new BasicCommand(span, code, options.get());
    options.release();
}

String name_of(Context const& ctx, Piece const& piece) { return ctx.scanner->make_string(piece); }

namespace {

// A blank-run piece starts with a space or a tab (the tokenizer's rule).
bool is_blank_piece(Piece const& piece) {
    // An empty piece has no character to peek at, so it is settled here and counts as blank.
    if (piece.byte_length == 0) return true;
    char32_t c = piece.charset->peek_next(piece.begin, piece.end);
    return c == U' ' || c == U'\t';
}

}  // namespace

namespace detail {

// Joins around the longest list so that only the shorter ones are added to it. With a start of 2
// pieces and the parts piece, list of 5, piece, base is 1: the first piece and then the start go
// in front of the 5, the last piece goes behind, giving 9 in order. Lists taken from the parts are
// left null.
Text build_text(Text start, TextPart const* parts, size_t n) {
    // The longest list: the start, or the first longest part.
    size_t base = n;  // n stands for the start
    size_t longest = start ? start->pieces.size() : 0;
    for (size_t i = 0; i < n; ++i) {
        Text const* t = parts[i].text;
        if (t != nullptr && *t && (*t)->pieces.size() > longest) {
            longest = (*t)->pieces.size();
            base = i;
        }
    }
    Text text = base == n ? std::move(start) : std::move(*parts[base].text);
    // Still null only when there was no start and no part had a nonempty list; callers get an
    // empty list then, not null.
    if (!text) text.reset(new scan_string_list_st);
    PieceList& pieces = text->pieces;
    auto put_front = [&](TextPart const& part) {
        if (part.piece != nullptr) {
            pieces.push_front(*part.piece);
        } else if (*part.text) {
            pieces.prepend((*part.text)->pieces.begin(), (*part.text)->pieces.end());
            part.text->reset();
        }
    };
    if (base != n) {
        // Walks backwards because each part goes to the very front; the start must follow last to
        // end up first.
        for (size_t i = base; i-- > 0;) put_front(parts[i]);
        if (start) {
            pieces.prepend(start->pieces.begin(), start->pieces.end());
            start.reset();
        }
    }
    for (size_t i = base == n ? 0 : base + 1; i < n; ++i) {
        if (parts[i].piece != nullptr) {
            pieces.push_back(*parts[i].piece);
        } else if (*parts[i].text) {
            pieces.append((*parts[i].text)->pieces.begin(), (*parts[i].text)->pieces.end());
            parts[i].text->reset();
        }
    }
    return text;
}

}  // namespace detail

void drop_trailing_blanks(scan_string_list_st& text) {
    auto& pieces = text.pieces;
    while (!pieces.empty() && is_blank_piece(pieces.back())) pieces.pop_back();
}

Own<OperandList> operand_list(Loc const& where, Own<ptr_list<Operand>> list) {
    auto node = std::make_unique<OperandList>(where, list.get());
    list.release();  // the constructor took it
    return node;
}

void action_failed(Context const& ctx, Loc const& where) noexcept {
    ctx.scanner->error_location = where;
    ctx.scanner->error_code = PARSE_SYNTAX_ERROR;
}

}  // namespace tarvokit::grammar
