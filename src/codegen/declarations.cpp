// Statement compilers of assignments and declarations: name = value, LOCAL,
// PRIVATE (and PRIVATE ALL LIKE/EXCEPT), PUBLIC, PARAMETERS, LPARAMETERS,
// DIMENSION, DECLARE, STORE and #PRAGMA, and the pieces of a runtime macro.
//
// A name is addressed by frame slot only when the Compiler gives frame
// slots and the name is declared in the path (LOCAL, LPARAMETERS,
// parameters, THIS); otherwise by name. Every name met still receives a
// slot in units with frame slots.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "codegen/codegen.h"
#include "codegen/statement_compilers.h"
#include "frontend/scanner.h"
#include "frontend/statement_types.h"
#include "vm/library.h"
#include "vm/vm_state.h"
#include "tarvokit/charset.h"
#include "tarvokit/collation.h"
#include "tarvokit/runtime_error.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

constexpr compiler_type_info_st fresh_info{0, false, -1};

// Emits the value an assignment writes.
class ValueSource {
public:
    virtual void emit(CompiledCodeCollection* collection, CodePath& path) const = 0;

protected:
    ~ValueSource() = default;
};

class OperandValue final : public ValueSource {
public:
    explicit OperandValue(Operand const* o) noexcept : operand_(o) {}
    void emit(CompiledCodeCollection* collection, CodePath& path) const override {
        compiler_type_info_st info = fresh_info;
        compile_operand_folded(operand_, collection, path, &info);
    }

private:
    Operand const* operand_;
};

// A call of a built-in function with the given operands as arguments.
class BuiltinCallValue final : public ValueSource {
public:
    BuiltinCallValue(document_location_st const& at, char const* name, Operand const* const* args,
                     size_t argc) noexcept
        : at_(at), name_(name), args_(args), argc_(argc) {}
    void emit(CompiledCodeCollection* collection, CodePath& path) const override {
        compiler_type_info_st info = fresh_info;
        compile_call_spec_do(at_, args_, argc_, name_, collection, path, &info);
    }

private:
    document_location_st at_;
    char const* name_;
    Operand const* const* args_;
    size_t argc_;
};

// The frame slot of a name when it is slot-addressed.
bool slot_of(uint32_t symbol, CodePath& path, uint64_t* slot) {
    return path.compiler->compile_time_define_memvar(symbol, slot) && path.declared.count(symbol);
}

library_var_def_st const* system_variable_setter(CodePath& path, String const& name) {
    Library* lib = path.compiler->stack->vm->builtin_library;
    if (!lib) return nullptr;
    library_var_def_st const* setter = lib->find_setter(name);
    return setter != nullptr && setter->setter ? setter : nullptr;
}

bool equal_names(String const& a, String const& b) {
    return Collation::unicode_machine_ci->compare(a.read(), a.end(), a.get_charset(), b.read(),
                                                  b.end(), b.get_charset()) == 0;
}

bool same_name(Operand const* o, String const& name) {
    return o->kind == OPERAND_VARIABLE && !static_cast<Variable const*>(o)->m_prefix &&
           equal_names(static_cast<Variable const*>(o)->name, name);
}

// Assignment targets always carry the M. flag (an assignment writes a
// variable); whether M. was written shows in the span, longer than the name.
bool written_with_m(Variable const* v) {
    int32_t span = v->location.end.char_index - v->location.start.char_index;
    return span > static_cast<int32_t>(v->name.length());
}

// The sums of `name = name + a + b ...`, a chain of two or more + leaning
// left from the name, into *sums, innermost (name + a) first; false for
// another shape.
bool appended_chain(Operand const* operand, String const& name,
                    std::vector<BinaryOperator const*>* sums) {
    while (operand->kind == OPERAND_BINARY &&
           static_cast<BinaryOperator const*>(operand)->op == BinaryOperator::Add) {
        sums->push_back(static_cast<BinaryOperator const*>(operand));
        operand = sums->back()->left;
    }
    std::reverse(sums->begin(), sums->end());
    return sums->size() >= 2 && same_name(operand, name);
}

