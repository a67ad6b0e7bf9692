// SymbolMap: a small open-addressing hash map from symbol ids to pointers,
// the member tables of classes and objects.
//
// A lookup is one multiplication, one shift and a short linear probe over a
// power-of-two array of {symbol, value} pairs: no division and no node to
// follow, as member dispatch looks symbols up once per part on every member
// operation. Symbol 0 marks an empty slot and symbol 0xFFFFFFFF a removed
// one; neither is ever a symbol id. The table stays at most half full.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tarvokit {

template <typename V>
class SymbolMap {
public:
    using value_type = std::pair<uint32_t, V>;

    // The value under `symbol`, or null.
    V find(uint32_t symbol) const noexcept {
        if (count_ == 0) return nullptr;
        for (size_t i = home(symbol);; i = (i + 1) & mask_) {
            value_type const& slot = slots_[i];
            if (slot.first == symbol) return slot.second;
            if (slot.first == empty) return nullptr;
        }
    }
    bool contains(uint32_t symbol) const noexcept { return find(symbol) != nullptr; }

    // Adds symbol -> value unless the symbol is there (the earlier value
    // stays); true when added.
    bool insert(uint32_t symbol, V value) {
        if (contains(symbol)) return false;
        if ((used_ + 1) * 2 > slots_.size()) grow();
        size_t i = home(symbol);
        while (slots_[i].first != empty && slots_[i].first != removed) i = (i + 1) & mask_;
        if (slots_[i].first == empty) ++used_;
        slots_[i] = {symbol, value};
        ++count_;
        return true;
    }

    // Removes the symbol; true when it was there.
    bool erase(uint32_t symbol) noexcept {
        if (count_ == 0) return false;
        for (size_t i = home(symbol);; i = (i + 1) & mask_) {
            if (slots_[i].first == symbol) {
                slots_[i] = {removed, nullptr};
                --count_;
                return true;
            }
            if (slots_[i].first == empty) return false;
        }
    }

    size_t size() const noexcept { return count_; }
    bool empty_map() const noexcept { return count_ == 0; }

    // Every pair, in no particular order.
    template <typename Fn>
    void for_each(Fn&& fn) const {
        for (value_type const& slot : slots_)
            if (slot.first != empty && slot.first != removed) fn(slot.first, slot.second);
    }

private:
    static constexpr uint32_t empty = 0;
    static constexpr uint32_t removed = 0xFFFFFFFFu;

    size_t home(uint32_t symbol) const noexcept {
        return static_cast<size_t>((symbol * 0x9E3779B1u) >> shift_) & mask_;
    }

    // Doubles the array (at least 8 slots) and drops the removed marks.
    void grow() {
        std::vector<value_type> old;
        old.swap(slots_);
        size_t capacity = 8;
        while (capacity < (count_ + 1) * 4) capacity *= 2;
        slots_.assign(capacity, value_type{empty, nullptr});
        mask_ = capacity - 1;
        shift_ = 32;
        for (size_t c = capacity; c > 1; c >>= 1) --shift_;
        count_ = used_ = 0;
        for (value_type const& slot : old)
            if (slot.first != empty && slot.first != removed) insert(slot.first, slot.second);
    }

    std::vector<value_type> slots_;
    size_t count_ = 0;  // symbols held
    size_t used_ = 0;   // slots held or marked removed
    size_t mask_ = 0;
    unsigned shift_ = 32;
};

}  // namespace tarvokit
