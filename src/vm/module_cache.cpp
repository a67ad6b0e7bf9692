// ModuleDomain and ModuleCache: loading program files once, reloading them
// when they change on disk.
#include "vm/module_cache.h"
#include "vm/module_load_exact.h"

#include <filesystem>
#include <mutex>
#include <string>

#include "platform/path_resolve.h"
#include "services/canonical_path.h"
#include "services/service_state.h"
#include "services/whole_file.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/screen.h"
#include "tarvokit/string_path.h"
#include "vm/compiler_host.h"
#include "vm/vm_state.h"
#include "vm/vm_stack.h"

namespace tarvokit {

// Only the map owns modules, so main, a plain pointer, gets no delete of its own.
ModuleDomain::~ModuleDomain() {
    for (auto& entry : modules) delete entry.second;
}

void ModuleDomain::read_stamp() {
    if (int r = os_file_stamp_of(path.u8str(), &stamp); r < 0) raise_file_error(-r, path);
}

// Compares for equality, not for newer, so restoring an older copy of the file counts as a change.
// A file whose stamp can't be read counts as changed too, which keeps a stale module from being
// reused.
bool ModuleDomain::is_changed() const {
    os_file_stamp now;
    if (os_file_stamp_of(path.u8str(), &now) < 0) return true;
    return !(now == stamp);
}

ModuleCache::~ModuleCache() { clear(); }

// Retiring first puts every domain in one list, so a single loop destroys them all. Module
// pointers handed out earlier dangle afterwards.
void ModuleCache::clear() {
    retire_all();
    for (ModuleDomain* domain : retired) delete domain;
    retired.clear();
}

// Only moves pointers and takes no lock: where the cache is shared, the caller holds the guard, as
// set_procedure_to_null does.
void ModuleCache::retire_all() {
    for (auto& entry : domains) retired.push_back(entry.second);
    domains.clear();
}

namespace {

// Holds `guard` exclusively, when there is one, for its scope.
class OptionalLock {
public:
    // With a null guard both lock and unlock are skipped, so one code path serves guarded and
    // unguarded caches.
    explicit OptionalLock(std::shared_mutex* guard) : guard_(guard) {
        if (guard_) guard_->lock();
    }
    ~OptionalLock() {
        if (guard_) guard_->unlock();
    }
    OptionalLock(OptionalLock const&) = delete;
    OptionalLock& operator=(OptionalLock const&) = delete;

private:
    std::shared_mutex* guard_;
};

// The module of the file with canonical path `key`, found or loaded by the
// policy; the screen is told of it either way.
Module const* load_found(ModuleCache* cache, VmStack* stack, String const& key,
                         CachePolicy policy, std::shared_mutex* guard) {
    stack->services->screen->on_load_module(stack, key);
    {
        // The inner scope frees the guard before the file is compiled. The guard is not recursive,
        // so taking it again below while still holding it here would deadlock.
        OptionalLock lock(guard);
        if (auto at = cache->domains.find(key); at != cache->domains.end()) {
            ModuleDomain* domain = at->second;
            // The file's stamp is read only under CACHE_REUSE_UNCHANGED; CACHE_ALWAYS_LOAD fails
            // both tests and goes on to retire the domain.
            if (policy == CACHE_ALWAYS_REUSE ||
                (policy == CACHE_REUSE_UNCHANGED && !domain->is_changed()))
                return domain->main;
            // The old domain leaves the map before the new load starts. If that load throws, the
            // file has no current domain and the next request loads it afresh.
            cache->retired.push_back(domain);
            cache->domains.erase(at);
        }
    }
    ModuleDomain* domain = compiler_of(stack).load_program_file(key, stack);
    OptionalLock lock(guard);
    // Another thread may have loaded the same file meanwhile: the newer
    // load wins, the other is retired.
    if (auto at = cache->domains.find(key); at != cache->domains.end()) {
        // Retired rather than deleted, because the other thread may already be using the module it
        // got from this domain.
        cache->retired.push_back(at->second);
        cache->domains.erase(at);
    }
    // emplace never replaces an entry, so the key has to be erased above for the new domain to get
    // in.
    cache->domains.emplace(key, domain);
    return domain->main;
}

}  // namespace

Module const* ModuleCache::load_from_disk(VmStack* stack, String const& given,
                                          CachePolicy policy, std::shared_mutex* guard) {
    String name = file_name_text(given);
    std::filesystem::path found;
    if (!stack->services->find_file(std::filesystem::path(name.u8str()), found, false, false))
        throw RuntimeError(error_file_does_not_exist, name);
    // Keying by canonical path lets two spellings of one file, or a link and its target, share a
    // domain.
    return load_found(this, stack, module_canonical_path(string_from_path(found)), policy, guard);
}

Module const* load_module_exactly(ModuleCache* cache, VmStack* stack, String const& path,
                                  CachePolicy policy) {
    std::string canonical;
    // Any failure to resolve the path is reported as a missing file, unlike module_canonical_path,
    // which passes on the system's own error.
    if (os_canonical(path.u8str(), &canonical) < 0) throw RuntimeError(error_file_does_not_exist, path);
    return load_found(cache, stack, String(canonical.c_str()), policy, nullptr);
}

// ---- the interpreter's caches: NEWOBJECT's program files, SET PROCEDURE ----

void VmState::load_module(String const& name, VmStack* stack, Module const** out) {
    *out = program_cache.load_from_disk(stack, name, CACHE_REUSE_UNCHANGED);
}

// Without additive the old list is retired first, so a load that then fails leaves no procedure
// file set. The lock is not held across both steps, since load_from_disk takes lists_lock itself.
void VmState::set_procedure_to(VmStack* stack, String name, bool additive) {
    if (!additive) set_procedure_to_null();
    procedure_cache.load_from_disk(stack, name, CACHE_REUSE_UNCHANGED, &services->lists_lock);
}

void VmState::set_procedure_to_null() {
    std::unique_lock lock(services->lists_lock);
    procedure_cache.retire_all();
}

}  // namespace tarvokit