// `name = name + a + b ...`: the name read, then each operand with its ADD
// as APPEND_PAST, so the text read grows in place past the end of the
// variable's text, in the order and with the errors of the plain sum; the
// assignment takes the result.
bool assign_appended(Variable const* target, Operand const* operand,
                     CompiledCodeCollection* collection, CodePath& path) {
    std::vector<BinaryOperator const*> sums;
    if (!appended_chain(operand, target->name, &sums)) return false;
    compiler_type_info_st info = fresh_info;
    compile_operand_folded(sums.front()->left, collection, path, &info);
    uint32_t symbol = path.symbolize(target->name);
    uint64_t slot = 0;
    if (!slot_of(symbol, path, &slot)) slot = 0;
    for (BinaryOperator const* sum : sums) {
        info = fresh_info;
        compile_operand_folded(sum->right, collection, path, &info);
        collection->push_back(sum->location, new VmOpAppendPast(slot, symbol));
    }
    compile_assign(target, size_t{0}, collection, path);
    return true;
}

void assign_variable(Variable const* target, ValueSource const& value, Operand const* operand,
                     CompiledCodeCollection* collection, CodePath& path) {
    if (!written_with_m(target)) {
        if (library_var_def_st const* setter = system_variable_setter(path, target->name)) {
            // The value passes through the setter's signature like an argument.
            if (operand) {
                library_stmt_def_st entry;
                entry.name = setter->name;
                entry.handler = setter->setter;
                entry.arguments = setter->arguments;
                compile_call_spec_void(target->location, &operand, 1, nullptr, entry, collection,
                                       path);
                return;
            }
        }
    }
    if (operand && operand->kind == OPERAND_BINARY) {
        auto const* sum = static_cast<BinaryOperator const*>(operand);
        if (sum->op == 0 && same_name(sum->left, target->name)) {
            compiler_type_info_st info = fresh_info;
            compile_operand_folded(sum->right, collection, path, &info);
            uint32_t symbol = path.symbolize(target->name);
            uint64_t slot = 0;
            if (slot_of(symbol, path, &slot))
                collection->push_back(target->location, new VmOpReadAddWriteLocal(slot, symbol, true));
            else
                collection->push_back(target->location, new VmOpReadAddWrite(symbol, true));
            return;
        }
        if (assign_appended(target, operand, collection, path)) return;
    }
    value.emit(collection, path);
    compile_assign(target, size_t{0}, collection, path);
}

void assign_element(VariableWithIndex const* target, ValueSource const& value,
                    CompiledCodeCollection* collection, CodePath& path) {
    value.emit(collection, path);
    compile_operand_list(list_items(target->index), list_count(target->index), collection, path);
    compile_assign(target->variable, list_count(target->index), collection, path);
}

// Whether evaluating the operand can change a LOCAL of the running frame:
// calls (a function may get the frame's code to run, EVALUATE may) and
// references can; constants, variables, elements, property reads and
// operators on them cannot (members run in frames of their own).
bool leaves_locals_alone(Operand const* o) {
    switch (o->kind) {
    case OPERAND_CONSTANT:
    case OPERAND_VARIABLE:
        return true;
    case OPERAND_VARIABLE_WITH_INDEX: {
        auto const* v = static_cast<VariableWithIndex const*>(o);
        if (!leaves_locals_alone(v->variable)) return false;
        for (size_t i = 0; i < list_count(v->index); ++i)
            if (!leaves_locals_alone(list_items(v->index)[i])) return false;
        return true;
    }
    case OPERAND_UNARY:
        return leaves_locals_alone(static_cast<UnaryOperator const*>(o)->operand);
    case OPERAND_BINARY:
        return leaves_locals_alone(static_cast<BinaryOperator const*>(o)->left) &&
               leaves_locals_alone(static_cast<BinaryOperator const*>(o)->right);
    case OPERAND_PATH:
        for (PathItem const* item : *static_cast<Path const*>(o)->items)
            if (item->item_kind != PATH_ITEM_NAME) return false;
        return true;
    default:
        return false;
    }
}

// The path root operation of `name.member = value` when the write may read
// its object from the root's variable (VmOpWriteProperty::root): the root
// compiled to the one READ_FILE_OBJECT_OR_MEMVAR and the value leaves
// locals alone.
VmOpReadFileObjectOrMemvarByName* root_of_write(Path const* target, Operand const* value,
                                                CompiledCodeCollection* collection,
                                                size_t before) {
    if (value == nullptr || target->items->size() != 2 ||
        target->items->front()->item_kind != PATH_ITEM_NAME ||
        target->items->back()->item_kind != PATH_ITEM_NAME || collection->size() != before + 1 ||
        !leaves_locals_alone(value))
        return nullptr;
    CodeRecord* r = collection->records.back();
    if (r->kind != RECORD_OPERATION) return nullptr;
    VmOp* op = static_cast<VmOpRecord*>(r)->operation;
    if (op->opcode != OP_READ_FILE_OBJECT_OR_MEMVAR) return nullptr;
    return static_cast<VmOpReadFileObjectOrMemvarByName*>(op);
}

