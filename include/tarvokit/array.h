// Array: the language's one- and two-dimensional arrays of values.
//
// An Array lives in the payload of an array value (tag 12) and shares its
// element storage with every copy of that value: copying costs one counter
// increment, and the storage is copied only when a sharer writes an element
// (copy on write). Elements are stored row by row with 1-based subscripts;
// element (r, c) of a two-dimensional array is c + columns x (r - 1).
// Storage counts are plain integers: an array belongs to one thread.
//
// A storage keeps spare room past its elements, so that an array grown one
// element (or one row) at a time by DIMENSION grows in place at amortised
// constant cost, as a list does.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tarvokit/export.h"

namespace tarvokit {

class Variant;
class VmStack;

// The shared elements; allocated zero-filled, so every new element is .F.
struct TARVOKIT_API ArrayStorage {
    Variant* items;
    uint64_t count;
    int64_t refs;       // the Array values pointing here (each reads its own count)
    uint64_t capacity;  // elements allocated; those past count are all zero bytes

    // refs - 1; the last reference releases every element with the stack and
    // frees the storage.
    void release(VmStack* stack);
    void add_ref() noexcept { ++refs; }
};

class TARVOKIT_API Array {
public:
    // rows x cols elements (cols 0: a one-dimensional array of rows); all .F.
    // A size whose bytes cannot be counted raises 230.
    Array(size_t rows, size_t cols);
    explicit Array(size_t count);
    Array(Array const& other) noexcept;  // shares the storage (refs + 1)
    Array& operator=(Array const&) = delete;
    ~Array() {}  // the storage is given back only by release()

    // Drops this Array's reference to the storage; the pointer becomes null.
    void release(VmStack* stack);

    // Element n (1-based), or 1234 outside 1..count. No copy is made.
    Variant const* read(size_t n) const;
    // Row 0 raises 11; col 0 reads element row; a one-dimensional array reads
    // element row + col - 1.
    Variant const* read(size_t row, size_t col) const;

    // The storage is made private when shared; the element is released to
    // .F. and returned for the caller to fill.
    Variant* write(VmStack* stack, size_t n);
    Variant* write(VmStack* stack, size_t row, size_t col);
    // Element n := a copy of value. The copy is taken before the element is
    // released, so value may be that element itself or live inside it.
    void store(VmStack* stack, size_t n, Variant const& value);

    // Copies a shared storage so that this Array holds the only reference.
    void shm_cow_on_demand(VmStack* stack);

    // DIMENSION keeping the width of the rows (a one-dimensional array counts
    // as one column): the storage grows or shrinks in place, every element
    // keeping its number, new ones .F. A shared storage only grows, and only
    // from its end (the other holders keep their own counts and never see
    // the new elements). False, nothing changed, otherwise; the caller then
    // builds a new array.
    bool redimension_in_place(VmStack* stack, size_t rows, size_t cols);

    // ASUBSCRIPT(): the row or column of element n (1234 outside 1..count;
    // the column of a one-dimensional array is 230).
    size_t asubscript_row(size_t n) const;
    size_t asubscript_column(size_t n) const;

    // AELEMENT(): the element number of (row, col) (230 for a one-dimensional
    // array, 1234 outside it), or of a row number (1234 outside the rows).
    size_t element_number(size_t row, size_t col) const;
    size_t element_number(size_t row) const;

    size_t rows() const noexcept { return columns ? count / columns : count; }

    ArrayStorage* storage;
    uint64_t count;    // elements
    uint64_t columns;  // 0 for a one-dimensional array
};

}  // namespace tarvokit
