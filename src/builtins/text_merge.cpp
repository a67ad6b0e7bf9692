// Text merge: the \ and \\ lines, SET TEXTMERGE, TEXT ... ENDTEXT bodies and
// PRETEXT().
//
// Pieces of a merge come in pairs (kind, value): kind 0 literal text, 1 the
// value of a merged expression, 2 a line break. PRETEXT flag bits: 1 drop
// leading blanks of each line, 2 drop leading tabs, 4 drop empty lines,
// 8 no line breaks.
#include "builtins/text_merge.h"

#include "builtins/null_argument.h"
#include "services/service_state.h"
#include "vm/vm_state.h"
#include "tarvokit/charset.h"
#include "tarvokit/concat.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/screen.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "vm/memvar.h"
#include "values/value_text.h"
#include "vm/vm_stack.h"

namespace tarvokit {
namespace {

// Builds merged text from pairs of arguments and applies line rules to it, along separate routes.
// One keeps its state on the VmStack: void_stackcall_set_textmerge_to opens a capture,
// void_stackcall_textmerge appends to it, and the named variable receives the text only when the
// target is closed. stackcall_text collects into a local buffer instead and applies the flags
// while the pieces arrive. pretext takes a finished text, which pretext_rules splits and hands
// line by line to pretext_line.
enum PretextBits {
    PretextBlanks = 1,
    PretextTabs = 2,
    PretextDropEmpty = 4,
    PretextNoBreaks = 8,
};

enum PieceKind { PieceText = 0, PieceValue = 1, PieceBreak = 2 };

// Leading blanks and tabs of a line start, as the flags ask.
void trim_line_start(String& piece, int flags) {
    bool blanks = flags & PretextBlanks;
    bool tabs = flags & PretextTabs;
    // Both flags need one call that takes blanks and tabs in any mixture. Trimming blanks and then
    // tabs would stop early: of blank, tab, blank the last blank would stay.
    if (blanks && tabs)
        piece.ltrim_classic_space_or_tab();
    else if (blanks)
        piece.ltrim_classic_space();
    else if (tabs)
        piece.ltrim_classic_tab();
}

// Closes the open target: the named variable (a new private when there is
// none) receives the collected text.
void close_textmerge_target(VmStack* stack) {
    Concat* capture = stack->textmerge_capture;
    // With no capture open, closing does nothing, so no variable is created or changed.
    if (!capture)
        return;
    uint32_t symbol = stack->vm->symbols.symbolize(stack->textmerge_target);
    Memvar* variable = nullptr;
    stack->alloc_undefined_memvar(symbol, &variable);
    String text = capture->to_string(false);
    variable->value.release(stack);
    variable->value.set(text);
    delete capture;
    // The pointer doubles as the "target is open" mark. Left set, it would make the next merge
    // line append to the deleted buffer and the next SET TEXTMERGE TO raise the recursion error.
    stack->textmerge_capture = nullptr;
    stack->textmerge_target = String();
}

}  // namespace

void void_stackcall_textmerge(VmStack* stack, uint64_t argc) {
    TARVOKIT_TRACE();
    static String const line_break("\r\n");
    if (Concat* capture = stack->textmerge_capture) {
        // Pairs start at argument 1, and the bound i + 1 <= argc leaves out an unpaired last
        // argument: with argc 5 only the pairs at 1 and 3 are taken.
        for (uint64_t i = 1; i + 1 <= argc; i += 2) {
            if (VarGetInt(Param(stack, i)) == PieceBreak)
                capture->append(line_break);
            else
                capture->append(merge_text(*Param(stack, i + 1)));
        }
    }
    // Showing is independent of capturing, so the same pieces can go to both. Here a break is
    // written from its own value, while the capture gets a fixed CR LF.
    if (stack->textmerge_show) {
        Screen* screen = stack->screen();
        ScreenOutputLock lock(screen);
        for (uint64_t i = 1; i + 1 <= argc; i += 2)
            screen->out(merge_text(*Param(stack, i + 1)));
    }
}

void void_stackcall_set_textmerge_to(VmStack* stack, uint64_t argc) {
    TARVOKIT_TRACE();
    int flags = argc >= 1 ? VarGetInt(Param(stack, 1)) : 0;
    if (flags & 1)
        stack->textmerge_on = true;
    else if (flags & 2)
        stack->textmerge_on = false;
    if (flags & 4)
        stack->textmerge_show = true;
    else if (flags & 8)
        stack->textmerge_show = false;
    if (flags & 16)
        throw RuntimeError(error_feature_not_available);  // ADDITIVE
    bool named = argc >= 2 && !is_null_argument(Param(stack, 2));
    // Bit 32 closes the target only when no name is given; with a name the call goes on to open
    // one.
    if ((flags & 32) && !named) {
        close_textmerge_target(stack);
        return;
    }
    if (!named)
        return;
    // An open target has to be closed before another is named, or its collected text would be
    // lost.
    if (stack->textmerge_capture)
        throw RuntimeError(error_textmerge_recursive);
    stack->textmerge_capture = new Concat(stack->services->default_charset);
    stack->textmerge_target = VarGetString(Param(stack, 2));
}

void stackcall_text(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    Variant const* options = argc >= 1 ? Param(stack, 1) : nullptr;
    bool has_prefix = false;
    String prefix;
    int flags = 0;
    // The first argument is either a prefix or flags, never both: with a prefix the flags stay 0,
    // so nothing is trimmed and every break is kept.
    if (options && options->type == type_string) {
        has_prefix = true;
        prefix = options->string();
    } else if (options && options->type == type_integer) {
        flags = static_cast<int>(options->i.value);
    } else {
        throw RuntimeError(error_invalid_argument);
    }
    bool show = argc >= 2 && VarGetInt(Param(stack, 2)) != 0;

    Concat text;
    if (has_prefix)
        text.append(prefix);
    // With flags 5 (1 + 4) the pieces "  a", break, "  ", break, "b" give "a", CR LF, "b": the
    // second line trims to nothing, so its break is dropped.
    bool line_empty = true;
    bool line_start = true;
    for (uint64_t i = 3; i + 1 <= argc; i += 2) {
        int kind = VarGetInt(Param(stack, i));
        Variant const* value = Param(stack, i + 1);
        switch (kind) {
        case PieceText: {
            String piece = value->to_string();
            if (line_start)
                trim_line_start(piece, flags);
            text.append(piece);
            line_empty = line_empty && piece.size() == 0;
            line_start = false;
            break;
        }
        case PieceValue:
            text.append(merge_text(*value));
            // A merged value makes the line count as filled even when its text is empty, so the
            // break after it survives PretextDropEmpty.
            line_empty = false;
            line_start = false;
            break;
        case PieceBreak:
            if (!(flags & PretextNoBreaks) && !((flags & PretextDropEmpty) && line_empty)) {
                text.append(value->to_string());
                // The prefix for the next line is added as soon as the break is, so a text ending
                // in a break ends in the prefix too.
                if (has_prefix)
                    text.append(prefix);
            }
            line_empty = true;
            line_start = true;
            break;
        default:
            throw RuntimeError(error_feature_not_available);
        }
    }
    String joined = text.to_string(false);
    if (show)
        stack->screen()->outendl(joined);
    result->set(joined);
}

namespace {

struct PretextJoin {
    Concat* joined;
    String prefix;
    bool keep_first_line_unprefixed;
    bool blanks, tabs, drop_empty, no_breaks;
    bool first = true;
};

// Callback for each line explode finds; ctx is the PretextJoin that carries the rules and the
// output from one line to the next.
void pretext_line(String const& piece, void* ctx) {
    auto* join = static_cast<PretextJoin*>(ctx);
    String line = piece;
    if (join->blanks)
        line.ltrim_classic_space();
    if (join->tabs)
        line.ltrim_classic_tab();
    // Returning here leaves `first` set, so the exemption from the prefix passes to the first line
    // that is kept.
    if (join->drop_empty && line.is_empty())
        return;
    if (!(join->first && join->keep_first_line_unprefixed) && join->prefix.size() != 0)
        join->joined->append(join->prefix);
    join->joined->append(line);
    // The blank follows the last line as well: "a" and "b" become "a b ".
    if (join->no_breaks)
        join->joined->append(String(" "));
    join->first = false;
}

}  // namespace

void pretext_rules(String const& text, String const& prefix, bool keep_first_line_unprefixed,
                   bool blanks, bool tabs, bool drop_empty, bool no_breaks, String* out) {
    Charset const* cs = text.get_charset();
    String breaks[3] = {String("\r\n"), String("\n\r"), String("\n")};
    const_string_st separators[3];
    for (int i = 0; i < 3; ++i) {
        // The separators point into `breaks`, so each string is converted before its pointers are
        // taken, and the array must outlive the explode call.
        breaks[i].convert(cs);
        separators[i] = {breaks[i].read(), breaks[i].end(), cs};
    }
    Concat joined(cs);
    PretextJoin join{&joined, prefix, keep_first_line_unprefixed, blanks, tabs, drop_empty,
                     no_breaks};
    if (join.prefix.size() != 0)
        join.prefix.convert(cs);
    text.explode(separators, 3, !no_breaks, pretext_line, &join);
    *out = joined.to_string(false);
}

void pretext(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    Variant const* text = Param(stack, 1);
    // A .NULL. text has no lines to merge: the answer is .NULL. as well.
    if (is_null_argument(text)) {
        result->set_null();
        return;
    }
    // A missing second argument leaves `how` null and ends in error_invalid_argument, just as a
    // value of another type does.
    Variant const* how = argc >= 2 ? Param(stack, 2) : nullptr;
    String prefix;
    int flags = 0;
    if (how && how->is_string())
        prefix = VarGetString(how);
    else if (how && (how->type == type_integer ||
                     (how->type == type_pointer && how->pointer_target()->type == type_integer)))
        flags = VarGetInt(how);
    else
        throw RuntimeError(error_invalid_argument);
    String out;
    pretext_rules(VarGetString(text), prefix, false, flags & PretextBlanks, flags & PretextTabs,
                  flags & PretextDropEmpty, flags & PretextNoBreaks, &out);
    result->set(out);
}

}  // namespace tarvokit
