// compiler_type_info_st: what the code generator knows of a value at
// compile time, kept as a program's result type. Plug-ins' result-type
// hooks receive it too, so it is defined with the plug-in interface.
#pragma once

#include "tarvokit/plugin.h"
