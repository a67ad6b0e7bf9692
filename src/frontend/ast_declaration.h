// Declaration records: one declared item (Definition) and its AS clause.
//
// Plain records without a virtual table, owned by the list or node that
// holds them. A Definition is one item of LOCAL, PUBLIC, PRIVATE, HIDDEN,
// PROTECTED, DIMENSION, PARAMETERS, LPARAMETERS or of a function's parameter
// list.
#pragma once

#include "frontend/operand.h"

namespace tarvokit {

// AS type [OF library]
struct AsClause {
    AsClause(String type_name, Operand* of_library) noexcept
        : type_name(static_cast<String&&>(type_name)), of_library(of_library) {}
    ~AsClause() { delete of_library; }
    AsClause(AsClause const&) = delete;
    AsClause& operator=(AsClause const&) = delete;

    String type_name;
    Operand* of_library;  // the OF part, or null
};

struct Definition {
    Definition(Operand* name, OperandList* dimensions, AsClause* type) noexcept
        : name(name), dimensions(dimensions), type(type) {}
    ~Definition() {
        delete name;
        delete dimensions;
        delete type;
    }
    Definition(Definition const&) = delete;
    Definition& operator=(Definition const&) = delete;

    Operand* name;            // a Variable, or a Path for a property array of DIMENSION
    OperandList* dimensions;  // or null
    AsClause* type;           // or null
};

}  // namespace tarvokit
