// Statement nodes: construction (including the defaults some statements
// make for clauses left out) and the destruction of their subtrees.
#include "frontend/statement.h"

#include <memory>

#include "frontend/scanner.h"  // MacroItem
#include "frontend/option.h"
#include "tarvokit/trace.h"

namespace tarvokit {

// ---- ColumnDefinition ----

ColumnDefinition::ColumnDefinition(uint8_t type_code, Operand* name, Operand* width,
                                   Operand* decimals, option_ptr_list* options)
    : name(name), width(width), decimals(decimals),
      type(new Const_Integer(name->location, type_code)), options(options) {}

// For a column with a width but no decimals, such as a width of 10: width keeps the caller's
// operand and decimals gets the placeholder node.
ColumnDefinition::ColumnDefinition(uint8_t type_code, Operand* name, Operand* width,
                                   option_ptr_list* options)
    : name(name), width(width), decimals(nullptr), type(nullptr), options(options) {
    // The placeholder is held by a unique_ptr because a constructor that throws never runs its own
    // destructor; if the next allocation fails, the guard still frees this node.
    auto no_decimals = std::make_unique<Const_Null>(name->location);
    type = new Const_Integer(name->location, type_code);
    decimals = no_decimals.release();
}

// Neither width nor decimals was written, so both get separate Const_Null nodes. They can't share
// one, since the destructor deletes each field on its own.
ColumnDefinition::ColumnDefinition(uint8_t type_code, Operand* name, option_ptr_list* options)
    : name(name), width(nullptr), decimals(nullptr), type(nullptr), options(options) {
    auto no_width = std::make_unique<Const_Null>(name->location);
    auto no_decimals = std::make_unique<Const_Null>(name->location);
    // This is the last allocation, so type needs no guard of its own. The two releases after it
    // can't throw, which means the fields take over the nodes only when everything has been built.
    type = new Const_Integer(name->location, type_code);
    width = no_width.release();
    decimals = no_decimals.release();
}

// Options may be null, which delete accepts. The other fields belong to this column alone,
// including the type and placeholder nodes the constructors made.
ColumnDefinition::~ColumnDefinition() {
    delete name;
    delete width;
    delete decimals;
    delete type;
    delete options;
}

// ---- BasicCommand ----

BasicCommand::BasicCommand(document_location_st const& location, int code)
    : Statement(location, code), options(new option_ptr_list()) {}

// A bare nullptr as third argument would fit this overload and the macro-item one equally well and
// not compile, so callers need a typed pointer.
BasicCommand::BasicCommand(document_location_st const& location, int code,
                           option_ptr_list* options) noexcept
    : Statement(location, code), options(options) {}

BasicCommand::BasicCommand(document_location_st const& location, int code,
                           ptr_list<MacroItem>* items)
    : Statement(location, code) {
    TARVOKIT_TRACE();
    // The array and its count belong together: the destructor passes both to delete_array, so code
    // that changes one must change the other.
    args = move_into_array(items, arg_count);
}

BasicCommand::~BasicCommand() {
    delete options;
    delete_array(args, arg_count);
}

// ---- statements with operand fields ----

Cmd_Pragma::Cmd_Pragma(document_location_st const& location, String name,
                       OperandList* args) noexcept
    : Statement(location, STMT_PRAGMA), name(static_cast<String&&>(name)), args(args) {}
Cmd_Pragma::~Cmd_Pragma() { delete args; }

Cmd_AddColumn::Cmd_AddColumn(document_location_st const& location, Operand* table,
                             ColumnDefinition* column, option_ptr_list* options) noexcept
    : Statement(location, STMT_ADD_COLUMN), table(table), column(column), options(options) {}
// Deleting the column runs ~ColumnDefinition, which in turn frees its name, width, decimals, type
// and options. None of those nodes may be shared with table or with this statement's own options.
Cmd_AddColumn::~Cmd_AddColumn() {
    delete table;
    delete column;
    delete options;
}

Cmd_Assign::Cmd_Assign(document_location_st const& location, Operand* target,
                       Operand* value) noexcept
    : Statement(location, STMT_ASSIGN), target(target), value(value) {}
// A line without a target leaves that field null, and deleting null does nothing.
Cmd_Assign::~Cmd_Assign() {
    delete target;
    delete value;
}

// Several statement kinds share this class, so the caller supplies the code; ownership of the
// operand is the same for all of them.
Cmd_Operand::Cmd_Operand(document_location_st const& location, int code,
                         Operand* operand) noexcept
    : Statement(location, code), operand(operand) {}
Cmd_Operand::~Cmd_Operand() { delete operand; }

// The default condition is allocated here so that readers of when find a condition whether or not
// WHEN was written. That allocation is why this constructor, unlike its neighbours, is not
// noexcept.
Cmd_CatchTo::Cmd_CatchTo(document_location_st const& location, Operand* target, Operand* when)
    : Statement(location, STMT_CATCH), target(target),
      when(when != nullptr ? when : new Const_Logical(location, true)) {}
Cmd_CatchTo::~Cmd_CatchTo() {
    delete target;
    delete when;
}

// The name must not be null, since its location is read here. Inside the initializers, columns
// means the parameter, so the size is read correctly although the field of that name is set
// afterwards. Three columns give a Const_Integer of 3; a null list gives 0.
Cmd_CreateTable::Cmd_CreateTable(document_location_st const& location, int is_cursor,
                                 Operand* name, option_ptr_list* options,
                                 ptr_list<ColumnDefinition>* columns)
    : Statement(location, STMT_CREATE_TABLE), is_cursor(is_cursor), name(name), options(options),
      column_count(new Const_Integer(name->location,
                                     static_cast<int64_t>(columns ? columns->size() : 0))),
      columns(columns) {}
Cmd_CreateTable::~Cmd_CreateTable() {
    delete name;
    delete options;
    delete column_count;
    delete columns;
}

Cmd_Declare::Cmd_Declare(document_location_st const& location, int result_type,
                         String function_name, Operand* library,
                         ptr_list<DeclareParameter>* list)
    : Statement(location, STMT_DECLARE), result_type(result_type),
      function_name(static_cast<String&&>(function_name)), library(library) {
    TARVOKIT_TRACE();
    // Without a list, parameters stays null and parameter_count stays 0, as their field
    // initializers set them.
    if (list == nullptr) return;
    // Room is requested for one record more than the list holds, so even an empty list asks for a
    // nonzero size. Two parameters allocate three records, but parameter_count ends at 2 and the
    // spare is never filled.
    parameters = static_cast<DeclareParameter*>(
        mem_alloc((list->size() + 1) * sizeof(DeclareParameter)));
    // Records are copied by value before the list is deleted, so the array keeps no pointer into
    // it. Each is just an int and a bool, so plain assignment into raw memory is enough.
    for (DeclareParameter* p : *list) parameters[parameter_count++] = *p;
    delete list;
}
// The array came from mem_alloc, so it goes back through mem_free and not delete[]; its records
// have no destructors that would need running.
Cmd_Declare::~Cmd_Declare() {
    mem_free(parameters);
    delete library;
}

Cmd_DefineClass::Cmd_DefineClass(document_location_st const& location, String class_name,
                                 AsClause* parent, int olepublic) noexcept
    : Statement(location, STMT_DEFINE_CLASS), class_name(static_cast<String&&>(class_name)),
      parent(parent), olepublic(olepublic) {}
Cmd_DefineClass::~Cmd_DefineClass() { delete parent; }

// One class serves all the declaration statements, and only the code tells them apart. The list is
// stored as it is, without copying its definitions.
Cmd_DeclarationList::Cmd_DeclarationList(document_location_st const& location, int code,
                                         ptr_list<Definition>* items) noexcept
    : Statement(location, code), items(items) {}
Cmd_DeclarationList::~Cmd_DeclarationList() { delete items; }

Cmd_DropColumn::Cmd_DropColumn(document_location_st const& location, Operand* table,
                               Operand* column) noexcept
    : Statement(location, STMT_DROP_COLUMN), table(table), column(column) {}
Cmd_DropColumn::~Cmd_DropColumn() {
    delete table;
    delete column;
}

// This form leaves macro_items null and macro_count 0, so a reader can tell an ordinary condition
// from a runtime-macro line by which pointer is set.
Cmd_Condition::Cmd_Condition(document_location_st const& location, int code,
                             Operand* condition) noexcept
    : Statement(location, code), condition(condition) {}

// Here condition stays null, so code that reads it must first rule out a macro line.
Cmd_Condition::Cmd_Condition(document_location_st const& location, int code,
                             ptr_list<MacroItem>* items)
    : Statement(location, code) {
    TARVOKIT_TRACE();
    macro_items = move_into_array(items, macro_count);
}

// Both forms are torn down by the same code: whichever constructor ran, the fields of the other
// form still hold their null and zero defaults.
Cmd_Condition::~Cmd_Condition() {
    delete condition;
    delete_array(macro_items, macro_count);
}

Cmd_Echo::Cmd_Echo(document_location_st const& location, OperandList* values,
                   int new_line) noexcept
    : Statement(location, STMT_ECHO), values(values), new_line(new_line) {}
Cmd_Echo::~Cmd_Echo() { delete values; }

// A missing step becomes a real node, so FOR i = 1 TO 5 is stored just like the same line with
// STEP 1, apart from the node's location. A step that was given is kept unchanged, whatever its
// value or sign.
Cmd_For::Cmd_For(document_location_st const& location, Operand* counter, Operand* from,
                 Operand* to, Operand* step)
    : Statement(location, STMT_FOR), counter(counter), from(from), to(to),
      step(step != nullptr ? step : new Const_Integer(location, 1)) {}
Cmd_For::~Cmd_For() {
    delete counter;
    delete from;
    delete to;
    delete step;
}

// Nothing is allocated here: the name is moved in and the two pointers are stored as given, null
// or not, which lets the constructor be noexcept.
Cmd_Function::Cmd_Function(document_location_st const& location, String name,
                           ptr_list<Definition>* parameters, int visibility,
                           AsClause* result_type) noexcept
    : Statement(location, STMT_FUNCTION), name(static_cast<String&&>(name)),
      parameters(parameters), visibility(visibility), result_type(result_type) {}
Cmd_Function::~Cmd_Function() {
    delete parameters;
    delete result_type;
}

// The code comes last here, unlike in the other macro-item constructors, where it precedes the
// list.
Cmd_MacroLine::Cmd_MacroLine(document_location_st const& location, ptr_list<MacroItem>* list,
                             int code)
    : Statement(location, code) {
    TARVOKIT_TRACE();
    items = move_into_array(list, count);
}
Cmd_MacroLine::~Cmd_MacroLine() { delete_array(items, count); }

// Both patterns are String members that clean up after themselves, so this class declares no
// destructor.
Cmd_PrivatePattern::Cmd_PrivatePattern(document_location_st const& location, String like,
                                       String except) noexcept
    : Statement(location, STMT_PRIVATE_PATTERN), like(static_cast<String&&>(like)),
      except(static_cast<String&&>(except)) {}

// The parameters follow the source order, value first, while the fields are declared with targets
// first; the initializers keep to the field order because that is the order in which they run.
Cmd_Store::Cmd_Store(document_location_st const& location, Operand* value,
                     OperandList* targets) noexcept
    : Statement(location, STMT_STORE), targets(targets), value(value) {}
Cmd_Store::~Cmd_Store() {
    delete targets;
    delete value;
}

Cmd_TextLine::Cmd_TextLine(document_location_st const& location, int new_line,
                           String text) noexcept
    : Statement(location, STMT_TEXT_LINE), new_line(new_line), text(static_cast<String&&>(text)) {}

}  // namespace tarvokit
