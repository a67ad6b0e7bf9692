// The entry points of expression code generation: operands as values and
// as references, calls by name and of native functions, variables and
// member paths, and compile-time folding of constant code.
//
// Every operation goes into a collection through push_back; result
// information is a compiler_type_info_st the caller initialises to
// {0, false, -1}.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codegen/compiler.h"
#include "frontend/operand.h"
#include "frontend/operand_path.h"

namespace tarvokit {

class Library;
class Variant;
class option_ptr_list;
struct Definition;
struct library_func_def_st;
struct library_stmt_def_st;
struct function_signature_st;
struct signature_param_st;

// ---- expressions ----
void compile_operand(Operand const* operand, bool allow_undefined, bool want_value,
                     CompiledCodeCollection* collection, CodePath& path,
                     compiler_type_info_st* result);
void compile_operand_ref(Operand const* operand, bool allow_undefined, bool value_fallback,
                         CompiledCodeCollection* collection, CodePath& path,
                         compiler_type_info_st* result);
void compile_operand_list(Operand const* const* items, size_t count,
                          CompiledCodeCollection* collection, CodePath& path);
// One constant operation for a value computed at compile time.
void compile_const_generic(document_location_st const& location, Variant const* value,
                           CompiledCodeCollection* collection, CodePath& path,
                           compiler_type_info_st* result);
// The operand's value folded when constant, then a return of it, into the
// root collection of the path's Compiler.
void compile_operand(Operand const* operand, CodePath& path);

// ---- folding ----
void compile_operand_folded(Operand const* operand, CompiledCodeCollection* collection,
                            CodePath& path, compiler_type_info_st* result);
// Runs the constant code (consumed) and emits its value as one constant
// operation into target; a RuntimeError becomes a compile error.
void ____compiletime_eval_constexpr(document_location_st const& location,
                                    CompiledCodeCollection* code, CompiledCodeCollection* target,
                                    CodePath& path, compiler_type_info_st* result,
                                    VmStack* stack, Variant* value);

// ---- calls ----
void compile_call(document_location_st const& location, String const& name,
                  Operand const* const* args, size_t argc, bool allow_undefined,
                  CompiledCodeCollection* collection, CodePath& path,
                  compiler_type_info_st* result);
void compile_call_spec_do(document_location_st const& location, Operand const* const* args,
                          size_t argc, Library* library, library_func_def_st const& entry,
                          CompiledCodeCollection* collection, CodePath& path,
                          compiler_type_info_st* result);
void compile_call_spec_do(document_location_st const& location, Operand const* const* args,
                          size_t argc, char const* name, CompiledCodeCollection* collection,
                          CodePath& path, compiler_type_info_st* result);
void compile_call_pass_parameters(document_location_st const& location,
                                  function_signature_st const* signature,
                                  Operand const* const* args, size_t argc,
                                  CompiledCodeCollection* collection, CodePath& path,
                                  compiler_type_info_st* types, Variant* values);
void compile_pass_parameters(Operand const* const* args, size_t argc,
                             CompiledCodeCollection* collection, CodePath& path);
// The check or conversion a parameter record asks of an argument of the
// compile-time type `type` (none for a value already of its type).
void emit_argument_check(signature_param_st const& record, compiler_type_info_st const& type,
                         document_location_st const& at, CompiledCodeCollection* c);

// Native calls without a result: a library statement, or a statement of
// the built-in library by name.
void compile_call_spec_void(document_location_st const& location, Operand const* const* args,
                            size_t argc, Library* library, library_stmt_def_st const& entry,
                            CompiledCodeCollection* collection, CodePath& path);
void compile_call_spec_void_core(document_location_st const& location,
                                 Operand const* const* args, size_t argc, char const* name,
                                 CompiledCodeCollection* collection, CodePath& path);
// The same where the first argument is a symbol's number (a Const_Integer)
// in place of the name the statement's signature asks for; the handler
// takes either.
void compile_call_spec_void_symbol_first(document_location_st const& location,
                                         Operand const* const* args, size_t argc,
                                         char const* name, CompiledCodeCollection* collection,
                                         CodePath& path);
// Argument `index` (from 0) of the built-in statement `name` alone, passed
// as a call of the statement passes it (its check or conversion included),
// for an operation that takes it from the stack in place of the call.
void compile_statement_argument(document_location_st const& location, char const* name,
                                size_t index, Operand const* arg, CompiledCodeCollection* collection,
                                CodePath& path);
// The same for argument `index` of the built-in function `name`.
void compile_function_argument(document_location_st const& location, char const* name,
                               size_t index, Operand const* arg, CompiledCodeCollection* collection,
                               CodePath& path);

// ---- prologues and options ----
// The parameter prologue of a function, PARAMETERS or LPARAMETERS.
void create_parameters_initalization_code(std::vector<Definition*> const& parameters,
                                          ParameterMemoryClass memory_class,
                                          CompiledCodeCollection* collection, CodePath& path);
// Bit i set for the i-th comma-separated name present among the options.
uint64_t bitflags_from_names(char const* names, option_ptr_list const& options);

// ---- variables and paths ----
void compile_read_variable(document_location_st const& location, uint32_t const& symbol,
                           bool m_prefix, bool allow_undefined,
                           CompiledCodeCollection* collection, CodePath& path,
                           compiler_type_info_st* result);
void compile_read_variable(document_location_st const& location, String const& name,
                           bool m_prefix, bool allow_undefined,
                           CompiledCodeCollection* collection, CodePath& path,
                           compiler_type_info_st* result);
void compile_read_variable_ref(document_location_st const& location, uint32_t const& symbol,
                               bool allow_undefined, CompiledCodeCollection* collection,
                               CodePath& path);
void compile_read_array_element(document_location_st const& location, String const& name,
                                Operand const* const* indexes, size_t count,
                                CompiledCodeCollection* collection, CodePath& path);
void compile_evaluate_path(Path const* operand, bool skip_last,
                           CompiledCodeCollection* collection, CodePath& path,
                           compiler_type_info_st* result);
void compile_evaluate_path_ref(Path const* operand, bool allow_undefined,
                               CompiledCodeCollection* collection, CodePath& path,
                               compiler_type_info_st* result);

// Table handlers reached through the operand tables.
void compile_operand_variable(Operand const*, bool, bool, CompiledCodeCollection*, CodePath&,
                              compiler_type_info_st*);
void compile_variable_with_index(Operand const*, bool, bool, CompiledCodeCollection*,
                                 CodePath&, compiler_type_info_st*);
void compile_operand_path(Operand const*, bool, bool, CompiledCodeCollection*, CodePath&,
                          compiler_type_info_st*);
void compile_operand_call(Operand const*, bool, bool, CompiledCodeCollection*, CodePath&,
                          compiler_type_info_st*);
void compile_operand_variable_ref(Operand const*, bool, CompiledCodeCollection*, CodePath&,
                                  compiler_type_info_st*);
void compile_operand_path_ref(Operand const*, bool, CompiledCodeCollection*, CodePath&,
                              compiler_type_info_st*);

// The items of an operand list (none for a null list).
inline Operand const* const* list_items(OperandList const* list) {
    return list ? list->items : nullptr;
}
inline size_t list_count(OperandList const* list) { return list ? list->count : 0; }

}  // namespace tarvokit
