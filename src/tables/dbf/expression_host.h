// ExpressionHost: who compiles and runs the key and FOR expressions of a
// table's tags.
//
// The table file knows no names and runs no programs; the cursor that
// opened it does both, with itself as the table that field names resolve
// against. A table opened without a cursor has no host: its tags whose key
// is one plain field still work, the others refuse to build keys.
#pragma once

#include "tables/index/expression_reads.h"
#include "tarvokit/string.h"

namespace tarvokit {

class Program;
class Variant;

class ExpressionHost {
public:
    virtual ~ExpressionHost() = default;
    // The compiled expression, owned by the caller; raises what the
    // compiler raises.
    virtual Program const* compile_expression_text(String const& text) = 0;
    // Runs `program` on the table's current record buffer.
    virtual void run_expression(Program const* program, Variant* out) = 0;
    // What `program` reads of the table's records (expression_reads.h).
    virtual ExpressionReads reads_of(Program const* program) = 0;
};

}  // namespace tarvokit
