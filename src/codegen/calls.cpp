// Calls by name: the intrinsics IIF, NEWOBJECT, DODEFAULT and CREATEOBJECT,
// native calls checked and converted against the library signature, and
// calls left for the linker; argument passing for calls and methods.
#include <iterator>
#include <memory>

#include "codegen/codegen.h"
#include "vm/library.h"
#include "vm/vm_state.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/variant.h"
#include "text/symtable.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

// Compiles calls by name and the arguments they pass. compile_call tries the intrinsic table
// first, then the libraries, and otherwise emits an unresolved call for the linker. Library calls
// run their arguments through compile_call_pass_parameters, which compiles each against a
// signature record, folds constants and adds the check or cast the record asks for; unresolved
// calls have no signature and use compile_pass_parameters. Mistakes in the text are recorded in
// the Compiler, while a missing built-in or an unknown type code throws assert_failed_exception.
// Result types flow back through compiler_type_info_st, which lets an enclosing call leave out
// casts.
constexpr compiler_type_info_st fresh_info{0, false, -1};

using intrinsic_fn = void (*)(document_location_st const&, Operand const* const*, size_t,
                              CompiledCodeCollection*, CodePath&, compiler_type_info_st*);

Library* builtin_library(CodePath& path) { return path.compiler->stack->vm->builtin_library; }

// A built-in function the compiler itself needs: it must be there.
library_func_def_st const& builtin_function(CodePath& path, char const* name) {
    Library* lib = builtin_library(path);
    if (!lib) throw assert_failed_exception();
    library_func_def_st const* f = lib->find_full_function(String(name));
    if (f == nullptr) throw assert_failed_exception();
    return *f;
}

// Stores only the label's id, so a jump can be emitted before push_label has placed its target, as
// both jumps of IIF are.
template <class Op>
void emit_jump(CompiledCodeCollection* c, document_location_st const& at, AddressLabelRecord* to) {
    auto* op = new Op();
    op->target.label = to->id();
    c->push_back(at, op);
}

// Lays out condition, jump to `other`, first value, jump to `end`, `other`, second value, `end`,
// so exactly one of the two values is evaluated and a .NULL. condition takes the second. With a
// wrong argument count a .NULL. stands in for the value, so the code around the call still gets
// one, and the error is recorded.
void intrinsic_iif(document_location_st const& at, Operand const* const* args, size_t argc,
                   CompiledCodeCollection* c, CodePath& p, compiler_type_info_st*) {
    if (argc != 3) {
        c->push_back(at, new VmOpReadConstNull());
        p.compiler->error(error_invalid_argument, at);
        return;
    }
    Compiler* compiler = p.compiler;
    AddressLabelRecord* end = compiler->create_addresslabel("iif end label");
    AddressLabelRecord* other = compiler->create_addresslabel("iif else branch label");
    compiler_type_info_st info = fresh_info;
    compile_operand(args[0], false, true, c, p, &info);
    emit_jump<VmOpCondFalseOrNullJump>(c, args[0]->location, other);
    compile_operand(args[1], false, true, c, p, &info);
    emit_jump<VmOpJump>(c, args[1]->location, end);
    c->push_label(other);
    compile_operand(args[2], false, true, c, p, &info);
    c->push_label(end);
}

// CREATEOBJECT and NEWOBJECT: the class name, then `named` more arguments
// converted to text (.NULL. accepted), then the rest as values.
void object_creation(char const* function, size_t named, document_location_st const& at,
                     Operand const* const* args, size_t argc, CompiledCodeCollection* c,
                     CodePath& p) {
    library_func_def_st const& entry = builtin_function(p, function);
    if (argc == 0) {
        // Without a class name there is nothing to create.
        c->push_back(at, new VmOpReadConstNull());
        p.compiler->error(error_invalid_argument, at);
        return;
    }
    c->push_back(at, new VmOpEspAlloc());
    // For NEWOBJECT `named` is 2: argument 0 is converted to text with .NULL. refused, arguments 1
    // and 2 become text or stay .NULL., and argument 3 onwards goes through unconverted.
    // CREATEOBJECT has 0, so only the class name is converted.
    for (size_t i = 0; i < argc; ++i) {
        compiler_type_info_st info = fresh_info;
        compile_operand(args[i], false, true, c, p, &info);
        if (i == 0)
            c->push_back(at, new VmOpCastToStringImplicitly(false));
        else if (i <= named)
            c->push_back(at, new VmOpCastToStringImplicitly(true));
    }
    c->push_back(at, new VmOpCallNative(entry.handler, argc));
}

