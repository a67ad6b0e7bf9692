// Operand nodes: expressions, names, constants and calls as the parser
// builds them and the code generator reads them.
//
// Every operand is a SyntaxNode whose kind is one of OperandKind; constants
// share kind 3 and carry a ConstantType of their own. Each node owns its
// children. Object paths (kind 6) live in operand_path.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frontend/ast_node.h"
#include "frontend/ptr_list.h"
#include "tarvokit/string.h"
#include "tarvokit/value_types.h"

namespace tarvokit {

enum OperandKind : int {
    OPERAND_LIST = 1,
    OPERAND_NAME = 2,
    OPERAND_CONSTANT = 3,
    OPERAND_VARIABLE = 4,
    OPERAND_VARIABLE_WITH_INDEX = 5,
    OPERAND_PATH = 6,
    OPERAND_REFERENCE = 7,
    OPERAND_UNARY = 8,
    OPERAND_BINARY = 9,
    OPERAND_FUNCTION_CALL = 10,
};

class Variant;
class VmStack;

class Operand : public SyntaxNode {
public:
    using SyntaxNode::SyntaxNode;

    // Compiles the operand (folded when constant) and runs it on the
    // current frame of `stack`, or in a frame of its own when there is
    // none; the value lands in *result. The first compile error, or an
    // error while running, is raised as a RuntimeError. Defined with the
    // code generator.
    void val(VmStack* stack, Variant* result) const;
};

// An argument, index or expression list. items is a null-terminated array of
// count owned operands, or null when the list was made empty.
class OperandList : public Operand {
public:
    explicit OperandList(document_location_st const& location) noexcept;
    // Takes the list's elements in order and deletes the list.
    OperandList(document_location_st const& location, ptr_list<Operand>* list);
    ~OperandList() override;

    size_t count = 0;
    Operand** items = nullptr;
};

// A bare name where a command expects an alias, work area, field, tag or
// table name.
class NameOperand : public Operand {
public:
    NameOperand(document_location_st const& location, String name) noexcept;
    String name;
};

// A variable; m_prefix is set when it was written M.name or M->name, and by
// declarations and assignment targets.
class Variable : public Operand {
public:
    Variable(document_location_st const& location, String name, bool m_prefix) noexcept;
    bool m_prefix;
    String name;
};

// name[...], and name(...) as an assignment target.
class VariableWithIndex : public Operand {
public:
    VariableWithIndex(document_location_st const& location, Operand* variable,
                      OperandList* index) noexcept;
    ~VariableWithIndex() override;
    Operand* variable;
    OperandList* index;
};

// @name or @path: a by-reference argument, or RETURN @...
class Reference : public Operand {
public:
    Reference(document_location_st const& location, Operand* target) noexcept;
    ~Reference() override;
    Operand* target;
};

class UnaryOperator : public Operand {
public:
    enum Op : int {
        Not = 0,     // NOT, .NOT. and !
        Negate = 1,  // prefix -
        Parens = 2,  // a parenthesised expression, kept as a node
    };
    UnaryOperator(document_location_st const& location, int op, Operand* operand) noexcept;
    ~UnaryOperator() override;
    int op;
    Operand* operand;
};

class BinaryOperator : public Operand {
public:
    enum Op : int {
        Add = 0,      // +
        Sub = 1,      // -
        Mul = 2,      // *
        Div = 3,      // /
        Mod = 4,      // %
        Pow = 5,      // ** and ^
        Eq = 6,       // =
        Lt = 7,       // <
        LtEq = 8,     // <= and =<
        Gt = 9,       // >
        GtEq = 10,    // >= and =>
        LtGt = 11,    // <> and !=
        EqEq = 12,    // ==
        And = 13,     // AND and .AND.
        Or = 14,      // OR and .OR.
        Dollar = 15,  // $, contained in
    };
    BinaryOperator(document_location_st const& location, int op, Operand* left,
                   Operand* right) noexcept;
    ~BinaryOperator() override;
    int op;
    Operand* left;
    Operand* right;
};

// name(...), and CAST(x AS type).
class FunctionCall : public Operand {
public:
    FunctionCall(document_location_st const& location, String name, OperandList* args) noexcept;
    ~FunctionCall() override;
    String name;
    OperandList* args;
};

// ---- constants (kind 3) ----

// The constant's own type code; it is not the Variant tag.
enum ConstantType : int {
    CONST_LOGICAL = 1,
    CONST_NULL = 4,
    CONST_INTEGER = 5,
    CONST_NUMERIC = 6,
    CONST_MONEY = 7,
    CONST_DATE = 8,
    CONST_DATETIME = 9,
    CONST_STRING = 10,
};

class Constant : public Operand {
public:
    Constant(document_location_st const& location, int constant_type) noexcept
        : Operand(location, OPERAND_CONSTANT), constant_type(constant_type) {}
    int constant_type;
};

// Also the .F. that stands for an omitted argument.
class Const_Logical : public Constant {
public:
    Const_Logical(document_location_st const& location, bool value) noexcept
        : Constant(location, CONST_LOGICAL), value(value) {}
    bool value;
};

class Const_Null : public Constant {
public:
    explicit Const_Null(document_location_st const& location) noexcept
        : Constant(location, CONST_NULL) {}
};

class Const_Integer : public Constant {
public:
    Const_Integer(document_location_st const& location, int64_t value) noexcept
        : Constant(location, CONST_INTEGER), value(value) {}
    int64_t value;
};

class Const_Numeric : public Constant {
public:
    Const_Numeric(document_location_st const& location, numeric_type_st const* value) noexcept
        : Constant(location, CONST_NUMERIC), value(*value) {}
    numeric_type_st value;
};

class Const_Money : public Constant {
public:
    Const_Money(document_location_st const& location, money_type_st const* value) noexcept
        : Constant(location, CONST_MONEY), value(*value) {}
    money_type_st value;
};

// A Julian day number, 0 for the empty date.
class Const_Date : public Constant {
public:
    Const_Date(document_location_st const& location, int32_t value) noexcept
        : Constant(location, CONST_DATE), value(value) {}
    int32_t value;
};

// A datetime value, 0 for the empty datetime.
class Const_Datetime : public Constant {
public:
    Const_Datetime(document_location_st const& location, int64_t value) noexcept
        : Constant(location, CONST_DATETIME), value(value) {}
    int64_t value;
};

class Const_String : public Constant {
public:
    Const_String(document_location_st const& location, String value) noexcept
        : Constant(location, CONST_STRING), value(static_cast<String&&>(value)) {}
    String value;
};

}  // namespace tarvokit
