// Actions shared by the table and environment commands.
#include "frontend/grammar/command_actions.h"

#include "tarvokit/charset.h"
#include "tarvokit/trace.h"

namespace tarvokit::grammar {
namespace {

// Turns a table or environment command into a BasicCommand. Each command() overload takes the
// clause options, or a new list when there are none, pushes its positional operands in argument
// order and ends in finish(), which reports the keywords and stores the statement. The option list
// stays owned until the statement holds it, so an exception on the way frees it.
Own<option_ptr_list> list_or_new(Take<option_ptr_list>& options) {
    return options ? Own<option_ptr_list>(options.release()) : std::make_unique<option_ptr_list>();
}

void push_positional(option_ptr_list& list, Positional& operand) {
    auto option = std::make_unique<Option>(option_name(operand.name), operand.at,
                                           operand.value.node.get());
    // The Option holds the value from here on; had its constructor thrown, the operand would still
    // have freed it.
    operand.value.node.release();
    push_unreported(list, std::move(option));
}

void finish(Context const& ctx, XBASESTYPE* out, Loc const& span,
            std::initializer_list<Loc> keywords, int code, Own<option_ptr_list> list) {
    // Reported in the order of the initializer list, whatever the order in the source, and before
    // the statement is allocated.
    send_keywords(ctx, keywords);
    basic_command(out, span, code, std::move(list));
}

}  // namespace

void command(Context const& ctx, XBASESTYPE* out, Loc const& span,
             std::initializer_list<Loc> keywords, int code, Take<option_ptr_list> options) {
    TARVOKIT_TRACE();
    finish(ctx, out, span, keywords, code, list_or_new(options));
}

void command(Context const& ctx, XBASESTYPE* out, Loc const& span,
             std::initializer_list<Loc> keywords, int code, Take<option_ptr_list> options,
             Positional first) {
    TARVOKIT_TRACE();
    Own<option_ptr_list> list = list_or_new(options);
    push_positional(*list, first);
    finish(ctx, out, span, keywords, code, std::move(list));
}

void command(Context const& ctx, XBASESTYPE* out, Loc const& span,
             std::initializer_list<Loc> keywords, int code, Take<option_ptr_list> options,
             Positional first, Positional second) {
    TARVOKIT_TRACE();
    Own<option_ptr_list> list = list_or_new(options);
    push_positional(*list, first);
    // Comes after the first operand, so if both had the same name the first would stay.
    push_positional(*list, second);
    finish(ctx, out, span, keywords, code, std::move(list));
}

void command(Context const& ctx, XBASESTYPE* out, Loc const& span,
             std::initializer_list<Loc> keywords, int code, Take<option_ptr_list> options,
             Positional first, Positional second, Positional third) {
    TARVOKIT_TRACE();
    Own<option_ptr_list> list = list_or_new(options);
    push_positional(*list, first);
    push_positional(*list, second);
    push_positional(*list, third);
    finish(ctx, out, span, keywords, code, std::move(list));
}

}  // namespace tarvokit::grammar
