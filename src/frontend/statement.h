// Statement nodes: one per logical line, as the parser hands them to the
// code generator.
//
// A Statement's kind is its StatementTypes code. A bare Statement carries
// nothing beyond kind and location (ELSE, ENDIF, TRY ...); the classes below
// add the fields of the statements that carry more. About half of the
// statements are table-driven commands held by BasicCommand, whose named
// options the code generator matches against the command's signature. Every
// pointer and String field is owned. Block structure is not in the tree: the
// code generator pairs opening and closing statements itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frontend/ast_declaration.h"
#include "frontend/operand.h"
#include "frontend/statement_types.h"

namespace tarvokit {

class MacroItem;
class option_ptr_list;

class Statement : public SyntaxNode {
public:
    using SyntaxNode::SyntaxNode;
};

// One column of CREATE TABLE, CREATE CURSOR and ALTER TABLE ... ADD COLUMN.
// An absent width or count of decimals is a Const_Null at the name's
// location; the type code (1-14) becomes a Const_Integer there.
struct ColumnDefinition {
    ColumnDefinition(uint8_t type_code, Operand* name, Operand* width, Operand* decimals,
                     option_ptr_list* options);
    ColumnDefinition(uint8_t type_code, Operand* name, Operand* width, option_ptr_list* options);
    ColumnDefinition(uint8_t type_code, Operand* name, option_ptr_list* options);
    ~ColumnDefinition();
    ColumnDefinition(ColumnDefinition const&) = delete;
    ColumnDefinition& operator=(ColumnDefinition const&) = delete;

    Operand* name;
    Operand* width;
    Operand* decimals;
    Const_Integer* type;
    option_ptr_list* options;  // or null
};

// DECLARE parameter and result type codes.
enum DeclareType : int {
    DECLARE_NONE = 0,
    DECLARE_SHORT = 1,
    DECLARE_INTEGER = 2,  // INTEGER and LONG
    DECLARE_LONG_LONG = 3,
    DECLARE_SINGLE = 4,
    DECLARE_DOUBLE = 5,
    DECLARE_STRING = 6,
    DECLARE_BINARY = 7,
    DECLARE_OBJECT = 8,
};

struct DeclareParameter {
    int type;
    bool by_reference;
};

// A table-driven command. args holds the macro items of a SCAN line with a
// runtime macro; otherwise it is empty (null, 0).
class BasicCommand : public Statement {
public:
    // With a new empty option list.
    BasicCommand(document_location_st const& location, int code);
    // Takes the list, which may be null.
    BasicCommand(document_location_st const& location, int code, option_ptr_list* options) noexcept;
    // Options null; the items move into args and the list is deleted.
    BasicCommand(document_location_st const& location, int code, ptr_list<MacroItem>* items);
    ~BasicCommand() override;

