// Variables, array elements and member paths, as values and by reference.
//
// A plain name reads a system variable of a library when one has that
// name, else a field of the current table or a variable at run time; the
// M. form reads a variable only. Paths dispatch on their item kinds.
#include <iterator>

#include "codegen/codegen.h"
#include "vm/library.h"
#include "tarvokit/concat.h"
#include "tarvokit/runtime_error.h"
#include "text/symtable.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

constexpr compiler_type_info_st fresh_info{0, false, -1};

using root_compiler_fn = void (*)(PathItem const*, bool m_prefix, CompiledCodeCollection*,
                                  CodePath&, compiler_type_info_st*);
using item_compiler_fn = void (*)(PathItem const*, CompiledCodeCollection*, CodePath&);
using item_ref_compiler_fn = void (*)(PathItem const*, bool allow_undefined,
                                      CompiledCodeCollection*, CodePath&);

// A system variable of one of the Compiler's libraries, read through its
// getter like a call without arguments.
bool compile_system_variable(document_location_st const& at, uint32_t symbol,
                             CompiledCodeCollection* c, CodePath& p, compiler_type_info_st* r) {
    // Checked first, so that the symbol is not resolved to its name when no library could match.
    if (p.compiler->libraries.empty()) return false;
    String name = vm_symbol_table(p.compiler->stack)->resolve(symbol);
    for (Library* lib : p.compiler->libraries) {
        // Libraries are asked in list order and the first one with a getter for the name wins.
        library_var_def_st const* found = lib->find_getter(name);
        if (found == nullptr) continue;
        library_var_def_st const& var = *found;
        // The getter is dressed up as a function entry without parameters passed, so the ordinary
        // native call code handles its result and type info.
        library_func_def_st entry;
        entry.name = var.name;
        entry.handler = var.getter;
        entry.arguments = var.arguments;
        entry.result = var.result;
        compile_call_spec_do(at, nullptr, 0, lib, entry, c, p, r);
        return true;
    }
    return false;
}

// ---- path roots ----

void compile_path_root_name(PathItem const* item, bool m_prefix, CompiledCodeCollection* c,
                            CodePath& p, compiler_type_info_st*) {
    uint32_t symbol = p.symbolize(static_cast<NamePathItem const*>(item)->name);
    // The M. form is settled here: by slot when the CodePath knows the variable, else by name at
    // run time. Without it the run-time operation decides what the name means, so a local slot is
    // not looked up.
    if (m_prefix) {
        uint64_t slot = 0;
        bool declared = false;
        if (p.variable_get(symbol, &slot, &declared))
            c->push_back(item->location, new VmOpReadLocalMemvarByOffset(slot));
        else
            c->push_back(item->location, new VmOpReadMemvarByName(symbol));
    } else {
        c->push_back(item->location, new VmOpReadFileObjectOrMemvarByName(symbol));
    }
}

void compile_path_root_name_with_index(PathItem const* item, bool, CompiledCodeCollection* c,
                                       CodePath& p, compiler_type_info_st*) {
    auto const* n = static_cast<NameIndexPathItem const*>(item);
    // This also allocates the result slot of the element, so the slots counted in
    // compile_path_start do not include it.
    compile_read_array_element(item->location, n->name, list_items(n->index),
                               list_count(n->index), c, p);
}

void compile_path_root_function(PathItem const* item, bool, CompiledCodeCollection* c,
                                CodePath& p, compiler_type_info_st*) {
    auto const* f = static_cast<FunctionPathItem const*>(item);
    // The call reports its type into a local that is then dropped, so the caller's type info is
    // left as it was.
    compiler_type_info_st info = fresh_info;
    compile_call(item->location, f->name, list_items(f->args), list_count(f->args), false, c, p,
                 &info);
}

void compile_path_root_with(PathItem const* item, bool, CompiledCodeCollection* c, CodePath& p,
                            compiler_type_info_st* r) {
    // Searches from the current CodePath outwards. The last entry of the first non-empty stack is
    // the innermost open WITH, so a block with a CodePath of its own still finds the WITH around
    // it.
    for (CodePath* at = &p; at; at = at->parent) {
        if (at->with_stack.empty()) continue;
        // Read as with an M. prefix, so that neither a system variable nor a field can take the
        // place of the temporary holding the object.
        compile_read_variable(item->location, at->with_stack.back(), true, false, c, p, r);
        return;
    }
    p.compiler->error(error_outside_with, item->location);
}

