// The exported entry functions: what a host calls to create and release a
// runtime and its stacks, run commands and programs, convert its command
// line and print what it runs on.
//
// Calling order: a Screen (CreateScreen, or the host's own subclass), then
// CreateRuntime; the runtime's setters (module path, environment,
// arguments); any number of runs and look-ups; ReleaseRuntime; last, the
// screen. Stacks of CreateStack go with ReleaseStack, best before
// ReleaseRuntime; one still open then is emptied by ReleaseRuntime and
// its ReleaseStack afterwards frees only what is left of it. Functions
// that return int return 0 on success. A null pointer that a function would
// use raises RuntimeError 11; those that return int return 11 for it.
#pragma once

#include <cstddef>

#include "tarvokit/export.h"
#include "tarvokit/string.h"

namespace tarvokit {

class Class;
class Runtime;
class Screen;
class VmStack;

// A new, initialised runtime showing its output on `screen`, which the
// host keeps alive until ReleaseRuntime has returned.
TARVOKIT_API Runtime* CreateRuntime(Screen* screen);
// The detach hook of the built-in library, the screen made
// non-interactive, the tables that OpenTable and CreateTable opened on the
// runtime's stacks and no CloseTable closed closed as CloseTable closes them
// (what TableUpdate committed stays; a record begun by BeginAppendRecord
// and never passed to TableUpdate is not stored; a close that fails is
// printed on the screen; their handles name nothing afterwards and raise 11
// wherever they are passed), the stacks of CreateStack still open emptied
// (their ReleaseStack stays due and safe), the main stack destroyed, then
// the runtime. The screen stays. A null runtime is ignored.
TARVOKIT_API void ReleaseRuntime(Runtime* runtime);

// Runtime::find_file on the name's UTF-8 path ("\" read as "/"): the name
// under the current directory, else under each SET PATH entry; `found`
// receives the canonical path, and stays unchanged when nothing is found.
TARVOKIT_API bool FindFile(Runtime* runtime, String const& name, String& found, bool flag1,
                           bool flag2);

// A new stack of `slots` value slots and as many undo entries; the caller
// releases it with ReleaseStack, before or after ReleaseRuntime.
TARVOKIT_API int CreateStack(Runtime* runtime, size_t slots, VmStack** out);
// The runtime's main stack (made on first use; released with the runtime).
TARVOKIT_API int GetMainStack(Runtime* runtime, VmStack** out);
// Destroys a stack of CreateStack; null is ignored. After ReleaseRuntime
// the stack holds nothing any more, and only its memory is freed; nothing
// but ReleaseStack may be called with it then.
TARVOKIT_API int ReleaseStack(VmStack* stack);

// Compile and run a statement text on the main stack; errors are printed on
// the screen. A QUIT leaves as RuntimeQuit. The two names are one operation.
TARVOKIT_API void RunCommand(Runtime* runtime, String const& text);
TARVOKIT_API void RunScript(Runtime* runtime, String const& text);
// Runs the program file (found on the search path, no extension added)
// without arguments; errors are printed on the screen. A program that ends
// (or QUITs) has the tables it left open closed, and a close that fails
// (a header, tag or change mark not written) is printed as its error.
TARVOKIT_API void RunProgram(Runtime* runtime, String const& name);
// Runs the program file exactly as named: not looked for along the search
// path, no other letter case (a web server's rules hold for the file it
// names, and only for it). 0 when it ran to its end and its tables closed
// (as RunProgram closes them), else the number of the error, whose message
// was printed.
TARVOKIT_API int RunProgramFile(Runtime* runtime, String const& path);

// ASSERT statements run only while set.
TARVOKIT_API void SetRuntimeAsserts(Runtime* runtime, bool on);

// argc wide arguments (UTF-32 wchar_t) as a new array of argc + 1 pointers
// to NUL-terminated UTF-8 copies, the last null. Release with FreeArgsW.
TARVOKIT_API int AllocArgsW(wchar_t const* const* argv, int argc, char*** out);
// Releases an array of AllocArgsW (passed as char*); null is ignored.
TARVOKIT_API int FreeArgsW(char* args);

// Five lines on the runtime's screen: version, architecture, locale, the
// default code page and the operating system.
TARVOKIT_API int CollectPrintSysinfo(Runtime* runtime);

// The built-in class of that name (case-insensitive); RuntimeError 1733
// naming it when the built-in library has none.
TARVOKIT_API Class* GetClass(VmStack* stack, String const* name);

}  // namespace tarvokit
