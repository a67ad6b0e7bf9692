// VisibleMap: the stack's map of every name reachable by name (privates,
// parameters, publics) to its variable, with a generation that tells its
// states apart.
//
// Every operation that can change a binding (emplace, erase, clear, and a
// find that hands out a writable entry) gives the map a new generation, so
// a reader that remembered a binding together with the generation may
// reuse it for as long as the generation is unchanged: the interpreter
// keeps such a memory for the names it reads in loops (VisibleCache), and
// its operations keep one per frame slot they name (program/binding_site.h).
// Readers that only look use the const find, which changes nothing.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "vm/memvar.h"

namespace tarvokit {

// A generation no map has had: every stack's maps take theirs from one
// counter, so a generation names one state of one map
// (program/binding_site.h relies on it). Never 0.
uint64_t new_visible_generation() noexcept;

class VisibleMap {
public:
    using map_type = std::unordered_map<uint32_t, Memvar*>;
    using iterator = map_type::iterator;
    using const_iterator = map_type::const_iterator;

    // The map's generation, new at every change and never seen on another
    // map; never 0, so a zeroed memory never matches.
    uint64_t generation() const noexcept { return generation_; }

    const_iterator find(uint32_t symbol) const { return map_.find(symbol); }
    // A writable entry: the caller may replace its binding.
    iterator find(uint32_t symbol) {
        renew();
        return map_.find(symbol);
    }
    const_iterator begin() const noexcept { return map_.begin(); }
    const_iterator end() const noexcept { return map_.end(); }
    iterator end() noexcept { return map_.end(); }
    size_t size() const noexcept { return map_.size(); }
    bool empty() const noexcept { return map_.empty(); }

    void emplace(uint32_t symbol, Memvar* binding) {
        renew();
        map_.emplace(symbol, binding);
    }
    size_t erase(uint32_t symbol) {
        renew();
        return map_.erase(symbol);
    }
    void erase(iterator it) {
        renew();
        map_.erase(it);
    }
    void clear() noexcept {
        renew();
        map_.clear();
    }

private:
    void renew() noexcept { generation_ = new_visible_generation(); }

    map_type map_;
    uint64_t generation_ = new_visible_generation();
};

// The interpreter's memory of visible bindings: a few entries chosen by the
// symbol's low bits, each valid while the map's count equals its own.
struct VisibleCacheEntry {
    uint64_t generation = 0;
    uint32_t symbol = 0;
    Memvar* binding = nullptr;  // null: the name had no visible binding
};

struct VisibleCache {
    static constexpr uint32_t size = 8;
    VisibleCacheEntry entries[size];

    // The visible binding of the symbol (null when none), through the memory.
    Memvar* lookup(VisibleMap const& map, uint32_t symbol) {
        VisibleCacheEntry& e = entries[symbol & (size - 1)];
        if (e.generation == map.generation() && e.symbol == symbol) return e.binding;
        return refill(e, map, symbol);
    }

private:
    // Out of line: the hit above is what the interpreter's loop inlines.
    [[gnu::noinline]] static Memvar* refill(VisibleCacheEntry& e, VisibleMap const& map,
                                            uint32_t symbol) {
        auto it = map.find(symbol);
        e.generation = map.generation();
        e.symbol = symbol;
        e.binding = it == map.end() ? nullptr : it->second;
        return e.binding;
    }
};

}  // namespace tarvokit