    option_ptr_list* options = nullptr;
    MacroItem** args = nullptr;
    size_t arg_count = 0;
};

// #PRAGMA name(arguments)
class Cmd_Pragma : public Statement {
public:
    Cmd_Pragma(document_location_st const& location, String name, OperandList* args) noexcept;
    ~Cmd_Pragma() override;
    String name;
    OperandList* args;
};

// ALTER TABLE ... ADD COLUMN
class Cmd_AddColumn : public Statement {
public:
    Cmd_AddColumn(document_location_st const& location, Operand* table, ColumnDefinition* column,
                  option_ptr_list* options) noexcept;
    ~Cmd_AddColumn() override;
    Operand* table;
    ColumnDefinition* column;
    option_ptr_list* options;
};

// target = value. A line made of "=" and an expression, a bare call and a
// bare object path have no target and the expression, call or path as value.
class Cmd_Assign : public Statement {
public:
    Cmd_Assign(document_location_st const& location, Operand* target, Operand* value) noexcept;
    ~Cmd_Assign() override;
    Operand* target;  // or null
    Operand* value;
};

// CASE expression, EXTERNAL ARRAY list, IMPORTS file, RETURN value, WITH
// object.
class Cmd_Operand : public Statement {
public:
    Cmd_Operand(document_location_st const& location, int code, Operand* operand) noexcept;
    ~Cmd_Operand() override;
    Operand* operand;
};

// CATCH [TO var [WHEN condition]]; without WHEN the condition is a true
// Const_Logical at the statement's location.
class Cmd_CatchTo : public Statement {
public:
    Cmd_CatchTo(document_location_st const& location, Operand* target, Operand* when);
    ~Cmd_CatchTo() override;
    Operand* target;  // null without TO
    Operand* when;
};

// CREATE TABLE and CREATE CURSOR. The column count is made from the list's
// size, at the name's location.
class Cmd_CreateTable : public Statement {
public:
    Cmd_CreateTable(document_location_st const& location, int is_cursor, Operand* name,
                    option_ptr_list* options, ptr_list<ColumnDefinition>* columns);
    ~Cmd_CreateTable() override;
    int is_cursor;
    Operand* name;
    option_ptr_list* options;
    Const_Integer* column_count;
    ptr_list<ColumnDefinition>* columns;
};

// DECLARE [type] name IN library [parameters]. The parameter records are
// copied into an array in order; the list and its records are deleted.
class Cmd_Declare : public Statement {
public:
    Cmd_Declare(document_location_st const& location, int result_type, String function_name,
                Operand* library, ptr_list<DeclareParameter>* parameters);
    ~Cmd_Declare() override;
    int result_type;
    String function_name;
    Operand* library;
    DeclareParameter* parameters = nullptr;
    size_t parameter_count = 0;
};

// DEFINE CLASS name AS parent [OF library] [OLEPUBLIC]
class Cmd_DefineClass : public Statement {
public:
    Cmd_DefineClass(document_location_st const& location, String class_name, AsClause* parent,
                    int olepublic) noexcept;
    ~Cmd_DefineClass() override;
    String class_name;
    AsClause* parent;
    int olepublic;
};

// DIMENSION, HIDDEN, LOCAL, LPARAMETERS, PARAMETERS, PRIVATE, PROTECTED and
// PUBLIC.
class Cmd_DeclarationList : public Statement {
public:
    Cmd_DeclarationList(document_location_st const& location, int code,
                        ptr_list<Definition>* items) noexcept;
    ~Cmd_DeclarationList() override;
    ptr_list<Definition>* items;
};

// ALTER TABLE ... DROP COLUMN
class Cmd_DropColumn : public Statement {
public:
    Cmd_DropColumn(document_location_st const& location, Operand* table, Operand* column) noexcept;
    ~Cmd_DropColumn() override;
    Operand* table;
    Operand* column;
};

// DO WHILE and IF. On a runtime-macro line the macro items replace the
// condition.
class Cmd_Condition : public Statement {
public:
    Cmd_Condition(document_location_st const& location, int code, Operand* condition) noexcept;
    Cmd_Condition(document_location_st const& location, int code, ptr_list<MacroItem>* items);
    ~Cmd_Condition() override;
    Operand* condition = nullptr;
    MacroItem** macro_items = nullptr;
    size_t macro_count = 0;
};

// ? and ??
class Cmd_Echo : public Statement {
public:
    Cmd_Echo(document_location_st const& location, OperandList* values, int new_line) noexcept;
    ~Cmd_Echo() override;
    OperandList* values;
    int new_line;  // 1 for ?, 0 for ??
};

// FOR counter = from TO to [STEP step]; without STEP the step is a
// Const_Integer 1 at the statement's location.
class Cmd_For : public Statement {
public:
    Cmd_For(document_location_st const& location, Operand* counter, Operand* from, Operand* to,
            Operand* step);
    ~Cmd_For() override;
    Operand* counter;
    Operand* from;
    Operand* to;
    Operand* step;
};

// FUNCTION and PROCEDURE headers.
class Cmd_Function : public Statement {
public:
    enum Visibility : int { Plain = 1, Protected = 2, Hidden = 4 };
    Cmd_Function(document_location_st const& location, String name,
                 ptr_list<Definition>* parameters, int visibility, AsClause* result_type) noexcept;
    ~Cmd_Function() override;
    String name;
    ptr_list<Definition>* parameters;  // or null
    int visibility;
    AsClause* result_type;  // or null
};

// A whole line that is a runtime macro.
class Cmd_MacroLine : public Statement {
public:
    Cmd_MacroLine(document_location_st const& location, ptr_list<MacroItem>* items, int code);
    ~Cmd_MacroLine() override;
    MacroItem** items = nullptr;
    size_t count = 0;
};

// PRIVATE ALL [LIKE pattern | EXCEPT pattern]
class Cmd_PrivatePattern : public Statement {
public:
    Cmd_PrivatePattern(document_location_st const& location, String like, String except) noexcept;
    String like;
    String except;
};

// STORE value TO targets
class Cmd_Store : public Statement {
public:
    Cmd_Store(document_location_st const& location, Operand* value, OperandList* targets) noexcept;
    ~Cmd_Store() override;
    OperandList* targets;
    Operand* value;
};

// A text-merge output line: \ and \\ lines and the lines inside
// TEXT ... ENDTEXT.
class Cmd_TextLine : public Statement {
public:
    Cmd_TextLine(document_location_st const& location, int new_line, String text) noexcept;
    int new_line;  // 1 for \ and TEXT lines, 0 for \\ lines
    String text;
};

}  // namespace tarvokit
