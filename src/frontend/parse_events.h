// Codes of the parse events, and where the syntax classes they report are
// defined.
//
// Grammar actions and the preprocessor report every result, every syntax
// class and every semantic error through the run's parse_event_callback
// (frontend/scanner.h). A run without a callback sends nothing.
//
// A syntax class is a SyntaxInfoClass (tarvokit/source_location.h): the
// front end sends the classes hosts receive, so the numbers have one home.
#pragma once

#include "tarvokit/source_location.h"

namespace tarvokit {

// Each event says which member of parse_event_st (frontend/scanner.h) it
// fills.
enum ParseEvent : int {
    // A semantic error in an accepted construct (a duplicate option, a
    // literal out of range, an invalid date): `error`, whose two spans are
    // both the event's location. The parse goes on.
    EVENT_SEMANTIC_ERROR = 0,
    // A start rule produced a statement: `statement` (null for a NOTE
    // line); ownership passes to the receiver.
    EVENT_STATEMENT = 1,
    // A start rule produced an expression or operand: `operand`, owned by
    // the receiver.
    EVENT_OPERAND = 2,
    // A token or phrase has a syntax class: `syntax_class`.
    EVENT_SYNTAX_CLASS = 3,
    // A runtime-macro line was compiled; nothing is filled.
    EVENT_MACRO_LINE = 4,
    // A function call was built: `call`, still owned by the tree.
    EVENT_FUNCTION_CALL = 5,
};

}  // namespace tarvokit
