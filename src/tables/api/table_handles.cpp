// The handles of tables opened through the exported table functions.
//
// A handle names a slot of a process-wide table of slots and the generation
// the slot had when the handle was issued: the slot number plus one in the
// high 32 bits, the generation in the low ones. A slot's generation is odd
// while a cursor is in it and goes up by one each time a cursor enters or
// leaves, so a handle whose table was closed, or whose runtime was
// released, no longer matches its slot, and neither does a value never
// issued (null has no slot). Looking a handle up is two loads and a
// compare, without a lock: slots live in chunks that are never moved or
// freed, so a slot read while another thread opens or closes another table
// stays where it is. Opening and closing take a mutex, so hosts may open and
// close tables from several threads; using one handle while another thread
// closes it is the host's race, as with any object it frees.
#include "tables/api/table_handles.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "tarvokit/error_numbers.h"
#include "tarvokit/runtime_error.h"

namespace tarvokit {

namespace {

struct Slot {
    std::atomic<uint32_t> generation{0};  // odd: a cursor is held
    Table_Object* cursor = nullptr;       // what `held` holds, read without a lock
    std::optional<object_ptr<Table_Object>> held;
    VmState const* owner = nullptr;
};

constexpr size_t chunk_slots = 256;
constexpr size_t max_chunks = 16384;  // over four million tables open at once

std::atomic<Slot*> chunks[max_chunks];
std::mutex handles_lock;
std::vector<uint32_t>* free_slots;  // slot numbers, under handles_lock
uint32_t slots_made;                // under handles_lock

bool live(uint32_t generation) { return (generation & 1) != 0; }

Slot* slot_at(uint64_t number) {
    if (number >= uint64_t{max_chunks} * chunk_slots) return nullptr;
    Slot* chunk = chunks[number / chunk_slots].load(std::memory_order_acquire);
    return chunk != nullptr ? &chunk[number % chunk_slots] : nullptr;
}

// A free slot's number, a new chunk made when none is left; under the lock.
uint32_t free_slot() {
    if (free_slots == nullptr) free_slots = new std::vector<uint32_t>();
    if (!free_slots->empty()) {
        uint32_t number = free_slots->back();
        free_slots->pop_back();
        return number;
    }
    if (slots_made == max_chunks * chunk_slots) throw RuntimeError(error_not_enough_memory);
    uint32_t number = slots_made++;
    if (number % chunk_slots == 0)
        chunks[number / chunk_slots].store(new Slot[chunk_slots], std::memory_order_release);
    return number;
}

// Takes the cursor out of a live slot, whose handle then names nothing;
// under the lock.
object_ptr<Table_Object> empty_slot(uint32_t number, Slot& slot) {
    object_ptr<Table_Object> held = *slot.held;
    slot.held.reset();
    slot.cursor = nullptr;
    slot.owner = nullptr;
    slot.generation.fetch_add(1, std::memory_order_release);
    free_slots->push_back(number);
    return held;
}

// The live slot a handle names, else null.
Slot* slot_of(void* handle, uint32_t* number) {
    auto bits = reinterpret_cast<uintptr_t>(handle);
    uint64_t high = uint64_t{bits} >> 32;
    auto generation = static_cast<uint32_t>(bits);
    if (high == 0 || !live(generation)) return nullptr;
    Slot* slot = slot_at(high - 1);
    if (slot == nullptr || slot->generation.load(std::memory_order_acquire) != generation)
        return nullptr;
    *number = static_cast<uint32_t>(high - 1);
    return slot;
}

}  // namespace

void* table_handle_add(object_ptr<Table_Object> cursor, VmState const* owner) {
    std::lock_guard<std::mutex> hold(handles_lock);
    uint32_t number = free_slot();
    Slot& slot = *slot_at(number);
    slot.cursor = cursor.get();
    slot.held.emplace(cursor);
    slot.owner = owner;
    uint32_t generation = slot.generation.fetch_add(1, std::memory_order_release) + 1;
    uint64_t bits = (uint64_t{number} + 1) << 32 | generation;
    return reinterpret_cast<void*>(static_cast<uintptr_t>(bits));
}

Table_Object* table_handle_cursor(void* handle) {
    uint32_t number;
    Slot* slot = slot_of(handle, &number);
    if (slot == nullptr) throw RuntimeError(error_invalid_argument);
    return slot->cursor;
}

object_ptr<Table_Object> table_handle_take(void* handle) {
    std::lock_guard<std::mutex> hold(handles_lock);
    uint32_t number;
    Slot* slot = slot_of(handle, &number);
    if (slot == nullptr) throw RuntimeError(error_invalid_argument);
    return empty_slot(number, *slot);
}

std::vector<object_ptr<Table_Object>> table_handles_take_all(VmState const* owner) {
    std::lock_guard<std::mutex> hold(handles_lock);
    std::vector<object_ptr<Table_Object>> taken;
    for (uint32_t number = 0; number < slots_made; ++number) {
        Slot& slot = *slot_at(number);
        if (live(slot.generation.load(std::memory_order_relaxed)) && slot.owner == owner)
            taken.push_back(empty_slot(number, slot));
    }
    return taken;
}

}  // namespace tarvokit
