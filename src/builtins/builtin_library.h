// The built-in library's description and its two life-cycle hooks.
#pragma once

#include "tarvokit/plugin.h"

namespace tarvokit {

// Fills the description with attach_runtime, deattach_runtime and the five
// tables.
void init_builtin_library(module_description_st* description);

// Run last when the runtime registers the built-in library, and when the
// runtime shuts down: they create and free the library's per-runtime state.
void attach_runtime(Runtime* runtime);
void deattach_runtime(Runtime* runtime);

}  // namespace tarvokit
