// Event senders and small node helpers shared by the grammar actions.
#include "frontend/grammar/action_support.h"

#include "tarvokit/trace.h"

namespace tarvokit::grammar {

void send_class(Context const& ctx, int syntax_class, Loc const& where) {
    if (ctx.callback != nullptr) ctx.callback(ctx.user, EVENT_SYNTAX_CLASS, syntax_class, where);
}

void send_error(Context const& ctx, Loc const& where) {
    if (ctx.callback == nullptr) return;
    error_location_st error{where, where};
    ctx.callback(ctx.user, EVENT_SEMANTIC_ERROR, reinterpret_cast<long long>(&error), where);
}

void send_event(Context const& ctx, int event, long long value, Loc const& where) {
    if (ctx.callback != nullptr) ctx.callback(ctx.user, event, value, where);
}

String name_of(Context const& ctx, Piece const& piece) { return ctx.scanner->make_string(piece); }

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
