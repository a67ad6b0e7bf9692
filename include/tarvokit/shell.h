// The engine's shell, for hosts: RunTarsh reads the command line handed to
// the runtime (Runtime::pass_arguments) and runs a script or prompts for
// commands on standard input.
#pragma once

#include "tarvokit/export.h"

namespace tarvokit {

class Runtime;

// 0 after --sysinfo and after the interactive shell; 1 when --codepage
// names no code page; else the result of running the script (0, or the
// number of the error that ended it). Both return 11 for a null runtime.
TARVOKIT_API int RunTarsh(Runtime* runtime);
// The prompt loop on standard input; 0 at the end of input or on QUIT 0.
TARVOKIT_API int RunInteractiveShell(Runtime* runtime);

}  // namespace tarvokit
