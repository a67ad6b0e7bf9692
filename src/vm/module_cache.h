// ModuleDomain and ModuleCache: the program files loaded for one run, and
// the runtime's caches of them.
//
// A domain holds the module of one program file and every module it
// imports, directly or not, keyed by canonical path. A cache keeps the
// current domain of each file and hands its module out again while the
// file on disk is unchanged; a changed file is loaded into a new domain and
// the old one is retired, kept alive (objects of its classes may still
// exist) until the cache itself dies.
#pragma once

#include <map>
#include <shared_mutex>
#include <vector>

#include "platform/file_stamp.h"
#include "tarvokit/string.h"
#include "text/name_map.h"
#include "vm/module.h"

namespace tarvokit {

class VmStack;

enum CachePolicy : int {
    CACHE_REUSE_UNCHANGED = 0,  // reuse while the file is unchanged
    CACHE_ALWAYS_REUSE = 1,
    CACHE_ALWAYS_LOAD = 2,
};

class ModuleDomain {
public:
    ModuleDomain() = default;
    ~ModuleDomain();  // destroys every module
    ModuleDomain(ModuleDomain const&) = delete;
    ModuleDomain& operator=(ModuleDomain const&) = delete;

    // Records the file's modification time, size, inode and device; the
    // file error of the system when it cannot be read.
    void read_stamp();
    // True when the file at `path` now differs in any of those (an older
    // time too), or cannot be read any more.
    bool is_changed() const;

    String path;           // canonical path of the program file (UTF-8)
    os_file_stamp stamp{};  // the file when it was loaded
    Module* main = nullptr;
    module_map modules;    // owned
};

class ModuleCache {
public:
    ModuleCache() = default;
    ~ModuleCache();  // destroys current and retired domains
    ModuleCache(ModuleCache const&) = delete;
    ModuleCache& operator=(ModuleCache const&) = delete;

    // The module of the program file `name` ("\" read as "/"), found on the
    // search path (no extension added; RuntimeError 1 naming it when
    // absent), loaded or reused by the policy. The screen is told of every
    // load, cached or not.
    // With a guard, the domains are looked at and changed only under it
    // (exclusively), and the file is found and compiled without it.
    Module const* load_from_disk(VmStack* stack, String const& name, CachePolicy policy,
                                 std::shared_mutex* guard = nullptr);
    // Every current domain is retired; none is found afterwards.
    void retire_all();
    // Destroys every domain, current and retired.
    void clear();

    std::map<String, ModuleDomain*, StringLessThan_Unicode_Machine> domains;  // owned
    std::vector<ModuleDomain*> retired;  // owned
};

}  // namespace tarvokit
