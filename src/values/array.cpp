// Arrays: shared element storage, subscripts, copy on write, and the
// functions through which the Variant's per-tag work reaches an array value.
#include "tarvokit/array.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include "base/value_limits.h"
#include "platform/allocator.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "values/release_all.h"
#include "values/release_nesting.h"
#include "tarvokit/variant.h"
#include "values/array_link.h"

namespace tarvokit {
namespace {

// New storage of count .F. elements (refs 1).
ArrayStorage* new_storage(uint64_t count) {
    if (count > max_value_bytes / sizeof(Variant)) throw RuntimeError(error_not_enough_memory);
    size_t bytes = static_cast<size_t>(count) * sizeof(Variant);
    Variant* items = nullptr;
    if (bytes > 0) {
        items = static_cast<Variant*>(mem_alloc(bytes));
        std::memset(static_cast<void*>(items), 0, bytes);
    }
    void* record;
    try {
        record = mem_alloc(sizeof(ArrayStorage));
    } catch (...) {
        mem_free(items);
        throw;
    }
    return new (record) ArrayStorage{items, count, 1, count};
}

// Grows the allocation of a storage to at least `wanted` elements, by half
// again at least, so that growing one at a time copies each element a
// bounded number of times; the new room is zero bytes (.F.).
void reserve(ArrayStorage* s, uint64_t wanted) {
    constexpr uint64_t most = max_value_bytes / sizeof(Variant);
    if (wanted > most) throw RuntimeError(error_not_enough_memory);
    uint64_t room = std::max<uint64_t>({wanted, s->capacity + s->capacity / 2, 4});
    room = std::min(room, most);
    auto* items = static_cast<Variant*>(mem_realloc(s->items, room * sizeof(Variant)));
    std::memset(static_cast<void*>(items + s->capacity), 0,
                (room - s->capacity) * sizeof(Variant));
    s->items = items;
    s->capacity = room;
}

// Gives back the room of a storage that shrank to a quarter of it or less.
void trim(ArrayStorage* s) {
    if (s->capacity <= 16 || s->count > s->capacity / 4) return;
    uint64_t room = std::max<uint64_t>(s->count, 4);
    s->items = static_cast<Variant*>(mem_realloc(s->items, room * sizeof(Variant)));
    s->capacity = room;
}

uint64_t checked_product(size_t rows, size_t cols) {
    uint64_t count;
    if (__builtin_mul_overflow(uint64_t{rows}, uint64_t{cols}, &count))
        throw RuntimeError(error_array_dimensions_invalid);
    return count;
}

}  // namespace

namespace {

// Releases every element of a storage no Array points at any more, even
// when one of them fails (an object whose DESTROY raises), then frees it;
// the first failure travels on afterwards.
void free_storage(void* what, VmStack* stack) {
    TARVOKIT_TRACE();
    auto* s = static_cast<ArrayStorage*>(what);
    std::exception_ptr failure;
    for (uint64_t i = 0; i < s->count; ++i)
        if (s->items[i].type > 9) keep_first_failure(failure, [&] { s->items[i].release(stack); });
    mem_free(s->items);
    mem_free(s);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

// An array nested in the elements runs its own release inside this one:
// the release goes through run_destruction, which bounds that nesting.
void ArrayStorage::release(VmStack* stack) {
    if (--refs > 0) return;
    run_destruction({free_storage, this, stack});
}

Array::Array(size_t rows, size_t cols)
    : storage(nullptr), count(checked_product(rows, cols)), columns(cols) {
    storage = new_storage(count);
}

Array::Array(size_t n) : storage(new_storage(n)), count(n), columns(0) {}

Array::Array(Array const& other) noexcept
    : storage(other.storage), count(other.count), columns(other.columns) {
    if (storage) storage->add_ref();
}

void Array::release(VmStack* stack) {
    ArrayStorage* s = storage;
    storage = nullptr;
    if (s) s->release(stack);
}

Variant const* Array::read(size_t n) const {
    if (n < 1 || n > count) throw RuntimeError(error_subscript_out_of_range);
    return &storage->items[n - 1];
}

namespace {

// The element number of (row, col) as read and write see it; a product
// that does not fit is outside the array.
size_t element_of(Array const& a, size_t row, size_t col) {
    if (row == 0) throw RuntimeError(error_invalid_argument);
    if (col == 0) return row;
    size_t n;
    bool overflow = a.columns ? __builtin_mul_overflow(a.columns, row - 1, &n) ||
                                    __builtin_add_overflow(n, col, &n)
                              : __builtin_add_overflow(row, col - 1, &n);
    if (overflow) throw RuntimeError(error_subscript_out_of_range);
    return n;
}

}  // namespace

Variant const* Array::read(size_t row, size_t col) const {
    return read(element_of(*this, row, col));
}

void Array::shm_cow_on_demand(VmStack* stack) {
    if (storage->refs == 1) return;
    TARVOKIT_TRACE();
    ArrayStorage* fresh = new_storage(count);
    for (uint64_t i = 0; i < count; ++i) storage->items[i].copy(&fresh->items[i]);
    ArrayStorage* old = storage;
    storage = fresh;
    old->release(stack);
}

bool Array::redimension_in_place(VmStack* stack, size_t rows, size_t cols) {
    if (storage == nullptr) return false;
    if (std::max<uint64_t>(columns, 1) != std::max<uint64_t>(cols, 1)) return false;
    uint64_t wanted = cols ? checked_product(rows, cols) : rows;
    ArrayStorage* s = storage;
    // A shared storage only grows at its end: each other holder reads only
    // its own count of elements, so it never sees the new ones.
    if (s->refs != 1 && (count != s->count || wanted < count)) return false;
    if (wanted > s->capacity) reserve(s, wanted);
    if (wanted >= s->count) {  // growing: the new elements are .F. already
        s->count = wanted;
        count = wanted;
        columns = cols;
        return true;
    }
    // Elements past the new end leave before any is released, so that a
    // DESTROY they run sees the array at its new size; their slots are
    // left zero bytes.
    std::vector<Variant> leaving(s->count > wanted ? s->count - wanted : 0);
    for (uint64_t i = wanted; i < s->count; ++i) {
        swap(leaving[i - wanted], s->items[i]);
        std::memset(static_cast<void*>(&s->items[i]), 0, sizeof(Variant));
    }
    s->count = wanted;
    count = wanted;
    columns = cols;
    trim(s);
    release_all(stack, leaving.data(), leaving.size());
    return true;
}

Variant* Array::write(VmStack* stack, size_t n) {
    shm_cow_on_demand(stack);
    if (n < 1 || n > count) throw RuntimeError(error_subscript_out_of_range);
    Variant* element = &storage->items[n - 1];
    element->release(stack);
    return element;
}

void Array::store(VmStack* stack, size_t n, Variant const& value) {
    Variant fresh(value);
    Variant* element = write(stack, n);
    new (element) Variant(static_cast<Variant&&>(fresh));
}

Variant* Array::write(VmStack* stack, size_t row, size_t col) {
    return write(stack, element_of(*this, row, col));
}

size_t Array::asubscript_row(size_t n) const {
    if (n < 1 || n > count) throw RuntimeError(error_subscript_out_of_range);
    return columns ? (n - 1) / columns + 1 : n;
}

size_t Array::asubscript_column(size_t n) const {
    if (n < 1 || n > count) throw RuntimeError(error_subscript_out_of_range);
    if (!columns) throw RuntimeError(error_array_dimensions_invalid);
    return (n - 1) % columns + 1;
}

size_t Array::element_number(size_t row, size_t col) const {
    if (!columns) throw RuntimeError(error_array_dimensions_invalid);
    size_t n;
    if (row < 1 || col < 1 || col > columns || __builtin_mul_overflow(columns, row - 1, &n) ||
        __builtin_add_overflow(n, col, &n) || n > count)
        throw RuntimeError(error_subscript_out_of_range);
    return n;
}

size_t Array::element_number(size_t row) const {
    if (row < 1 || row > rows()) throw RuntimeError(error_subscript_out_of_range);
    return row;
}

// ---- what the Variant asks of the array module (values/array_link.h) ----

void array_copy_construct(void* place, Array const& a) { new (place) Array(a); }

void array_acquire(Array& a) { a.storage->add_ref(); }

void array_release(Array& a, VmStack* stack) { a.release(stack); }

size_t array_count(Array const& a) { return a.count; }

Variant const* array_element(Array const& a, size_t n) { return a.read(n); }

Variant* array_write(Array& a, VmStack* stack, size_t n) { return a.write(stack, n); }

}  // namespace tarvokit