void assign_property(Path const* target, ValueSource const& value, Operand const* operand,
                     CompiledCodeCollection* collection, CodePath& path) {
    PathItem const* last = target->items->back();
    uint32_t member = 0;
    OperandList const* index = nullptr;
    switch (last->item_kind) {
    case PATH_ITEM_NAME:
        member = path.symbolize(static_cast<NamePathItem const*>(last)->name);
        break;
    case PATH_ITEM_NAME_INDEX:
        member = path.symbolize(static_cast<NameIndexPathItem const*>(last)->name);
        index = static_cast<NameIndexPathItem const*>(last)->index;
        break;
    case PATH_ITEM_INDEX:
        member = 6;  // the predefined symbol of "[]"
        index = static_cast<IndexPathItem const*>(last)->index;
        break;
    case PATH_ITEM_FUNCTION:
        // obj.items(1) = v: parentheses subscript the property, as a(1) = v
        // subscripts an array; empty ones subscript nothing.
        if (list_count(static_cast<FunctionPathItem const*>(last)->args) != 0) {
            member = path.symbolize(static_cast<FunctionPathItem const*>(last)->name);
            index = static_cast<FunctionPathItem const*>(last)->args;
            break;
        }
        [[fallthrough]];
    default:
        // A bare WITH root, or a call without arguments, cannot take a value.
        path.compiler->error(error_syntax, last->location);
        return;
    }
    compiler_type_info_st info = fresh_info;
    size_t before = collection->size();
    compile_evaluate_path(target, true, collection, path, &info);
    VmOpReadFileObjectOrMemvarByName* root = root_of_write(target, operand, collection, before);
    value.emit(collection, path);
    compile_operand_list(list_items(index), list_count(index), collection, path);
    auto* write = new VmOpWriteProperty(member, list_count(index) + 1);
    if (root != nullptr) {
        root->fused = fused_root_write;
        write->root = root;
    }
    collection->push_back(target->location, write);
}

void assign_any(Operand const* target, ValueSource const& value, Operand const* operand,
                CompiledCodeCollection* collection, CodePath& path) {
    switch (target->kind) {
    case OPERAND_VARIABLE:
        assign_variable(static_cast<Variable const*>(target), value, operand, collection, path);
        return;
    case OPERAND_VARIABLE_WITH_INDEX:
        assign_element(static_cast<VariableWithIndex const*>(target), value, collection, path);
        return;
    case OPERAND_PATH:
        assign_property(static_cast<Path const*>(target), value, operand, collection, path);
        return;
    default:
        path.compiler->error(error_syntax, target->location);
    }
}

template <class Node>
Node const* take(StatementIter& pos) {
    auto const* node = static_cast<Node const*>(*pos);
    ++pos;
    return node;
}

Variable const* definition_variable(Definition const* d) {
    return d->name->kind == OPERAND_VARIABLE ? static_cast<Variable const*>(d->name) : nullptr;
}

// PRIVATE and PUBLIC: each variable named is defined for the compilation
// (without frame slots its slot is 0: bound by name only), then `declare`
// makes the operation that declares it when the program runs. A name with
// dimensions (PUBLIC a[2]) then becomes an array of that size, as with LOCAL.
int compile_memvar_declarations(StatementIter& pos, CompiledCodeCollection* collection,
                                CodePath& path, VmOp* (*declare)(uint64_t slot, uint32_t symbol)) {
    auto const* node = take<Cmd_DeclarationList>(pos);
    for (Definition* d : *node->items) {
        Variable const* v = definition_variable(d);
        if (!v) continue;
        uint32_t symbol = path.symbolize(v->name);
        uint64_t slot = 0;
        path.compiler->compile_time_define_memvar(symbol, &slot);
        collection->push_back(node->location, declare(slot, symbol));
        if (d->dimensions)
            compile_dimension(node->location, d->name, d->dimensions->items, d->dimensions->count,
                              collection, path);
    }
    return 0;
}

VmOp* declare_private(uint64_t, uint32_t symbol) {
    return new VmOpDefPrivateSymbol(symbol);
}

VmOp* declare_public(uint64_t slot, uint32_t symbol) {
    return new VmOpDefPublicOffset(slot, symbol);
}

}  // namespace

int compile_assign(Operand const* target, Operand const* value,
                   CompiledCodeCollection* collection, CodePath& path) {
    assign_any(target, OperandValue(value), value, collection, path);
    return 0;
}

