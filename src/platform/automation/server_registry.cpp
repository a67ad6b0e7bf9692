// The automation server registry, under one reader/writer lock.
#include "platform/automation/server_registry.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace tarvokit::automation {

namespace {

// Maps ProgIDs to class ids and class ids to factories, in two maps behind one lock. Registering
// and unregistering take the lock exclusively and change both maps under it, while lookups share
// it. Creating an object takes two steps: the ProgID gives the class id, which then selects the
// factory.
struct Registry {
    std::shared_mutex lock;
    std::unordered_map<std::string, Guid> by_prog_id;  // lower-case ProgIDs
    std::unordered_map<Guid, DispatchFactory, GuidHash> by_clsid;
};

Registry& registry() {
    // Built on first use, so a registration made during static initialization already finds it
    // ready.
    static Registry r;
    return r;
}

std::string folded(std::string text) {
    // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
    // above 0x7F would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

bool register_automation_server(char const* prog_id, Guid const& clsid, DispatchFactory factory) {
    if (prog_id == nullptr || *prog_id == '\0' || factory == nullptr) return false;
    Registry& r = registry();
    std::unique_lock guard(r.lock);
    r.by_prog_id[folded(prog_id)] = clsid;
    r.by_clsid[clsid] = factory;
    return true;
}

void unregister_automation_server(char const* prog_id) {
    if (prog_id == nullptr) return;
    Registry& r = registry();
    std::unique_lock guard(r.lock);
    // Folded as at registration, so any casing finds the entry.
    auto it = r.by_prog_id.find(folded(prog_id));
    if (it == r.by_prog_id.end()) return;
    r.by_clsid.erase(it->second);
    r.by_prog_id.erase(it);
}

int32_t clsid_from_prog_id(std::string const& prog_id, Guid* out) {
    Registry& r = registry();
    std::shared_lock guard(r.lock);
    auto it = r.by_prog_id.find(folded(prog_id));
    if (it == r.by_prog_id.end()) return CO_E_CLASSSTRING;
    *out = it->second;
    return S_OK;
}

int32_t create_instance(Guid const& clsid, uint32_t, Guid const& iid, Dispatch** out) {
    *out = nullptr;
    if (!(iid == iid_dispatch)) return E_NOINTERFACE;
    DispatchFactory factory;
    {
        Registry& r = registry();
        std::shared_lock guard(r.lock);
        auto it = r.by_clsid.find(clsid);
        if (it == r.by_clsid.end()) return REGDB_E_CLASSNOTREG;
        // The pointer is copied out because the iterator must not be used once the lock is
        // released.
        factory = it->second;
    }
    // The factory runs outside the lock: a server may register others.
    return factory(out);
}

}  // namespace tarvokit::automation