// Indexed by item_kind, so the order of the entries must follow the kind numbers. A null entry
// makes table_entry throw.
constexpr root_compiler_fn path_root_compilers[] = {
    compile_path_root_name,             // 0 name
    compile_path_root_name_with_index,  // 1 name[...]
    compile_path_root_function,         // 2 name(...)
    nullptr,                            // 3 index: never a root
    compile_path_root_with,             // 4 WITH object
};

// ---- later items ----

void compile_name_path_item(PathItem const* item, CompiledCodeCollection* c, CodePath& p) {
    // Expects the object on the stack, left there by the root or the item before. The 0 says that
    // no indexes lie above it.
    uint32_t symbol = p.symbolize(static_cast<NamePathItem const*>(item)->name);
    c->push_back(item->location, new VmOpReadProperty(symbol, 0));
}

void compile_path_name_with_index(PathItem const* item, CompiledCodeCollection* c, CodePath& p) {
    auto const* n = static_cast<NameIndexPathItem const*>(item);
    // The indexes are pushed above the object and their count goes into the operation, which needs
    // it to tell them apart from the object. For a.b[1, 2] that is two values, then a read of b
    // with count 2.
    compile_operand_list(list_items(n->index), list_count(n->index), c, p);
    c->push_back(item->location, new VmOpReadProperty(p.symbolize(n->name), list_count(n->index)));
}

void compile_function_path_item(PathItem const* item, CompiledCodeCollection* c, CodePath& p) {
    auto const* f = static_cast<FunctionPathItem const*>(item);
    // Arguments go through compile_pass_parameters, whereas indexes are compiled as a plain
    // operand list. The count again tells the operation how many values lie above the object.
    compile_pass_parameters(list_items(f->args), list_count(f->args), c, p);
    c->push_back(item->location, new VmOpCallMethod(p.symbolize(f->name), list_count(f->args)));
}

void compile_path_index(PathItem const* item, CompiledCodeCollection* c, CodePath& p) {
    auto const* n = static_cast<IndexPathItem const*>(item);
    compile_operand_list(list_items(n->index), list_count(n->index), c, p);
    // An index directly after another item has no member name, so the reserved symbol
    // SYM_INDEX_OPERATOR stands in for it and the same property operation serves.
    c->push_back(item->location, new VmOpReadProperty(SYM_INDEX_OPERATOR, list_count(n->index)));
}

constexpr item_compiler_fn path_item_compilers[] = {
    compile_name_path_item,        // 0
    compile_path_name_with_index,  // 1
    compile_function_path_item,    // 2
    compile_path_index,            // 3
    nullptr,                       // 4 WITH: only a root
};

// The pointer forms are used for the last item of a by-reference path alone. The items before it
// are read as values.
void compile_name_path_item_ref(PathItem const* item, bool, CompiledCodeCollection* c,
                                CodePath& p) {
    uint32_t symbol = p.symbolize(static_cast<NamePathItem const*>(item)->name);
    c->push_back(item->location, new VmOpReadPropertyPointer(symbol, 0));
}

void compile_function_path_item_ref(PathItem const* item, bool, CompiledCodeCollection* c,
                                    CodePath& p) {
    auto const* f = static_cast<FunctionPathItem const*>(item);
    compile_pass_parameters(list_items(f->args), list_count(f->args), c, p);
    c->push_back(item->location,
                 new VmOpCallMethodPointer(p.symbolize(f->name), list_count(f->args)));
}

// Same indexing as path_item_compilers. The null entries are kinds that yield no reference, and
// compile_evaluate_path_ref turns them into a compile error, not an exception.
constexpr item_ref_compiler_fn path_item_ref_compilers[] = {
    compile_name_path_item_ref,      // 0
    nullptr,                         // 1
    compile_function_path_item_ref,  // 2
    nullptr,                         // 3
    nullptr,                         // 4
};

// The negative test must come before the cast to size_t, which would turn a negative kind into a
// huge number. A kind out of range and a null entry both end in the same exception.
template <class Fn, size_t N>
Fn table_entry(Fn const (&table)[N], int kind) {
    if (kind < 0 || static_cast<size_t>(kind) >= N || !table[kind]) throw RuntimeError(error_feature_not_available);
    return table[kind];
}