void compile_assign(Operand const* variable, size_t index_count,
                    CompiledCodeCollection* collection, CodePath& path) {
    auto const* v = static_cast<Variable const*>(variable);
    uint32_t symbol = path.symbolize(v->name);
    uint64_t slot = 0;
    bool by_slot = slot_of(symbol, path, &slot);
    VmOp* op;
    if (index_count == 0)
        op = by_slot ? static_cast<VmOp*>(new VmOpWriteMemvarByOffset(slot))
                     : new VmOpWriteMemarByName(symbol);
    else
        op = by_slot ? static_cast<VmOp*>(new VmOpWriteLocalMemvarArrayItemByOffset(slot, index_count))
                     : new VmOpWriteMemvarArrayItemByName(symbol, index_count);
    collection->push_back(v->location, op);
}

void compile_assign_to_variable(uint32_t const& symbol, document_location_st const& location,
                                CompiledCodeCollection* collection, CodePath& path) {
    uint64_t slot = 0;
    if (slot_of(symbol, path, &slot))
        collection->push_back(location, new VmOpWriteMemvarByOffset(slot));
    else
        collection->push_back(location, new VmOpWriteMemarByName(symbol));
}

// DIMENSION of a variable: the sizes, checked as arguments of the built-in
// `dimension` are, then the operation DIMENSION on the variable itself. Of
// anything else (a property): the call of `dimension` with the target read,
// its result assigned back.
void compile_dimension(document_location_st const& location, Operand* target,
                       Operand* const* dimensions, size_t count,
                       CompiledCodeCollection* collection, CodePath& path) {
    Const_Null no_columns(location);
    Operand const* args[3] = {count > 0 ? dimensions[0] : &no_columns,
                              count > 1 ? dimensions[1] : &no_columns, target};
    if (target->kind != OPERAND_VARIABLE) {
        assign_any(target, BuiltinCallValue(location, "dimension", args, 3), nullptr, collection,
                   path);
        return;
    }
    compile_function_argument(location, "dimension", 0, args[0], collection, path);
    compile_function_argument(location, "dimension", 1, args[1], collection, path);
    auto const* v = static_cast<Variable const*>(target);
    uint32_t symbol = path.symbolize(v->name);
    uint64_t slot = 0;
    bool local = slot_of(symbol, path, &slot) && slot != 0;
    collection->push_back(location, new VmOpDimension(symbol, local ? slot : 0, local));
}

void compile_eval_macro(document_location_st const& location, MacroItem* const* items,
                        size_t count, CompiledCodeCollection* collection, CodePath& path) {
    for (size_t i = 0; i < count; ++i) {
        MacroItem const* item = items[i];
        if (item->kind == 'S') {
            collection->push_back(location, new VmOpReadConstString(item->text));
        } else {
            compiler_type_info_st info = fresh_info;
            compile_read_variable(location, item->text, false, false, collection, path, &info);
            collection->push_back(location, new VmOpCastToStringImplicitly(false));
        }
    }
}

bool compile_private_rx_pattern(String const& pattern, String& out) {
    std::string bytes = pattern.u8str();
    std::string rx;
    rx.reserve(bytes.size() + 2 + static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '*')));
    rx += '^';
    for (char ch : bytes) {
        if (ch == '*')
            rx += ".*";
        else if (ch == '?')
            rx += '.';
        else
            rx += ch;
    }
    rx += '$';
    out = String::fromBytes(rx.data(), rx.size(), Charset::utf8);
    out.convert(Charset::utf16le);
    return true;
}

int compile_stmt_assign(StatementIter, StatementIter& pos, CompiledCodeCollection* collection,
                        CodePath& path) {
    auto const* node = take<Cmd_Assign>(pos);
    if (node->target) return compile_assign(node->target, node->value, collection, path);
    compiler_type_info_st info = fresh_info;
    compile_operand_folded(node->value, collection, path, &info);
    collection->push_back(node->location, new VmOpEspFree());
    return 0;
}

int compile_stmt_local(StatementIter, StatementIter& pos, CompiledCodeCollection* collection,
                       CodePath& path) {
    auto const* node = take<Cmd_DeclarationList>(pos);
    for (Definition* d : *node->items) {
        Variable const* v = definition_variable(d);
        if (!v) continue;
        uint32_t symbol = path.symbolize(v->name);
        uint64_t slot = 0;
        if (path.compiler->compile_time_define_memvar(symbol, &slot)) {
            collection->push_back(node->location, new VmOpDefLocalOffset(slot, symbol));
            path.declared[symbol] = true;
        } else {
            collection->push_back(node->location, new VmOpDefLocal(symbol));
        }
        if (d->dimensions)
            compile_dimension(node->location, d->name, d->dimensions->items, d->dimensions->count,
                              collection, path);
    }
    return 0;
}

