// Operand nodes: construction and the destruction of their subtrees.
#include "frontend/operand.h"

#include "tarvokit/trace.h"

namespace tarvokit {

OperandList::OperandList(document_location_st const& location) noexcept
    : Operand(location, OPERAND_LIST) {}

OperandList::OperandList(document_location_st const& location, ptr_list<Operand>* list)
    : Operand(location, OPERAND_LIST) {
    TARVOKIT_TRACE();
    items = move_into_array(list, count);
}

OperandList::~OperandList() { delete_array(items, count); }

NameOperand::NameOperand(document_location_st const& location, String name) noexcept
    : Operand(location, OPERAND_NAME), name(static_cast<String&&>(name)) {}

Variable::Variable(document_location_st const& location, String name, bool m_prefix) noexcept
    : Operand(location, OPERAND_VARIABLE), m_prefix(m_prefix), name(static_cast<String&&>(name)) {}

VariableWithIndex::VariableWithIndex(document_location_st const& location, Operand* variable,
                                     OperandList* index) noexcept
    : Operand(location, OPERAND_VARIABLE_WITH_INDEX), variable(variable), index(index) {}

VariableWithIndex::~VariableWithIndex() {
    delete variable;
    delete index;
}

Reference::Reference(document_location_st const& location, Operand* target) noexcept
    : Operand(location, OPERAND_REFERENCE), target(target) {}

Reference::~Reference() { delete target; }

UnaryOperator::UnaryOperator(document_location_st const& location, int op,
                             Operand* operand) noexcept
    : Operand(location, OPERAND_UNARY), op(op), operand(operand) {}

UnaryOperator::~UnaryOperator() { delete operand; }

BinaryOperator::BinaryOperator(document_location_st const& location, int op, Operand* left,
                               Operand* right) noexcept
    : Operand(location, OPERAND_BINARY), op(op), left(left), right(right) {}

BinaryOperator::~BinaryOperator() {
    delete left;
    delete right;
}

FunctionCall::FunctionCall(document_location_st const& location, String name,
                           OperandList* args) noexcept
    : Operand(location, OPERAND_FUNCTION_CALL), name(static_cast<String&&>(name)), args(args) {}

FunctionCall::~FunctionCall() { delete args; }

}  // namespace tarvokit
