// LibraryFile: a plug-in's shared object, loaded and unloaded.
#include <string>
#include <system_error>

#include "platform/shared_object.h"
#include "vm/library.h"
#include "tarvokit/trace.h"

namespace tarvokit {

LibraryFile* LibraryFile::openLibrary(std::filesystem::path const& name) {
    TARVOKIT_TRACE();
    void* handle = shared_object_open(name.c_str());
    if (!handle)
        return nullptr;
    LibraryFile* file = new LibraryFile;
    // Stored before anything can fail, so that deleting the file on the paths below also unloads
    // the object.
    file->handle = handle;
    try {
        // A relative path containing "/" also takes the second branch.
        if (name.is_absolute()) {
            file->path = std::filesystem::canonical(name);
        } else {
            // The loader found it: ask which file it loaded.
            std::string loaded;
            if (!shared_object_file_name(handle, &loaded)) {
                delete file;
                return nullptr;
            }
            file->path = std::filesystem::canonical(loaded);
        }
    } catch (...) {
        // A path that cannot be resolved throws, while a failed load returns null; callers must
        // expect both.
        delete file;
        throw;
    }
    return file;
}

LibraryFile::~LibraryFile() {
    if (handle)
        shared_object_close(handle);
}

describe_module_fn LibraryFile::describe_entry() const {
    if (!handle)
        return nullptr;
    // Looked up afresh on each call; the pointer is good only while this object lives.
    return reinterpret_cast<describe_module_fn>(shared_object_symbol(handle, plugin_entry_name));
}

}  // namespace tarvokit