void intrinsic_createobject(document_location_st const& at, Operand const* const* args,
                            size_t argc, CompiledCodeCollection* c, CodePath& p,
                            compiler_type_info_st*) {
    object_creation("createobject", 0, at, args, argc, c, p);
}

void intrinsic_newobject(document_location_st const& at, Operand const* const* args,
                         size_t argc, CompiledCodeCollection* c, CodePath& p,
                         compiler_type_info_st*) {
    object_creation("newobject", 2, at, args, argc, c, p);
}

// The second VmOpEspAlloc takes a place among the arguments, which is why the call counts argc +
// 1: two written arguments give a count of 3. The arguments go through compile_pass_parameters, so
// references are passed on as references.
void intrinsic_dodefault(document_location_st const& at, Operand const* const* args,
                         size_t argc, CompiledCodeCollection* c, CodePath& p,
                         compiler_type_info_st*) {
    library_func_def_st const& entry = builtin_function(p, "dodefault");
    c->push_back(at, new VmOpEspAlloc());
    c->push_back(at, new VmOpEspAlloc());
    compile_pass_parameters(args, argc, c, p);
    c->push_back(at, new VmOpCallNative(entry.handler, argc + 1));
}

// Indexed by symbol number, with 92 the highest in use. An intrinsic with a higher symbol needs a
// longer array, and the numbers have to agree with those symbolize returns for the names.
struct intrinsic_table_st {
    intrinsic_fn by_symbol[93];
};

constexpr intrinsic_table_st make_intrinsics() {
    intrinsic_table_st t{};
    t.by_symbol[53] = intrinsic_iif;
    t.by_symbol[90] = intrinsic_newobject;
    t.by_symbol[91] = intrinsic_dodefault;
    t.by_symbol[92] = intrinsic_createobject;
    return t;
}

constexpr intrinsic_table_st intrinsic_compilers = make_intrinsics();

// The result records and constant values of a native call's arguments.
struct argument_records {
    // At least one element is allocated even without arguments, while `count` stays 0, so nothing
    // is released then.
    argument_records(size_t n, VmStack* s)
        : types(new compiler_type_info_st[n ? n : 1]), values(new Variant[n ? n : 1]), count(n),
          stack(s) {
        for (size_t i = 0; i < n; ++i) types[i] = fresh_info;
    }
    // Release needs the stack, which is why the record keeps it. Doing it here covers the case
    // that compiling an argument throws.
    ~argument_records() {
        for (size_t i = 0; i < count; ++i) values[i].release(stack);
    }
    argument_records(argument_records const&) = delete;
    argument_records& operator=(argument_records const&) = delete;

    std::unique_ptr<compiler_type_info_st[]> types;
    std::unique_ptr<Variant[]> values;
    size_t count;
    VmStack* stack;
};

// ---- signature walking and argument checks ----

struct signature_walker {
    function_signature_st const* signature;
    uint64_t taken = 0;

    // With two fixed parameters and `repeats`, the first two calls return those records and later
    // ones return `repeated` each time. Without `repeats` the third returns null and `taken` stays
    // at 2, so complete() counts only arguments that had a record.
    signature_param_st const* next() {
        signature_param_st const* record = nullptr;
        if (taken < signature->params.size())
            record = &signature->params[taken];
        else if (signature->repeats)
            record = &signature->repeated;
        if (record) ++taken;
        return record;
    }
    bool complete() const { return taken >= signature->required; }
};

