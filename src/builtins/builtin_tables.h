// The built-in library's tables and the handlers that stand in for rows
// whose handler is not built yet.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tarvokit/plugin.h"

namespace tarvokit {

inline constexpr size_t builtin_function_count = 252;
inline constexpr size_t builtin_command_count = 71;
inline constexpr size_t result_type_hook_count = 7;
inline constexpr size_t system_variable_count = 85;

// Each ends with a row whose name is null (builtin_tables.cpp, generated).
extern builtin_function_st const builtin_function_table[builtin_function_count + 1];
extern builtin_command_st const builtin_command_table[builtin_command_count + 1];
extern result_type_hook_st const result_type_hook_table[result_type_hook_count + 1];
extern system_variable_st const system_variable_table[system_variable_count + 1];

// The handler each row names, whether built or not, in table order.
extern char const* const builtin_function_handler_names[builtin_function_count];
extern char const* const builtin_command_handler_names[builtin_command_count];
extern char const* const result_type_hook_handler_names[result_type_hook_count];

// Raise RuntimeError 1001 "Feature is not available.".
void not_available_function(VmStack* stack, uint64_t argc, Variant* result);
void not_available_statement(VmStack* stack, uint64_t argc);
// Leaves the result type the result signature gave.
void result_type_unchanged(uint64_t argc, compiler_type_info_st const* argument_types,
                           Variant const* constant_arguments, compiler_type_info_st* result);

}  // namespace tarvokit
