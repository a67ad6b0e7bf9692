// The plug-in interface: how a library describes its functions, statements,
// classes, result-type hooks and system variables to the engine.
//
// A plug-in is a shared object that exports, with C linkage,
//
//     TARVOKIT_PLUGIN_ENTRY { description->functions = my_functions; ... }
//
// The engine zero-fills a module_description_st, calls the entry once right
// after loading the file and keeps the description for the life of the
// library: every pointer in it, and every table and text it reaches, must
// stay valid until the library is unloaded. Each table ends with a row whose
// name is null; a null table pointer is an empty table. Names are ASCII;
// signatures are never null ("" = no parameters, or no result).
//
// Signature notation: one type letter per parameter ("." any, L logical,
// I integer, N numeric, Y currency, D date, T datetime, C character,
// O object, A array), each followed by marks: "?" .NULL. accepted, "@" by
// reference, "$" by reference where possible else by value, "*" an undefined
// variable is created (with "@") or reads as .F., "+" the parameter repeats.
// A "|" makes every later parameter optional. A library with any other
// character in a signature is refused as a whole.
//
// The records below are a binary interface: their sizes and offsets are
// fixed (checked at the end of this file) and never change.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tarvokit/export.h"
#include "tarvokit/object.h"

namespace tarvokit {

class Class;
class Object;
class Runtime;
class Variant;
class VmStack;

// What the code generator knows of a value while compiling: the type code
// (0 any, 1 logical, 5 integer, 6 numeric, 7 currency, 8 date, 9 datetime,
// 10 character, 11 object, 20 null; 13 array in signatures) plus 0x10 when
// the type is not certain; whether the value is a constant; its length in
// characters (-1 not fixed, -2 a memo or blob field). Fresh: {0, false, -1}.
struct compiler_type_info_st {
    int32_t type = 0;
    bool is_constant = false;
    int64_t length = -1;
};

// Native call conventions. A function receives the argument count and a
// result slot holding .F.; a statement or setter only the count. Argument i
// (from 1) is Param(stack, i) (tarvokit/value_interface.h).
using native_function_fn = void (*)(VmStack* stack, uint64_t argc, Variant* result);
using native_statement_fn = void (*)(VmStack* stack, uint64_t argc);
using runtime_hook_fn = void (*)(Runtime* runtime);
using result_type_hook_fn = void (*)(uint64_t argc, compiler_type_info_st const* argument_types,
                                     Variant const* constant_arguments,
                                     compiler_type_info_st* result);

// A function callable from programs. `min_abbreviation` n > 0 also registers
// every prefix of the name from n characters up to the full length minus one.
struct builtin_function_st {
    char const* name;
    char const* signature;
    native_function_fn handler;
    char const* result_signature;
    int32_t min_abbreviation;
};

// A statement, called with the values of its clauses.
struct builtin_command_st {
    char const* name;
    char const* signature;
    native_statement_fn handler;
};

// Class rows (builtin_class_st, builtin_member_st) are those of
// tarvokit/object.h.

// Tells the compiler the static result type of a call of the function of
// the same name in the same library.
struct result_type_hook_st {
    char const* name;
    result_type_hook_fn hook;
};

// A system variable: reading calls the getter like a function, assigning
// calls the setter like a statement with the new value as its argument.
struct system_variable_st {
    char const* name;
    char const* getter_signature;
    native_function_fn getter;
    char const* getter_result_signature;
    char const* setter_signature;
    native_statement_fn setter;
};

// What a library holds. `attach` runs once, after every table is
// registered; `detach` runs at shut-down for the built-in library only.
struct module_description_st {
    runtime_hook_fn attach;
    runtime_hook_fn detach;
    builtin_function_st const* functions;
    builtin_command_st const* statements;
    builtin_class_st const* classes;
    result_type_hook_st const* result_type_hooks;
    system_variable_st const* system_variables;
};

using describe_module_fn = void (*)(module_description_st* description);

// The name of the entry every plug-in exports.
inline constexpr char plugin_entry_name[] = "tarvo1_describe_module";

}  // namespace tarvokit

// Opens the definition of a plug-in's entry.
#define TARVOKIT_PLUGIN_ENTRY                                          \
    extern "C" __attribute__((visibility("default"))) void tarvo1_describe_module( \
        ::tarvokit::module_description_st* description)

namespace tarvokit::plugin_layout {

static_assert(sizeof(void*) == 8, "the plug-in interface is defined for 64-bit targets");
static_assert(sizeof(compiler_type_info_st) == 16);
static_assert(offsetof(compiler_type_info_st, is_constant) == 4);
static_assert(offsetof(compiler_type_info_st, length) == 8);

static_assert(sizeof(builtin_function_st) == 40);
static_assert(offsetof(builtin_function_st, signature) == 8);
static_assert(offsetof(builtin_function_st, handler) == 16);
static_assert(offsetof(builtin_function_st, result_signature) == 24);
static_assert(offsetof(builtin_function_st, min_abbreviation) == 32);

static_assert(sizeof(builtin_command_st) == 24);
static_assert(offsetof(builtin_command_st, signature) == 8);
static_assert(offsetof(builtin_command_st, handler) == 16);

static_assert(sizeof(result_type_hook_st) == 16);
static_assert(offsetof(result_type_hook_st, hook) == 8);

static_assert(sizeof(system_variable_st) == 48);
static_assert(offsetof(system_variable_st, getter_signature) == 8);
static_assert(offsetof(system_variable_st, getter) == 16);
static_assert(offsetof(system_variable_st, getter_result_signature) == 24);
static_assert(offsetof(system_variable_st, setter_signature) == 32);
static_assert(offsetof(system_variable_st, setter) == 40);

static_assert(sizeof(module_description_st) == 56);
static_assert(offsetof(module_description_st, detach) == 8);
static_assert(offsetof(module_description_st, functions) == 16);
static_assert(offsetof(module_description_st, statements) == 24);
static_assert(offsetof(module_description_st, classes) == 32);
static_assert(offsetof(module_description_st, result_type_hooks) == 40);
static_assert(offsetof(module_description_st, system_variables) == 48);

}  // namespace tarvokit::plugin_layout