// The value of a single constant operation (CONST_TRUE to CONST_NULL).
void constant_value(VmOp const* op, Variant* out) {
    // Accepts constant loads only, so callers must first make sure that the record is a single
    // constant operation.
    switch (op->opcode) {
    case OP_CONST_TRUE: out->set_true(); break;
    case OP_CONST_FALSE: out->set_false(); break;
    case OP_CONST_INTEGER: out->set_integer(static_cast<VmOpReadConstInteger const*>(op)->value); break;
    case OP_CONST_NUMERIC: out->set(static_cast<VmOpReadConstNumeric const*>(op)->value); break;
    case OP_CONST_MONEY: out->set(static_cast<VmOpReadConstMoney const*>(op)->value); break;
    case OP_CONST_STRING: out->set(static_cast<VmOpReadConstString const*>(op)->value); break;
    case OP_CONST_DATE: out->set(static_cast<VmOpReadConstDate const*>(op)->value); break;
    case OP_CONST_DATETIME: out->set(static_cast<VmOpReadConstDatetime const*>(op)->value); break;
    case OP_CONST_NULL: out->set_null(); break;
    default: throw assert_failed_exception();
    }
}

VmOp* make_cast(int code, bool null_ok) {
    switch (code) {
    case 1: return new VmOpCastToBooleanImplicitly(null_ok);
    case 5: return new VmOpCastToIntegerImplicitly(null_ok);
    case 6: return new VmOpCastToNumericImplicitly(null_ok);
    case 7: return new VmOpCastToMoneyImplicitly(null_ok);
    case 8: return new VmOpCastToDateImplicitly(null_ok);
    case 9: return new VmOpCastToDatetimeImplicitly(null_ok);
    case 10: return new VmOpCastToStringImplicitly(null_ok);
    default: return nullptr;
    }
}

}  // namespace

// The check or conversion a parameter record asks of its argument.
void emit_argument_check(signature_param_st const& record, compiler_type_info_st const& type,
                         document_location_st const& at, CompiledCodeCollection* c) {
    // The low four bits are the type code and 0x10 allows .NULL.: 0x1A gives code 10 with
    // `null_ok`, a conversion to text that lets .NULL. through.
    int code = record.type & 0x0F;
    bool null_ok = (record.type & 0x10) != 0;
    switch (code) {
    case 0:
        if (!null_ok) c->push_back(at, new VmOpCheckNotNull());
        return;
    case 11: c->push_back(at, new VmOpCastToObjectImplicitly(null_ok)); return;
    case 13:
        c->push_back(at, new VmOpCheckArgument(type_array, (null_ok ? check_null_accepted : 0) |
                                                               (record.by_reference ? check_reference_required : 0)));
        return;
    default:
        if (VmOp* cast = make_cast(code, null_ok)) {
            // A .NULL. constant where .NULL. is allowed passes unchanged.
            bool null_passes = null_ok && type.is_constant && type.type == 20;
            // The argument's type is compared with its 0x10 bit included. A text result that may
            // be .NULL. has type 0x1A, which differs from 10, so it keeps its cast, and so does an
            // argument whose type is still 0.
            if (type.type != code && !null_passes)
                c->push_back(at, cast);
            else
                delete cast;
            return;
        }
        throw assert_failed_exception();
    }
}

bool Compiler::find_library_function(String const& name, library_function_match* out) const {
    for (Library* lib : libraries) {
        library_func_def_st const* entry = lib->find_function(name);
        if (!entry) continue;
        *out = library_function_match{0, lib, entry};
        return true;
    }
    return false;
}

void compile_call_pass_parameters(document_location_st const& location,
                                  function_signature_st const* signature,
                                  Operand const* const* args, size_t argc,
                                  CompiledCodeCollection* c, CodePath& p,
                                  compiler_type_info_st* types, Variant* values) {
    signature_walker walker{signature};
    // Each argument is compiled into `scratch` so that its own code can be counted and folded
    // before it joins `c`. The same collection serves the next argument, so each branch below has
    // to leave it empty.
    CompiledCodeCollection scratch(c->owner);
    for (size_t i = 0; i < argc; ++i) {
        signature_param_st const* record = walker.next();
        if (!record) {
            // The first surplus argument gets the error, and the ones after it are not compiled.
            p.compiler->error(error_invalid_argument, args[i]->location);
            break;
        }
        if (record->by_reference)
            compile_operand_ref(args[i], record->allow_undefined, record->reference_or_value,
                                &scratch, p, &types[i]);
        else
            compile_operand(args[i], record->allow_undefined, record->type != 0, &scratch, p,
                            &types[i]);
        // A lone constant load needs no run: its value is read off the operation. The kind is
        // tested before the cast below, because a record can also be a label.
        if (types[i].is_constant && scratch.size() == 1 &&
            scratch.records[0]->kind == RECORD_OPERATION) {
            constant_value(static_cast<VmOpRecord*>(scratch.records[0])->operation, &values[i]);
            c->append(&scratch);
        } else if (types[i].is_constant && scratch.size() >= 2) {
            // A constant built from several operations is worked out now. This branch does not
            // append `scratch` itself but hands `c` over, and values[i] receives the result for
            // the result type hook.
            ____compiletime_eval_constexpr(location, &scratch, c, p, &types[i],
                                           p.compiler->stack, &values[i]);
        } else {
            c->append(&scratch);
        }
        emit_argument_check(*record, types[i], args[i]->location, c);
    }
    // Catches missing arguments: with `required` at 2 and one argument given, `taken` is 1 and the
    // error is placed at the call itself.
    if (!walker.complete()) p.compiler->error(error_invalid_argument, location);
}

