// Operand nodes: construction and the destruction of their subtrees.
//
// A subtree is destroyed from a work list, not by nested destructor calls:
// a long expression chain (a + b + c ...) or deep nesting is a tree as deep
// as the line is long, and one native frame per level would exhaust the
// stack. Every destructor hands its child operands to delete_operand, which
// deletes them in the outermost call's loop.
#include "frontend/operand.h"

#include <vector>

#include "platform/allocator.h"
#include "tarvokit/trace.h"

namespace tarvokit {
namespace {

// The work list of the deletion running on this thread, if any.
thread_local std::vector<Operand*>* pending_deletes = nullptr;

void delete_operand(Operand* op) noexcept {
    if (op == nullptr) return;
    if (pending_deletes != nullptr) {
        pending_deletes->push_back(op);
        return;
    }
    std::vector<Operand*> work{op};
    pending_deletes = &work;
    while (!work.empty()) {
        Operand* next = work.back();
        work.pop_back();
        delete next;  // its destructor appends its children to `work`
    }
    pending_deletes = nullptr;
}

}  // namespace

OperandList::OperandList(document_location_st const& location) noexcept
    : Operand(location, OPERAND_LIST) {}

OperandList::OperandList(document_location_st const& location, ptr_list<Operand>* list)
    : Operand(location, OPERAND_LIST) {
    TARVOKIT_TRACE();
    items = move_into_array(list, count);
}

OperandList::~OperandList() {
    if (items == nullptr) return;
    for (size_t i = 0; i < count; ++i) delete_operand(items[i]);
    mem_free(items);
}

NameOperand::NameOperand(document_location_st const& location, String name) noexcept
    : Operand(location, OPERAND_NAME), name(static_cast<String&&>(name)) {}

Variable::Variable(document_location_st const& location, String name, bool m_prefix) noexcept
    : Operand(location, OPERAND_VARIABLE), m_prefix(m_prefix), name(static_cast<String&&>(name)) {}

VariableWithIndex::VariableWithIndex(document_location_st const& location, Operand* variable,
                                     OperandList* index) noexcept
    : Operand(location, OPERAND_VARIABLE_WITH_INDEX), variable(variable), index(index) {}

VariableWithIndex::~VariableWithIndex() {
    delete_operand(variable);
    delete_operand(index);
}

Reference::Reference(document_location_st const& location, Operand* target) noexcept
    : Operand(location, OPERAND_REFERENCE), target(target) {}

Reference::~Reference() { delete_operand(target); }

UnaryOperator::UnaryOperator(document_location_st const& location, int op,
                             Operand* operand) noexcept
    : Operand(location, OPERAND_UNARY), op(op), operand(operand) {}

UnaryOperator::~UnaryOperator() { delete_operand(operand); }

BinaryOperator::BinaryOperator(document_location_st const& location, int op, Operand* left,
                               Operand* right) noexcept
    : Operand(location, OPERAND_BINARY), op(op), left(left), right(right) {}

BinaryOperator::~BinaryOperator() {
    delete_operand(left);
    delete_operand(right);
}

FunctionCall::FunctionCall(document_location_st const& location, String name,
                           OperandList* args) noexcept
    : Operand(location, OPERAND_FUNCTION_CALL), name(static_cast<String&&>(name)), args(args) {}

FunctionCall::~FunctionCall() { delete_operand(args); }

}  // namespace tarvokit
