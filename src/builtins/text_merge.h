// The PRETEXT rules applied to a ready text, shared by PRETEXT() and the
// text-merge statements.
#pragma once

#include "tarvokit/string.h"

namespace tarvokit {

// Splits `text` into lines (at "\r\n", "\n\r" or "\n") and joins them again:
// leading blanks (`blanks`) and then tabs (`tabs`) removed from each line,
// lines empty or white space only dropped (`drop_empty`), `prefix` before
// every line (not the first with `keep_first_line_unprefixed`), and with
// `no_breaks` the line breaks replaced by one blank after every line.
void pretext_rules(String const& text, String const& prefix, bool keep_first_line_unprefixed,
                   bool blanks, bool tabs, bool drop_empty, bool no_breaks, String* out);

}  // namespace tarvokit