PathItem const* item_at(Path const* path, size_t i) { return (*path->items)[i]; }

// One result slot for every member access after the root, then the root.
void compile_path_start(Path const* operand, size_t n, CompiledCodeCollection* c, CodePath& p,
                        compiler_type_info_st* r) {
    // The slots must be pushed before the root so that they lie beneath it. For a.b.c, n is 3: two
    // slots, then the root a, and the reads of b and c follow in the caller.
    for (size_t i = 1; i < n; ++i) c->push_back(operand->location, new VmOpEspAlloc());
    PathItem const* root = item_at(operand, 0);
    // The M. prefix belongs to the first item only, so it is handed to the root compiler and
    // nowhere else.
    table_entry(path_root_compilers, root->item_kind)(root, operand->m_prefix != 0, c, p, r);
}

// lib.name(...) where a library registers the dotted name: one native call.
bool compile_dotted_library_call(Path const* operand, CompiledCodeCollection* c, CodePath& p,
                                 compiler_type_info_st* r) {
    size_t n = operand->items->size();
    // Only names followed by one final call can be a registered dotted name. All tests run before
    // any code is pushed, so on false the caller can compile the path in the ordinary way.
    if (n < 2) return false;
    PathItem const* last = item_at(operand, n - 1);
    if (last->item_kind != PATH_ITEM_FUNCTION) return false;
    for (size_t i = 0; i + 1 < n; ++i)
        if (item_at(operand, i)->item_kind != PATH_ITEM_NAME) return false;
    // Joins the items with dots and without the arguments: a.b.c(1) is looked up as "a.b.c".
    Concat text;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (i) text.append(String("."));
        text.append(static_cast<NamePathItem const*>(item_at(operand, i))->name);
    }
    auto const* call = static_cast<FunctionPathItem const*>(last);
    text.append(String("."));
    text.append(call->name);
    library_function_match match;
    if (!p.compiler->find_library_function(text.to_string(false), &match)) return false;
    compile_call_spec_do(operand->location, list_items(call->args), list_count(call->args),
                         match.library, *match.entry, c, p, r);
    return true;
}

}  // namespace

void compile_read_variable(document_location_st const& at, uint32_t const& symbol,
                           bool m_prefix, bool allow_undefined, CompiledCodeCollection* c,
                           CodePath& p, compiler_type_info_st* r) {
    // Set before anything is chosen, because the type of a variable is not known while compiling.
    // A system variable's call gets the same pointer and can report something more exact.
    r->type = 0x10;
    r->is_constant = false;
    if (m_prefix) {
        uint64_t slot = 0;
        bool declared = false;
        // The slot is used only when the variable is both known and declared. Otherwise the name
        // is looked up at run time, where allow_undefined selects the Try form of the read.
        if (p.variable_get(symbol, &slot, &declared) && declared)
            c->push_back(at, new VmOpReadLocalMemvarByOffset(slot));
        else if (allow_undefined)
            c->push_back(at, new VmOpTryReadMemvarByName(symbol));
        else
            c->push_back(at, new VmOpReadMemvarByName(symbol));
        return;
    }
    // Table fields of an override join here with the table engine.
    if (compile_system_variable(at, symbol, c, p, r)) return;
    c->push_back(at, new VmOpReadByName(symbol));
}

void compile_read_variable(document_location_st const& at, String const& name, bool m_prefix,
                           bool allow_undefined, CompiledCodeCollection* c, CodePath& p,
                           compiler_type_info_st* r) {
    compile_read_variable(at, p.symbolize(name), m_prefix, allow_undefined, c, p, r);
}

void compile_read_variable_ref(document_location_st const& at, uint32_t const& symbol,
                               bool allow_undefined, CompiledCodeCollection* c, CodePath&) {
    // References go by name even for a variable that has a local slot. With allow_undefined the
    // operation may create the variable.
    if (allow_undefined)
        c->push_back(at, new VmOpReadMemvarPointerByNameOrCreate(symbol));
    else
        c->push_back(at, new VmOpReadMemvarPointerByName(symbol));
}

