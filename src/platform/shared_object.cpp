// Shared objects over dlopen, dlsym, dlinfo and dlclose.
#include "platform/shared_object.h"

#include <dlfcn.h>
#include <link.h>

namespace tarvokit {

void* shared_object_open(char const* name) { return dlopen(name, RTLD_NOW | RTLD_LOCAL); }

void* shared_object_open_global(char const* name) { return dlopen(name, RTLD_NOW | RTLD_GLOBAL); }

void* shared_object_symbol(void* handle, char const* name) { return dlsym(handle, name); }

bool shared_object_file_name(void* handle, std::string* out) {
    struct link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name || !*map->l_name)
        return false;
    *out = map->l_name;
    return true;
}

void shared_object_close(void* handle) { dlclose(handle); }

bool shared_object_is_loaded(char const* name) {
    void* handle = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

}  // namespace tarvokit
