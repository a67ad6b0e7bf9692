// The collation table and the registry that builds each collation on first
// request and keeps it until the library is unloaded.
#include <mutex>
#include <unordered_map>

#include "tarvokit/charset.h"
#include "tarvokit/collation.h"
#include "tarvokit/trace.h"
#include "text/collation_classes.h"
#include "text/collation_registry.h"
#include "text/collation_weights.h"
#include "text/mapped_collation.h"

namespace tarvokit {
namespace {

Charset const* charset_of(collation_st const* row) {
    return get_charset_by_codepage(row->codepage, false);
}

template <typename Class>
Collation* generic_collation_factory(collation_st const* row) {
    return new Class(row, charset_of(row), ' ', 1);
}

template <size_t TableBytes, collation_entry_st const* Table>
Collation* mapped_collation_factory(collation_st const* row) {
    return new Mapped_Collation(row, charset_of(row), Table, TableBytes / sizeof(collation_entry_st));
}

collation_st const collation_rows[] = {
#define COLLATION_ROW(colid, name, codepage, group, cls) \
    {colid, #name, codepage, group, &generic_collation_factory<cls>},
#define MAPPED_ROW(colid, name, codepage, group, entries)                                       \
    {colid, #name, codepage, group,                                                             \
     &mapped_collation_factory<sizeof(weights_##name), weights_##name>},
#include "text/collation_table.inc"
#undef COLLATION_ROW
#undef MAPPED_ROW
};

constinit std::mutex registry_lock;

// Built on first use: the library's load step asks for collations before
// ordinary static initialisers have run, and frees them after static
// destructors have run; the map itself is never destroyed.
std::unordered_map<int, Collation*>& cache() {
    static auto* map = new std::unordered_map<int, Collation*>();
    return *map;
}

}  // namespace

std::span<collation_st const> collation_table() { return collation_rows; }

Collation* GetCollationByCOLID(int colid) {
    TARVOKIT_TRACE();
    std::lock_guard<std::mutex> hold(registry_lock);
    if (auto it = cache().find(colid); it != cache().end()) return it->second;
    for (collation_st const& row : collation_rows) {
        if (row.colid != colid) continue;
        Collation* coll = row.factory(&row);
        cache().emplace(colid, coll);
        return coll;
    }
    return nullptr;
}

Collation* GetCollationFromGroup(int codepage, int group) {
    TARVOKIT_TRACE();
    for (collation_st const& row : collation_rows)
        if (row.codepage == codepage && row.group == group) return GetCollationByCOLID(row.colid);
    return nullptr;
}

void __init_collations() {
    if (Collation::unicode_machine_ci != nullptr) return;
    Collation::unicode_machine = GetCollationByCOLID(1);
    Collation::unicode_machine_ci = GetCollationByCOLID(1002);
}

void __free_collations() {
    std::lock_guard<std::mutex> hold(registry_lock);
    for (auto& [colid, coll] : cache()) delete coll;
    cache().clear();
    Collation::unicode_machine = nullptr;
    Collation::unicode_machine_ci = nullptr;
}

}  // namespace tarvokit
