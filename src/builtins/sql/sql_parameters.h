// Splitting SQL text at its "?" parameters and binding their values.
#pragma once

#include "builtins/sql/sql_registry.h"

namespace tarvokit {

class VmStack;

// The statement's text becomes `text` with each "?" expression cut out (the
// marker stays) and its parameter list those expressions, compiled in the
// calling frame's module. A "?" without an expression raises 10; any error
// leaves the statement without parameters.
void _sql_prepare_bind(VmStack* stack, SqlStatement* statement, String const& text);

// Runs each "?" expression on the calling stack and binds its value; the
// ODBC code of the first failing bind, else SQL_SUCCESS. An error raised by
// an expression (or 1001 for an object or array) resets what was bound and
// propagates.
SQLRETURN _sql_bind_parameters(VmStack* stack, SqlStatement* statement);

}  // namespace tarvokit
