// The symbol table; see symtable.h.
#include "text/symtable.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <new>

#include "tarvokit/charset.h"
#include "tarvokit/trace.h"

namespace tarvokit {

predefined_symbol_st const predefined_symbols[] = {
#include "text/symtable_names.inc"
    {nullptr, 0},
};

Symtable::Symtable() : next_id(first_dynamic_symbol) {
    TARVOKIT_TRACE();
    // Set before the reserve calls, which size their buckets from the load factor.
    names.max_load_factor(1.0f);
    names_by_id.max_load_factor(1.0f);
    // Leaves out the closing null row.
    size_t const predefined = std::size(predefined_symbols) - 1;
    names.reserve(predefined);
    names_by_id.reserve(predefined);
    for (predefined_symbol_st const* row = predefined_symbols; row->name != nullptr; ++row) {
        String name = String::fromBytes(row->name, Charset::utf8);
        names.emplace(name, row->id);
        names_by_id.emplace(row->id, name);
    }
}

unsigned Symtable::symbolize(String name) {
    TARVOKIT_TRACE();
    std::lock_guard<std::mutex> hold(lock);
    if (auto it = names.find(name); it != names.end()) {
        // With its count gone, later retain and release calls on this id find no holder and do
        // nothing, so the name can't be dropped.
        if (is_counted(it->second)) holders.erase(it->second);  // kept from now on
        return it->second;
    }
    unsigned id = next_id++;
    names.emplace(name, id);
    names_by_id.emplace(id, name.upper());
    return id;
}

unsigned Symtable::acquire(String const& name) {
    TARVOKIT_TRACE();
    std::lock_guard<std::mutex> hold(lock);
    if (auto it = names.find(name); it != names.end()) {
        // A predefined, dynamic or kept name has no count to raise.
        if (auto counted = holders.find(it->second); counted != holders.end()) ++counted->second;
        return it->second;
    }
    unsigned id;
    if (!free_counted_ids.empty()) {
        // Only read here; the id leaves the list once both maps hold it, so a throw in between
        // loses no id.
        id = free_counted_ids.back();
    } else {
        if (next_counted_id == UINT32_MAX) throw std::bad_alloc();  // no id left
        id = next_counted_id;
        // Room to free every id issued, so that release never allocates.
        size_t issued = id - first_counted_symbol + 1;
        // Doubling keeps regrowth rare: the third id, with capacity 2, asks for max(3, 4) = 4.
        if (free_counted_ids.capacity() < issued)
            free_counted_ids.reserve(std::max(issued, 2 * free_counted_ids.capacity()));
    }
    holders.emplace(id, 1);
    // names is filled last, so the handler has only the other two maps to undo.
    try {
        names_by_id.emplace(id, name.upper());
        names.emplace(name, id);
    } catch (...) {
        names_by_id.erase(id);
        holders.erase(id);
        throw;
    }
    if (!free_counted_ids.empty()) free_counted_ids.pop_back();
    else ++next_counted_id;
    return id;
}

void Symtable::retain(unsigned id) {
    if (!is_counted(id)) return;
    std::lock_guard<std::mutex> hold(lock);
    if (auto counted = holders.find(id); counted != holders.end()) ++counted->second;
}

// A count of 2 drops to 1 and returns; a count of 1 drops to 0 and the name goes. The erase from
// names passes the stored upper-case text, so it relies on that map ignoring case.
void Symtable::release(unsigned id) noexcept {
    if (!is_counted(id)) return;
    std::lock_guard<std::mutex> hold(lock);
    auto counted = holders.find(id);
    if (counted == holders.end() || --counted->second > 0) return;
    holders.erase(counted);
    auto name = names_by_id.find(id);
    names.erase(name->second);
    names_by_id.erase(name);
    free_counted_ids.push_back(id);  // room was kept when the id was issued
}

size_t Symtable::size() const {
    std::lock_guard<std::mutex> hold(lock);
    return names.size();
}

unsigned Symtable::symbolize(char const* name) {
    // Takes no lock here, since the overload it calls locks the same non-recursive mutex.
    return symbolize(String::fromBytes(name, Charset::utf8));
}

String Symtable::resolve(unsigned id) const {
    TARVOKIT_TRACE();
    std::lock_guard<std::mutex> hold(lock);
    auto it = names_by_id.find(id);
    // A counted id whose last holder has released it ends here too, until the id is issued again.
    if (it == names_by_id.end()) throw_assert_failed();
    return it->second;
}

SymbolName::SymbolName() : id(0), owner(nullptr) {}

// The id comes from symbolize, so the name is kept for good and no release is owed. It is looked
// up before the member copy is converted to UTF-8.
SymbolName::SymbolName(String const& name, Symtable* owner)
    : name(name), id(owner->symbolize(name)), owner(owner) {
    this->name.convert(Charset::utf8, ConTerminate, CstranSubstitute);
}

}  // namespace tarvokit