int compile_stmt_private(StatementIter, StatementIter& pos, CompiledCodeCollection* collection,
                         CodePath& path) {
    return compile_memvar_declarations(pos, collection, path, declare_private);
}

int compile_stmt_public(StatementIter, StatementIter& pos, CompiledCodeCollection* collection,
                        CodePath& path) {
    return compile_memvar_declarations(pos, collection, path, declare_public);
}

int compile_stmt_parameters(StatementIter, StatementIter& pos, CompiledCodeCollection* collection,
                            CodePath& path) {
    auto const* node = take<Cmd_DeclarationList>(pos);
    Compiler* c = path.compiler;
    c->parameter_count = node->items->size();
    c->parameter_memory_class = PARAMS_PRIVATE;
    for (Definition* d : *node->items) {
        Variable const* v = definition_variable(d);
        if (!v) continue;
        uint32_t symbol = path.symbolize(v->name);
        uint64_t slot = 0;
        c->compile_time_define_memvar(symbol, &slot);
        collection->push_unlocated(new VmOpInitParameter(slot, symbol));
    }
    return 0;
}

int compile_stmt_lparameters(StatementIter, StatementIter& pos, CompiledCodeCollection* collection,
                             CodePath& path) {
    auto const* node = take<Cmd_DeclarationList>(pos);
    std::vector<Definition*> parameters(node->items->begin(), node->items->end());
    create_parameters_initalization_code(parameters, PARAMS_LOCAL, collection, path);
    return 0;
}

int compile_stmt_dimension(StatementIter, StatementIter& pos, CompiledCodeCollection* collection,
                           CodePath& path) {
    auto const* node = take<Cmd_DeclarationList>(pos);
    for (Definition* d : *node->items)
        compile_dimension(node->location, d->name, d->dimensions ? d->dimensions->items : nullptr,
                          list_count(d->dimensions), collection, path);
    return 0;
}

int compile_stmt_declare(StatementIter, StatementIter& pos, CompiledCodeCollection* collection,
                         CodePath& path) {
    auto const* node = take<Cmd_Declare>(pos);
    document_location_st const& at = node->location;
    Const_String name(at, node->function_name);
    Const_Integer count(at, static_cast<int64_t>(node->parameter_count));
    Const_String descriptors(
        at, String::fromBytes(reinterpret_cast<char const*>(node->parameters),
                              node->parameter_count * sizeof(DeclareParameter), Charset::binary));
    Operand const* args[4] = {&name, node->library, &count, &descriptors};
    compile_call_spec_void_core(at, args, 4, "declare", collection, path);
    return 0;
}

int compile_stmt_store(StatementIter, StatementIter& pos, CompiledCodeCollection* collection,
                       CodePath& path) {
    auto const* node = take<Cmd_Store>(pos);
    std::unique_ptr<Variable> temp(
        path.compile_create_temp_memvar(node->location, "store", collection));
    compile_assign(temp.get(), node->value, collection, path);
    for (size_t i = 0; i < list_count(node->targets); ++i) {
        Operand const* target = node->targets->items[i];
        Operand const* args[2] = {target, temp.get()};
        assign_any(target, BuiltinCallValue(node->location, "store", args, 2), nullptr, collection,
                   path);
    }
    return 0;
}

int compile_stmt_private_pattern(StatementIter, StatementIter& pos,
                                 CompiledCodeCollection* collection, CodePath& path) {
    auto const* node = take<Cmd_PrivatePattern>(pos);
    String like;
    String except;
    compile_private_rx_pattern(node->like, like);
    compile_private_rx_pattern(node->except, except);
    Const_String like_operand(node->location, like);
    Const_String except_operand(node->location, except);
    Operand const* args[2] = {&like_operand, &except_operand};
    compile_call_spec_void_core(node->location, args, 2, "private", collection, path);
    return 0;
}

// No #PRAGMA is known: each is a syntax error at its line.
int compile_stmt_pragma(StatementIter, StatementIter& pos, CompiledCodeCollection*,
                        CodePath& path) {
    path.compiler->error(error_syntax, take<Cmd_Pragma>(pos)->location);
    return 0;
}

}  // namespace tarvokit
