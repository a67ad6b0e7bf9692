// Shared objects over dlopen, dlsym, dlinfo, dladdr, dl_iterate_phdr and
// dlclose.
#include "platform/shared_object.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace tarvokit {

// RTLD_NOW binds every function reference at load, so an unresolved one fails here with null
// rather than at its first call.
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
    // RTLD_NOLOAD loads nothing, but a successful call still takes a reference, which the dlclose
    // below gives back.
    void* handle = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

namespace {

struct LoadedSearch {
    char const* file_name;
    std::string path;  // the loaded object's path once found
};

// Compares only the part after the last slash, so /usr/lib/libm.so.6 matches libm.so.6. Returning
// 1 ends dl_iterate_phdr, so the first match wins; objects with an empty name are passed over.
int match_file_name(struct dl_phdr_info* info, size_t, void* data) {
    auto* search = static_cast<LoadedSearch*>(data);
    char const* path = info->dlpi_name;
    if (!path || !*path) return 0;
    char const* slash = std::strrchr(path, '/');
    if (std::strcmp(slash ? slash + 1 : path, search->file_name) != 0) return 0;
    search->path = path;
    return 1;
}

}  // namespace

// Finds the loaded path by file name first, then reopens that path with RTLD_NOLOAD, so asking
// never brings a library in.
ObjectSymbol shared_object_defines(char const* file_name, char const* symbol) {
    LoadedSearch search{file_name, {}};
    dl_iterate_phdr(match_file_name, &search);
    if (search.path.empty()) return ObjectSymbol::not_loaded;
    void* handle = dlopen(search.path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) return ObjectSymbol::not_loaded;
    // dlsym also searches the object's dependencies: the definition found
    // must lie in the object itself.
    void* at = dlsym(handle, symbol);
    Dl_info where{};
    // dladdr names the object that holds the address; a symbol supplied by a dependency gives
    // another path and counts as undefined.
    bool own = at && dladdr(at, &where) && where.dli_fname &&
               std::strcmp(where.dli_fname, search.path.c_str()) == 0;
    dlclose(handle);
    return own ? ObjectSymbol::defined : ObjectSymbol::undefined;
}

}  // namespace tarvokit
