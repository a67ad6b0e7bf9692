// XBASEparse: one run of the generated GLR parser over a Scanner's tokens.
//
// The Scanner hands out a start token first (a statement line, a TEXT line,
// a runtime-macro line, an expression or an operand), then the tokens of its
// range. Everything the run produces reaches the caller through the event
// callback (frontend/parse_events.h): the statement (EVENT_STATEMENT) or
// operand (EVENT_OPERAND), syntax classes, semantic errors and calls. A run
// without a callback delivers nothing; what it would have delivered is
// freed.
//
// Result: 0 accepted; 1 failed (a syntax error, "syntax is ambiguous" when
// two readings of equal priority meet, or a failed action); 2 the parser
// stack went beyond 100,000 items. On 1 and 2 the Scanner holds the error's
// location and code (10, 9012, 9013); a failed action leaves it as the action
// set it. A run keeps nothing between calls and may run on any thread.
#pragma once

#include "frontend/scanner.h"

int XBASEparse(tarvokit::Scanner* scanner, void* user, tarvokit::parse_event_callback callback);
