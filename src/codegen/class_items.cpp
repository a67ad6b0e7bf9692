// DEFINE CLASS at module level and the items of a class body: properties
// with defaults evaluated while compiling, arrays, methods, HIDDEN and
// PROTECTED declarations. The first class, and the first method, of a name
// wins.
#include <memory>

#include "codegen/codegen.h"
#include "codegen/linker.h"
#include "codegen/module_items.h"
#include "program/program.h"
#include "codegen/silent_screen.h"
#include "vm/objects/class_registry.h"
#include "vm/objects/user_class.h"
#include "vm/vm_state.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/value_interface.h"
#include "tarvokit/variant.h"
#include "vm/interpreter.h"
#include "vm/module.h"
#include "vm/screen_swap.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

using class_item_compiler = int (*)(StatementIter end, StatementIter& pos, UserClass* cls,
                                    CodePath& path);

// The plain name a declaration or assignment target gives a member, or null
// for any other target (a member path, an element, a call or an alias field:
// a.b, a[1], a(1), a->b), which names no property of the class and is
// recorded as error 1927 at its place.
Variable const* member_target(Operand const* target, Compiler* compiler) {
    if (target->kind == OPERAND_VARIABLE) return static_cast<Variable const*>(target);
    compiler->error(error_not_valid_in_class, target->location);
    return nullptr;
}

ClassMember* define_property(UserClass* cls, String const& name) {
    ClassMember* member = cls->define(name);
    member->kind = MEMBER_PROPERTY;
    return member;
}

// name = expression: the value is computed now, with output silenced, and
// becomes the property's default. After any compile error of the module,
// this value's or an earlier one, nothing runs: code compiled after an error
// may lack the operations of the part that failed, and the error, left in
// the Compiler, fails the build.
int compile_class_item_assign(StatementIter, StatementIter& pos, UserClass* cls, CodePath& path) {
    auto const* statement = static_cast<Cmd_Assign const*>(*pos);
    ++pos;
    Compiler* compiler = path.compiler;
    if (!statement->target) return 0;
    Variable const* target = member_target(statement->target, compiler);
    if (!target) return 0;
    compiler->reset(MODE_FUNCTION, false);
    compiler->unresolved_calls.clear();
    compile_operand(statement->value, path);
    if (compiler->has_errors()) {
        compiler->code.drop_from(0);
        return 0;
    }
    std::unique_ptr<Program> program(compiler->finish_program());
    VmStack* stack = compiler->stack;
    ClassMember* member = define_property(cls, target->name);
    member->default_value.release(stack);
    try {
        LinkerInfo info{stack->vm};
        link_program(info, program.get(), cls->module);
        SilentScreen silent;
        ScreenSwap swap(stack, &silent);
        execute_program(stack, 0, false, program.get(), &member->default_value);
    } catch (RuntimeError const& e) {
        compiler->error(e.number, statement->location);
        return 0;
    }
    uint8_t tag = member->default_value.type;
    if (tag == type_object || tag == type_array || tag == type_pointer)
        compiler->error(error_not_valid_in_class, statement->location);
    return 0;
}

// The integer value of a dimension expression.
size_t dimension_size(Operand const* operand, VmStack* stack) {
    Variant value;
    try {
        operand->val(stack, &value);
        int64_t n = VarGetInt64(&value);
        value.release(stack);
        return static_cast<size_t>(n);
    } catch (...) {
        value.release(stack);
        throw;
    }
}

int compile_class_item_dimension(StatementIter, StatementIter& pos, UserClass* cls,
                                 CodePath& path) {
    auto const* statement = static_cast<Cmd_DeclarationList const*>(*pos);
    ++pos;
    VmStack* stack = path.compiler->stack;
    for (Definition const* definition : *statement->items) {
        OperandList const* dims = definition->dimensions;
        size_t count = dims ? dims->count : 0;
        if (count == 0 || count > 2) throw RuntimeError(error_invalid_argument);
        Variable const* target = member_target(definition->name, path.compiler);
        if (!target) continue;
        size_t rows = dimension_size(dims->items[0], stack);
        size_t cols = count == 2 ? dimension_size(dims->items[1], stack) : 0;
        ClassMember* member = define_property(cls, target->name);
        member->default_value.release(stack);
        member->default_value.dimension(stack, rows, cols);
    }
    return 0;
}

int declare_visibility(StatementIter& pos, UserClass* cls, int32_t visibility,
                       Compiler* compiler) {
    auto const* statement = static_cast<Cmd_DeclarationList const*>(*pos);
    ++pos;
    for (Definition const* definition : *statement->items)
        if (Variable const* target = member_target(definition->name, compiler))
            define_property(cls, target->name)->visibility = visibility;
    return 0;
}

int compile_class_item_hidden(StatementIter, StatementIter& pos, UserClass* cls, CodePath& path) {
    return declare_visibility(pos, cls, VISIBLE_HIDDEN, path.compiler);
}

int compile_class_item_protected(StatementIter, StatementIter& pos, UserClass* cls,
                                 CodePath& path) {
    return declare_visibility(pos, cls, VISIBLE_PROTECTED, path.compiler);
}

int compile_class_item_function(StatementIter end, StatementIter& pos, UserClass* cls,
                                CodePath& path) {
    auto const* header = static_cast<Cmd_Function const*>(*pos);
    ++pos;
    UserFunction* function = compile_function(MODE_CLASS_METHOD, header->name, end, pos,
                                              cls->module, header->parameters, path);
    if (!function)
        function = compile_empty_function(
            header->name, header->parameters ? header->parameters->size() : 0, header->location,
            path);
    cls->add_method(path.symbolize(function->program->name), header->visibility, function);
    if (pos != end && (*pos)->kind == STMT_ENDFUNC) ++pos;
    return 0;
}

int compile_class_item_enddefine(StatementIter, StatementIter& pos, UserClass*, CodePath&) {
    ++pos;
    return -1;
}

struct class_item_row {
    int kind;
    class_item_compiler handler;
};

class_item_row const class_items[] = {
    {STMT_ASSIGN, compile_class_item_assign},
    {STMT_FUNCTION, compile_class_item_function},
    {STMT_DIMENSION, compile_class_item_dimension},
    {STMT_HIDDEN, compile_class_item_hidden},
    {STMT_PROTECTED, compile_class_item_protected},
    {STMT_ENDDEFINE, compile_class_item_enddefine},
};

class_item_compiler find_class_item_compiler(int kind) noexcept {
    for (class_item_row const& row : class_items)
        if (row.kind == kind) return row.handler;
    return nullptr;
}

}  // namespace

void compile_module_stmt_define(StatementIter end, StatementIter& pos, Module* module,
                                CodePath& path) {
    auto* statement = static_cast<Cmd_DefineClass*>(*pos);
    ++pos;
    SymbolName name(statement->class_name, &path.compiler->stack->vm->symbols);
    auto cls = std::make_unique<UserClass>(name, statement->parent);
    statement->parent = nullptr;
    cls->module = module;
    while (pos != end) {
        class_item_compiler item = find_class_item_compiler((*pos)->kind);
        if (!item || item(end, pos, cls.get(), path) < 0) break;
    }
    if (module->classes.emplace(name.id, cls.get()).second) {
        cls.release();
        path.compiler->class_places.emplace_back(name.id, statement->location);
    }
    class_set_changed();
}

}  // namespace tarvokit