void compile_read_array_element(document_location_st const& at, String const& name,
                                Operand const* const* indexes, size_t count,
                                CompiledCodeCollection* c, CodePath& p) {
    uint32_t symbol = p.symbolize(name);
    // The result slot has to lie beneath the indexes. For x[2, 3] the code is: slot, 2, 3, then
    // the element read with count 2, by offset when x is declared here and by name otherwise.
    c->push_back(at, new VmOpEspAlloc());
    compile_operand_list(indexes, count, c, p);
    uint64_t slot = 0;
    bool declared = false;
    if (p.variable_get(symbol, &slot, &declared) && declared)
        c->push_back(at, new VmOpReadLocalMemvarArrayItemByOffset(slot, count));
    else
        c->push_back(at, new VmOpReadMemvarArrayItemByName(symbol, count));
}

void compile_evaluate_path(Path const* operand, bool skip_last, CompiledCodeCollection* c,
                           CodePath& p, compiler_type_info_st* r) {
    // Tried first, so a function registered under a dotted name wins over a variable or object
    // with the name of the first item.
    if (compile_dotted_library_call(operand, c, p, r)) return;
    // With skip_last the final item is left out and the object holding it remains as the result:
    // a.b.c then gives one slot, the root a and the read of b.
    size_t n = operand->items->size() - (skip_last ? 1 : 0);
    compile_path_start(operand, n, c, p, r);
    for (size_t i = 1; i < n; ++i) {
        PathItem const* item = item_at(operand, i);
        table_entry(path_item_compilers, item->item_kind)(item, c, p);
    }
}

void compile_evaluate_path_ref(Path const* operand, bool allow_undefined,
                               CompiledCodeCollection* c, CodePath& p,
                               compiler_type_info_st* r) {
    size_t n = operand->items->size();
    compile_path_start(operand, n, c, p, r);
    // Stops one item short of the end. The object holding the last member is read by value and
    // only that member is taken as a pointer.
    for (size_t i = 1; i + 1 < n; ++i) {
        PathItem const* item = item_at(operand, i);
        table_entry(path_item_compilers, item->item_kind)(item, c, p);
    }
    if (n < 2) return;
    PathItem const* last = item_at(operand, n - 1);
    int kind = last->item_kind;
    // A last item with an index, as in a.b[1], has no pointer form. The error is recorded at that
    // item and no pointer operation is pushed, so compilation can go on and find further errors.
    if (kind >= 0 && static_cast<size_t>(kind) < std::size(path_item_ref_compilers) &&
        path_item_ref_compilers[kind])
        path_item_ref_compilers[kind](last, allow_undefined, c, p);
    else
        p.compiler->error(error_temporary_by_reference, last->location);
}

void compile_operand_variable(Operand const* o, bool allow_undefined, bool,
                              CompiledCodeCollection* c, CodePath& p, compiler_type_info_st* r) {
    auto const* v = static_cast<Variable const*>(o);
    // The operand's own M. flag decides between a variable read alone and the wider lookup by
    // name.
    compile_read_variable(o->location, v->name, v->m_prefix, allow_undefined, c, p, r);
}

void compile_variable_with_index(Operand const* o, bool, bool, CompiledCodeCollection* c,
                                 CodePath& p, compiler_type_info_st*) {
    auto const* v = static_cast<VariableWithIndex const*>(o);
    // Only a plain variable can be the array here, because the element is addressed by the
    // variable's name. Anything else is refused before code is pushed.
    if (v->variable->kind != OPERAND_VARIABLE) throw RuntimeError(error_feature_not_available);
    compile_read_array_element(o->location, static_cast<Variable const*>(v->variable)->name,
                               list_items(v->index), list_count(v->index), c, p);
}

void compile_operand_path(Operand const* o, bool, bool, CompiledCodeCollection* c, CodePath& p,
                          compiler_type_info_st* r) {
    compile_evaluate_path(static_cast<Path const*>(o), false, c, p, r);
}

void compile_operand_variable_ref(Operand const* o, bool allow_undefined,
                                  CompiledCodeCollection* c, CodePath& p,
                                  compiler_type_info_st*) {
    // The M. flag is not passed on, since a reference is taken to a variable in either form.
    compile_read_variable_ref(o->location, p.symbolize(static_cast<Variable const*>(o)->name),
                              allow_undefined, c, p);
}

void compile_operand_path_ref(Operand const* o, bool allow_undefined, CompiledCodeCollection* c,
                              CodePath& p, compiler_type_info_st* r) {
    compile_evaluate_path_ref(static_cast<Path const*>(o), allow_undefined, c, p, r);
}

}  // namespace tarvokit
