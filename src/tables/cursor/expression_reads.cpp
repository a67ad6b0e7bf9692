// What a compiled key or FOR expression of a tag reads of the cursor's
// records (tables/index/expression_reads.h), from its operations: a name
// that is one of the cursor's fields reads that field; the operators,
// constants, casts, jumps and the built-ins of argument_only below (marked
// in the built-in function table's data) read nothing else. Anything else
// (a variable, a user function, a macro, a property, any other built-in or
// operation) may read anything, and the expression is taken to read
// everything.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "program/program.h"
#include "program/vm_op.h"
#include "tables/cursor/table_object_dbf.h"
#include "vm/library.h"
#include "vm/vm_stack.h"
#include "vm/vm_state.h"

namespace tarvokit {

namespace {

// Built-ins whose value depends on their arguments alone (no setting, no
// clock, no table, no variable) when called with at most `most` of them:
// STR() reads the point character only for decimals, its third argument.
// The rows come from the built-in function table's data (generated).
struct argument_only_st {
    char const* name;
    uint64_t most;
};

constexpr argument_only_st argument_only[] = {
#include "tables/cursor/argument_only_functions.inc"
};

struct known_native_st {
    native_function handler;
    uint64_t most;
};

// The handlers of the rows above, from the built-in library (the same
// functions in every runtime), found once.
std::vector<known_native_st> const& argument_only_handlers(VmState const* vm) {
    static std::vector<known_native_st> handlers;
    static std::once_flag once;
    std::call_once(once, [vm] {
        for (argument_only_st const& row : argument_only) {
            library_func_def_st const* f = vm->builtin_library->find_function(String(row.name));
            if (f != nullptr && f->handler != nullptr) handlers.push_back({f->handler, row.most});
        }
    });
    return handlers;
}

bool reads_only_arguments(VmState const* vm, VmOpCallNative const* call) {
    if (vm == nullptr || vm->builtin_library == nullptr) return false;
    for (known_native_st const& k : argument_only_handlers(vm))
        if (k.handler == call->function) return call->argc <= k.most;
    return false;
}

// Operations that read nothing but the values on the stack.
bool reads_nothing(uint8_t opcode) {
    switch (opcode) {
    case OP_ADD: case OP_SUB: case OP_MUL: case OP_DIV: case OP_POW: case OP_MOD:
    case OP_EQ: case OP_LT: case OP_LTEQ: case OP_GT: case OP_GTEQ: case OP_LTGT: case OP_EQEQ:
    case OP_CAST_BOOLEAN: case OP_CAST_INTEGER: case OP_CAST_NUMERIC: case OP_CAST_MONEY:
    case OP_CAST_DATE: case OP_CAST_DATETIME: case OP_CAST_STRING:
    case OP_CHECK_NOT_NULL: case OP_CHECK_ARGUMENT:
    case OP_COND_TRUE_JUMP: case OP_COND_TRUE_JUMP_KEEP: case OP_COND_FALSE_JUMP:
    case OP_COND_FALSE_JUMP_KEEP: case OP_OR_MERGE: case OP_JUMP:
    case OP_ESP_ALLOC: case OP_ESP_FREE: case OP_RETURN_VALUE:
    case OP_CONST_TRUE: case OP_CONST_FALSE: case OP_CONST_INTEGER: case OP_CONST_NUMERIC:
    case OP_CONST_MONEY: case OP_CONST_STRING: case OP_CONST_DATE: case OP_CONST_DATETIME:
    case OP_CONST_NULL: case OP_NOT: case OP_NEG:
        return true;
    default:
        return false;
    }
}

}  // namespace

ExpressionReads Table_Object_TarvoDbf::reads_of(Program const* program) {
    if (program == nullptr) return ExpressionReads{};
    VmStack* stack = evaluation_stack();
    VmState const* vm = stack != nullptr ? stack->vm : nullptr;
    ExpressionReads reads = ExpressionReads::none();
    auto add = [&reads](uint64_t field) {
        auto n = static_cast<uint32_t>(field);
        if (std::find(reads.fields.begin(), reads.fields.end(), n) == reads.fields.end())
            reads.fields.push_back(n);
    };
    for (uint64_t at = 0; at < program->count; ++at) {
        VmOp const* op = program->code[at];
        if (reads_nothing(op->opcode)) continue;
        switch (op->opcode) {
        case OP_READ_BY_NAME: {
            int field = get_field_by_symbol_id(static_cast<VmOpReadByName const*>(op)->symbol);
            if (field < 0) return ExpressionReads{};
            add(static_cast<uint64_t>(field));
            break;
        }
        case OP_READ_FIELD_BY_INDEX:
            add(static_cast<VmOpReadFieldByIndex const*>(op)->field);
            break;
        case OP_CALL_NATIVE:
            if (!reads_only_arguments(vm, static_cast<VmOpCallNative const*>(op))) return ExpressionReads{};
            break;
        default:
            return ExpressionReads{};
        }
    }
    return reads;
}

}  // namespace tarvokit
