// Actions of the shared clause rules.
#include "frontend/grammar/clauses_actions.h"

#include "tarvokit/charset.h"
#include "tarvokit/trace.h"

namespace tarvokit::grammar {

// Builds the values of clauses that several rules share: runtime-macro text, DECLARE parameters
// and KEYWORD = value options. Macro text grows one item at a time, and macro_line then hands the
// whole list to the Scanner to compile. Lists pass from action to action as raw pointers in the
// semantic value, and a Take parameter owns them while an action runs.
void start_macro_text(XBASESTYPE* out, char kind, Piece const& piece) {
    auto list = std::make_unique<std::list<macro_item_st>>();
    list->push_back(macro_item_st{kind, piece});
    out->macro_text = list.release();
}

void append_macro_text(XBASESTYPE* out, Take<std::list<macro_item_st>> list, char kind,
                       Piece const& piece) {
    list->push_back(macro_item_st{kind, piece});
    out->macro_text = list.release();
}

int macro_line(Context const& ctx, XBASESTYPE* out, Loc const& at,
               Take<std::list<macro_item_st>> items) {
    TARVOKIT_TRACE();
    ptr_list<MacroItem>* compiled = nullptr;
    // parse_macro_endl consumes the item list whatever it returns.
    int result = ctx.scanner->parse_macro_endl(at, items.release(), &compiled);
    // On a nonzero result the output stays unset and no event goes out; the caller learns of it
    // from the return value alone.
    if (result != 0) return 1;
    out->macro_line = compiled;
    send_event(ctx, EVENT_MACRO_LINE, parse_event_st{}, at);
    return 0;
}

void comment_text(Context const& ctx, Loc const& at, Words text) {
    send_class(ctx, SYNTAXINFO_COMMENT, at);
}

void start_declare_params(XBASESTYPE* out, Take<DeclareParameter> first) {
    auto list = std::make_unique<ptr_list<DeclareParameter>>();
    // A null first parameter gives an empty list, not a list with a null element.
    if (first) list->push_back(std::move(first));
    out->declare_params = list.release();
}

void prepend_declare_param(XBASESTYPE* out, Take<DeclareParameter> first,
                           Take<ptr_list<DeclareParameter>> rest) {
    rest->push_front(std::move(first));
    out->declare_params = rest.release();
}

void declare_param(XBASESTYPE* out, int type, bool by_reference) {
    out->declare_param = new DeclareParameter{type, by_reference};
}

void assigned_option(Context const& ctx, XBASESTYPE* out, char const* name, Loc const& keyword_at,
                     Loc const& equals_at, Expr value) {
    TARVOKIT_TRACE();
    auto option = std::make_unique<Option>(String::fromBytes(name, Charset::ascii), value.node.get());
    value.node.release();
    send_class(ctx, SYNTAXINFO_KEYWORD, keyword_at);
    send_class(ctx, SYNTAXINFO_OPERATOR, equals_at);
    // Released only after both events, so the option is freed if the callback throws.
    out->option = option.release();
}

}  // namespace tarvokit::grammar
