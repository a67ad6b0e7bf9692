// The collation table and the registry that builds each collation on first
// request and keeps it until the library is unloaded.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "tarvokit/charset.h"
#include "tarvokit/collation.h"
#include "tarvokit/trace.h"
#include "text/collation_classes.h"
#include "text/collation_registry.h"
#include "text/collation_weights.h"
#include "text/mapped_collation.h"
#include "text/utf8_language_collation.h"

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

// The Windows code pages whose language rows UTF-8 text borrows, in the
// order a group is looked for: windows-1252 first, the page of the `C`
// locale and of the Western European languages; each other page holds
// languages of its own (Central European, Cyrillic, Greek, Turkish).
constexpr int32_t windows_pages[] = {1252, 1250, 1251, 1253, 1254, 1255, 1256, 874};
constexpr int32_t utf8_machine_colid = 2;
constexpr int max_group = 16;
// Cache keys of the widened language collations of private indexes, which
// are no rows of the table: the row's COLID plus this.
constexpr int private_colid_offset = 1000000;

collation_st const* windows_language_row(int group) {
    if (group <= 1) return nullptr;
    for (int32_t page : windows_pages)
        for (collation_st const& row : collation_rows)
            if (row.codepage == page && row.group == group) return &row;
    return nullptr;
}

// The UTF-8 row of a group: colid group * 1000 + the UTF-8 machine row's,
// named after the borrowed row ("windows_1252_general_ci" gives
// "utf8_general_ci").
collation_st const* utf8_language_row(int group, collation_st const* page_row) {
    static collation_st rows[max_group + 1];
    static char names[max_group + 1][32];
    collation_st& row = rows[group];
    if (row.name == nullptr) {
        char const* language = std::strchr(std::strchr(page_row->name, '_') + 1, '_') + 1;
        std::snprintf(names[group], sizeof names[group], "utf8_%s", language);
        row = {group * 1000 + utf8_machine_colid, names[group], 65001, group, nullptr};
    }
    return &row;
}

}  // namespace

std::span<collation_st const> collation_table() { return collation_rows; }

Collation* GetUtf8LanguageCollation(int group) {
    TARVOKIT_TRACE();
    std::lock_guard<std::mutex> hold(registry_lock);
    if (group <= 1 || group > max_group) return nullptr;
    int colid = group * 1000 + utf8_machine_colid;
    if (auto it = cache().find(colid); it != cache().end()) return it->second;
    collation_st const* page_row = windows_language_row(group);
    if (page_row == nullptr) return nullptr;
    std::unique_ptr<Collation> made(page_row->factory(page_row));
    if (dynamic_cast<Mapped_Collation*>(made.get()) == nullptr) return nullptr;
    std::unique_ptr<Mapped_Collation> page(static_cast<Mapped_Collation*>(made.release()));
    Collation* coll =
        new Utf8_Language_Collation(utf8_language_row(group, page_row), std::move(page));
    cache().emplace(colid, coll);
    return coll;
}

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

Collation* GetPrivateCollationFromGroup(int codepage, int group) {
    TARVOKIT_TRACE();
    Collation* shared = GetCollationFromGroup(codepage, group);
    auto const* mapped = dynamic_cast<Mapped_Collation const*>(shared);
    if (mapped == nullptr) return shared;
    std::lock_guard<std::mutex> hold(registry_lock);
    int colid = private_colid_offset + shared->get_row()->colid;
    if (auto it = cache().find(colid); it != cache().end()) return it->second;
    // Never fewer than the format's two bytes a character.
    Collation* coll = new Mapped_Collation(*mapped, std::max<size_t>(mapped->widest_char(), 2));
    cache().emplace(colid, coll);
    return coll;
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
