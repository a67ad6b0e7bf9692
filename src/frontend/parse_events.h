// Codes of the parse events and of the syntax classes they report.
//
// Grammar actions report every result, every syntax class and every
// semantic error through the run's parse_event_callback (frontend/scanner.h).
// A run without a callback sends nothing.
#pragma once

#include "frontend/scanner.h"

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
    // A token or phrase has a syntax class: `syntax_class` (SyntaxClass
    // below).
    EVENT_SYNTAX_CLASS = 3,
    // A runtime-macro line was compiled; nothing is filled.
    EVENT_MACRO_LINE = 4,
    // A function call was built: `call`, still owned by the tree.
    EVENT_FUNCTION_CALL = 5,
};

enum SyntaxClass : int {
    SYNTAX_VARIABLE = 0,
    SYNTAX_KEYWORD = 1,
    SYNTAX_OPERATOR = 2,
    SYNTAX_LITERAL = 3,
    SYNTAX_COMMENT = 4,
};

}  // namespace tarvokit