void compile_pass_parameters(Operand const* const* args, size_t argc, CompiledCodeCollection* c,
                             CodePath& p) {
    for (size_t i = 0; i < argc; ++i) {
        compiler_type_info_st info = fresh_info;
        if (args[i]->kind == OPERAND_REFERENCE) {
            compile_operand_ref(args[i], false, false, c, p, &info);
            continue;
        }
        // `mark` separates this argument's code from that of earlier ones. If `c` holds 4 records
        // and the argument adds 3, split_to(4, ...) moves those 3 into `scratch` for folding. A
        // single constant load is left where it is.
        size_t mark = c->size();
        compile_operand(args[i], false, true, c, p, &info);
        if (info.is_constant && c->size() - mark > 1) {
            CompiledCodeCollection scratch(c->owner);
            c->split_to(mark, &scratch);
            Variant value;
            ____compiletime_eval_constexpr(args[i]->location, &scratch, c, p, &info,
                                           p.compiler->stack, &value);
            value.release(p.compiler->stack);
        }
    }
}

void compile_call_spec_do(document_location_st const& location, Operand const* const* args,
                          size_t argc, Library* library, library_func_def_st const& entry,
                          CompiledCodeCollection* c, CodePath& p, compiler_type_info_st* result) {
    argument_records records(argc, p.compiler->stack);
    c->push_back(location, new VmOpEspAlloc());
    compile_call_pass_parameters(location, &entry.arguments, args, argc, c, p, records.types.get(),
                                 records.values.get());
    c->push_back(location, new VmOpCallNative(entry.handler, argc));
    // The declared result type comes first, 0 when none is declared, and the library's hook may
    // then refine it from the argument types and constant values. `records` therefore has to live
    // until the hook has run.
    result->type = entry.result.params.empty() ? 0 : entry.result.params[0].type;
    result->length = -1;
    if (library) {
        auto hook = library->result_type_hooks().find(String(entry.name));
        if (hook != library->result_type_hooks().end() && hook->second.hook)
            hook->second.hook(argc, records.types.get(), records.values.get(), result);
    }
}

void compile_call_spec_do(document_location_st const& location, Operand const* const* args,
                          size_t argc, char const* name, CompiledCodeCollection* c, CodePath& p,
                          compiler_type_info_st* result) {
    compile_call_spec_do(location, args, argc, builtin_library(p), builtin_function(p, name), c,
                         p, result);
}

// Differs from compile_call_spec_do in that no VmOpEspAlloc goes ahead of the arguments and no
// result type is produced.
void compile_call_spec_void(document_location_st const& location, Operand const* const* args,
                            size_t argc, Library*, library_stmt_def_st const& entry,
                            CompiledCodeCollection* c, CodePath& p) {
    argument_records records(argc, p.compiler->stack);
    compile_call_pass_parameters(location, &entry.arguments, args, argc, c, p, records.types.get(),
                                 records.values.get());
    c->push_back(location, new VmOpCallNativeVoid(entry.handler, argc));
}

void compile_call_spec_void_core(document_location_st const& location,
                                 Operand const* const* args, size_t argc, char const* name,
                                 CompiledCodeCollection* c, CodePath& p) {
    Library* lib = builtin_library(p);
    if (!lib) throw assert_failed_exception();
    library_stmt_def_st const* statement = lib->find_statement(String(name));
    if (statement == nullptr) throw assert_failed_exception();
    compile_call_spec_void(location, args, argc, lib, *statement, c, p);
}

