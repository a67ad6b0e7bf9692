// The interpreter's plug-in libraries: loading by name, SET LIBRARY, and the
// exported lookup of a library file on the search path.
//
// A bare name (no directory, no extension) is first "tarvokit-NAME.so"
// beside the host program, then "tarvokit-NAME.so" through the dynamic
// loader's search; otherwise, or when neither loads, the name with its
// extension replaced by ".so" is loaded as given. The current directory is
// never searched implicitly.
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "vm/library.h"
#include "services/service_state.h"
#include "vm/vm_state.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/string_path.h"
#include "tarvokit/trace.h"

namespace tarvokit {
namespace {

LibraryFile* open_library_file(ServiceState const* services, std::filesystem::path const& name) {
    if (!name.has_extension() && !name.has_parent_path() && !name.empty()) {
        std::string file = "tarvokit-" + name.string() + ".so";
        std::filesystem::path beside = services->module_file_name.parent_path();
        if (!beside.empty()) {
            if (LibraryFile* f = LibraryFile::openLibrary(beside / file))
                return f;
        }
        if (LibraryFile* f = LibraryFile::openLibrary(file))
            return f;
    }
    std::filesystem::path given = name;
    given.replace_extension(".so");
    return LibraryFile::openLibrary(given);
}

}  // namespace

Library* VmState::load_library(std::filesystem::path const& name) {
    TARVOKIT_TRACE();
    String key = string_from_path(name);
    std::lock_guard loading(library_load_lock);
    auto cached = library_cache.find(key);
    if (cached != library_cache.end())
        return cached->second;
    LibraryFile* file = open_library_file(services, name);
    if (!file)
        return nullptr;
    if (!file->describe_entry()) {
        delete file;
        return nullptr;
    }
    Library* library = new Library(file);
    // A library with a signature outside the notation is refused whole:
    // deleting it unloads the file, and nothing of it was registered.
    bool registered;
    try {
        registered = library->register_module(this);
    } catch (...) {
        delete library;  // the attach hook failed
        throw;
    }
    if (!registered) {
        delete library;
        return nullptr;
    }
    library_cache.emplace(key, library);
    return library;
}

void VmState::set_library_to(VmStack*, String name, bool additive) {
    TARVOKIT_TRACE();
    if (!additive)
        set_library_to_null();
    Library* library = load_library(to_path(name));
    if (!library)
        throw RuntimeError(error_file_does_not_exist, name);
    std::unique_lock lock(services->lists_lock);
    active_libraries.push_back(library);
}

void VmState::set_library_to_null() {
    std::unique_lock lock(services->lists_lock);
    active_libraries.clear();
}

namespace {

template <class Handler>
std::vector<String> names_in_libraries(VmState const* vm, Handler handler) {
    std::vector<String> names;
    if (vm->builtin_library != nullptr) vm->builtin_library->names_of(handler, names);
    std::lock_guard loading(vm->library_load_lock);
    for (auto const& [key, library] : vm->library_cache) library->names_of(handler, names);
    return names;
}

}  // namespace

std::vector<String> VmState::names_of_native(native_function_fn handler) const {
    return names_in_libraries(this, handler);
}

std::vector<String> VmState::names_of_native(native_statement_fn handler) const {
    return names_in_libraries(this, handler);
}

bool VmState::find_library(std::filesystem::path const& name, std::filesystem::path& result) {
    TARVOKIT_TRACE();
    std::filesystem::path here = std::filesystem::current_path();
    result = here / name;
    if (std::filesystem::exists(result))
        return true;
    for (auto const& entry : services->search_path_entries()) {
        result = (entry.is_absolute() ? entry : here / entry) / name;
        if (std::filesystem::exists(result))
            return true;
    }
    return false;
}

}  // namespace tarvokit
