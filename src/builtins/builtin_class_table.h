// The built-in library's class table: 14 classes in registration order,
// each with its member table (transcribed by tools/transcribe_class_table.py).
#pragma once

#include "tarvokit/object.h"

namespace tarvokit {

extern builtin_class_st const builtin_class_table[];

}  // namespace tarvokit
