// Actions of the SET statements that change a setting of the running
// program and of the commands that reach the environment (CD, MKDIR,
// DELETE FILE, RUN, MODIFY COMMAND, CLEAR, WAIT).
//
// Every statement is a BasicCommand. Each helper sends class 1 for the
// keywords it is given, in the order given; its own options are pushed
// without a report, a flag located at its keyword, a valued option at its
// value.
#pragma once

#include <initializer_list>

#include "frontend/grammar/action_support.h"

namespace tarvokit::grammar {

// SET ASSERTS, DELETED, DECIMALS ...: STMT_SET with the flag `setting`
// located at `setting_at`, then "TO" holding the value.
void set_flag(Context const& ctx, XBASESTYPE* out, Loc const& span, Keywords keywords,
              char const* setting, Loc const& setting_at, Expr value);
// A command of `code` with one valued option `name`.
void valued_command(Context const& ctx, XBASESTYPE* out, Loc const& span, Keywords keywords,
                    int code, char const* name, Expr value);
// SET LIBRARY, PATH and PROCEDURE: "PATH" with the file list, then the flag
// "ADDITIVE" when `additive`; no list gives an empty option list.
void set_file_list(Context const& ctx, XBASESTYPE* out, Loc const& span, Keywords keywords,
                   int code, Expr files, bool additive, Loc const& additive_at);
// SET TEXT/TEXTMERGE with its option list.
void set_textmerge(Context const& ctx, XBASESTYPE* out, Loc const& span, Keywords keywords,
                   Take<option_ptr_list> options);
// A command whose option `name` holds the free text after its keywords as a
// string constant located at the text. With `literal`, class 3 at the text.
// With `trim`, the blanks that end the line are left out of the text.
void free_text_command(Context const& ctx, XBASESTYPE* out, Loc const& span, Keywords keywords,
                       int code, char const* name, Loc const& text_at, Words text, bool literal,
                       bool trim);

}  // namespace tarvokit::grammar
