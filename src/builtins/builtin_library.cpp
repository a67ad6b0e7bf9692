// The built-in library: its description, its life-cycle hooks and the
// stand-in handlers of rows whose handler is not built yet.
#include "builtins/builtin_library.h"

#include "builtins/builtin_tables.h"
#include "builtins/split_trace_callback.h"
#include "builtins/sql/sql_registry.h"
#include "objects/builtin_class_table.h"
#include "runtime/file_handle_table.h"
#include "tarvokit/runtime_error.h"

namespace tarvokit {

void not_available_function(VmStack*, uint64_t, Variant*) { throw RuntimeError(error_feature_not_available); }

void not_available_statement(VmStack*, uint64_t) { throw RuntimeError(error_feature_not_available); }

void result_type_unchanged(uint64_t, compiler_type_info_st const*, Variant const*,
                           compiler_type_info_st*) {}

void init_builtin_library(module_description_st* description) {
    description->attach = attach_runtime;
    description->detach = deattach_runtime;
    description->functions = builtin_function_table;
    description->statements = builtin_command_table;
    description->classes = builtin_class_table;
    description->result_type_hooks = result_type_hook_table;
    description->system_variables = system_variable_table;
}

// The runtime's table of low-level file handles and its SQL registry live
// from registration to release; a split-trace program compiled for the
// runtime goes with it.
void attach_runtime(Runtime* runtime) {
    enter_file_handle_table(runtime);
    enter_sql_registry(runtime);
}

void deattach_runtime(Runtime* runtime) {
    remove_file_handle_table(runtime);
    remove_sql_registry(runtime);
    drop_split_trace_program(runtime);
}

}  // namespace tarvokit