void compile_call_spec_void_symbol_first(document_location_st const& location,
                                         Operand const* const* args, size_t argc,
                                         char const* name, CompiledCodeCollection* c,
                                         CodePath& p) {
    Library* lib = builtin_library(p);
    if (!lib) throw assert_failed_exception();
    library_stmt_def_st const* statement = lib->find_statement(String(name));
    if (statement == nullptr || statement->arguments.params.empty())
        throw assert_failed_exception();
    // Works on a copy, so that asking for an integer as first argument leaves the library's own
    // definition as it is for other callers. Parameters after the first keep their declared
    // checks.
    library_stmt_def_st entry = *statement;
    entry.arguments.params[0].type = SigInteger;
    compile_call_spec_void(location, args, argc, lib, entry, c, p);
}

namespace {

// One argument passed as a call passes it under its parameter record.
void compile_single_argument(document_location_st const& location,
                             function_signature_st const& signature, size_t index,
                             Operand const* arg, CompiledCodeCollection* c, CodePath& p) {
    // `index` counts from 0 and has to name a fixed parameter; repeated ones cannot be reached
    // this way. Only the argument and its check are emitted here, not a call.
    if (signature.params.size() <= index) throw assert_failed_exception();
    function_signature_st one;
    one.params.push_back(signature.params[index]);
    argument_records records(1, p.compiler->stack);
    compile_call_pass_parameters(location, &one, &arg, 1, c, p, records.types.get(), records.values.get());
}

}  // namespace

void compile_statement_argument(document_location_st const& location, char const* name,
                                size_t index, Operand const* arg, CompiledCodeCollection* c,
                                CodePath& p) {
    Library* lib = builtin_library(p);
    if (!lib) throw assert_failed_exception();
    library_stmt_def_st const* statement = lib->find_statement(String(name));
    if (statement == nullptr) throw assert_failed_exception();
    compile_single_argument(location, statement->arguments, index, arg, c, p);
}

// Works like compile_statement_argument, but takes the signature from the library's functions.
void compile_function_argument(document_location_st const& location, char const* name,
                               size_t index, Operand const* arg, CompiledCodeCollection* c,
                               CodePath& p) {
    compile_single_argument(location, builtin_function(p, name).arguments, index, arg, c, p);
}

void compile_call(document_location_st const& location, String const& name,
                  Operand const* const* args, size_t argc, bool, CompiledCodeCollection* c,
                  CodePath& p, compiler_type_info_st* result) {
    uint32_t symbol = p.symbolize(name);
    // The range test has to come first, since symbols can lie beyond the table. A match returns
    // before the library search, so a library function named like an intrinsic is not reached by
    // this route.
    if (symbol < std::size(intrinsic_compilers.by_symbol) && intrinsic_compilers.by_symbol[symbol]) {
        intrinsic_compilers.by_symbol[symbol](location, args, argc, c, p, result);
        return;
    }
    library_function_match match;
    if (p.compiler->find_library_function(name, &match)) {
        if (match.kind != 0) throw assert_failed_exception();
        compile_call_spec_do(location, args, argc, match.library, *match.entry, c, p, result);
        return;
    }
    // Left for the linker: a user function, else a call by name at run time.
    result->type |= 0x10;
    // Without a signature, neither the number nor the types of the arguments can be checked here.
    // The 0x10 set above marks a result that may be .NULL.; on a type of 0 it gives 16, which
    // equals no type code, so an enclosing call keeps its cast.
    c->push_back(location, new VmOpEspAlloc());
    compile_pass_parameters(args, argc, c, p);
    c->push_back(location, new VmOpUnresolvedCall(name, argc));
}

// Unpacks the call node for compile_call, which takes `allow_undefined` but does not use it.
void compile_operand_call(Operand const* o, bool allow_undefined, bool, CompiledCodeCollection* c,
                          CodePath& p, compiler_type_info_st* r) {
    auto const* call = static_cast<FunctionCall const*>(o);
    compile_call(o->location, call->name, list_items(call->args), list_count(call->args),
                 allow_undefined, c, p, r);
}

}  // namespace tarvokit
