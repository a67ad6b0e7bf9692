// Shared objects: loading, symbol lookup, the loaded file's name, unloading,
// and what an object already loaded by someone else exports.
//
// A thin layer over dlopen. Objects are loaded with every symbol bound at
// once and kept out of the global symbol scope. A name without "/" goes
// through the dynamic loader's search (LD_LIBRARY_PATH, run path, loader
// cache), never the current directory; a name with "/" is that path.
#pragma once

#include <string>

namespace tarvokit {

// The loaded object's handle, or null when it cannot be loaded.
void* shared_object_open(char const* name);
// Loaded into the global symbol scope, as a library linked to the program
// is: for a library whose own plug-ins look up its symbols.
void* shared_object_open_global(char const* name);
// The address of an exported symbol, or null.
void* shared_object_symbol(void* handle, char const* name);
// The file the loader loaded the object from; false when it cannot tell.
bool shared_object_file_name(void* handle, std::string* out);
// Drops the reference that shared_object_open took.
void shared_object_close(void* handle);
// Whether an object of that name is loaded in the process now (nothing is
// loaded by asking).
bool shared_object_is_loaded(char const* name);

// What a loaded object, found by its file name (the last component of the
// path it was loaded from), says of a symbol: whether it defines the symbol
// itself (a definition in a library it depends on does not count), or that
// no object of that file name is loaded. Nothing is loaded by asking.
enum class ObjectSymbol { defined, undefined, not_loaded };
ObjectSymbol shared_object_defines(char const* file_name, char const* symbol);

}  // namespace tarvokit
