// Variant: the one value type of the language.
//
// A Variant is a type tag and a 32-byte payload, 40 bytes in all; plug-in
// libraries compile the inline members below and read payloads directly, so
// the layout is fixed. Tags 0-9 own nothing; tags 10-13 (character, object,
// array, reference) own a counted reference that the per-tag release table
// gives back. Ownership rule: copies are bitwise and then acquired by tag;
// no copy constructor or setter releases what the destination held, so every
// store into a place that may hold a value either releases it first (release
// leaves .F.) or goes through assign / assign_move, which count correctly
// also when the source lives inside the destination. There is no assignment
// operator.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "tarvokit/export.h"
#include "tarvokit/string.h"
#include "tarvokit/value_types.h"

namespace tarvokit {

class VmStack;
class Array;  // the array value's payload (array.h)
class Object;
class ObjectCore;  // what values see of an object (values/object_link.h)
class Variant;

enum VariantType : uint8_t {
    type_false = 0,     // L .F.
    type_null = 1,      // X .NULL.
    type_true = 2,      // L .T.
    type_integer = 3,   // I
    type_numeric = 4,   // N
    type_money = 5,     // Y currency
    type_date = 6,      // D
    type_datetime = 7,  // T
    type_string = 10,   // C
    type_object = 11,   // O
    type_array = 12,    // A
    type_pointer = 13,  // P reference to another Variant
};

// The control block shared by every reference to one object. handles counts
// live references (the last one frees the block); strong counts those that
// keep the object alive (0: the object no longer exists, and stays so).
// program_refs counts the strong references that programs added by hand
// (INCREMENTREF), the only ones a program may drop by hand. The three counts
// are atomic only once the process has threads (ref_count.h); destroying
// hands a destruction over between threads and is atomic always.
struct object_ctl_st {
    Counter<int64_t> handles;
    Counter<int64_t> strong;
    std::atomic<bool> destroying;
    bool destroy_failed;
    Counter<int32_t> program_refs{0};
};
static_assert(sizeof(object_ctl_st) == 24);

// Payload of an object value: the same pair as an object_ptr handle. The
// core is the first base of the object's first part (the same address).
struct object_ptr_st {
    object_ctl_st* control;
    ObjectCore* object;
};

// Payload of a reference: the target, and the object whose property it is
// (kept alive by the reference), or nulls.
struct pointer_type_st {
    Variant* target;
    object_ctl_st* owner_control;
    ObjectCore* owner;
};

using string_type_st = String;
using array_type_st = Array;

class TARVOKIT_API Variant {
public:
    // Plain function pointers to static members: half the size of member
    // pointers, and GCC's bounds sanitizer mis-indexes arrays of those.
    using release_fn = void (*)(Variant* self, VmStack* stack);
    using acquire_fn = void (*)(Variant* self);
    using val_fn = void (*)(Variant const* self, Variant* dst);

    // Indexed by tag; null where a tag has no work (callers test the tag).
    static release_fn const release_functions[16];
    static acquire_fn const acquire_functions[16];
    static val_fn const val_functions[16];

    // ---- construction, destruction, copying ----
    Variant() noexcept : type(type_false) {}
    ~Variant() {
        if (type > 9) release_owned(nullptr);
    }
    // Copy construction: bitwise, then acquired by tag; a reference yields
    // its target's value.
    Variant(Variant const& v) { copy_from(v); }
    // Move construction: takes v's value and its count (a reference stays a
    // reference); v is left .F.
    Variant(Variant&& v) noexcept { take_bits(v); }

    // No assignment operators: a plain `a = b` cannot say what becomes of
    // a's old value nor which stack releases it, and a bitwise swap through
    // them would count twice. Engine code uses the helpers below instead.
    Variant& operator=(Variant const&) = delete;

    // assign: this := copy of v. The copy is acquired before the old value
    // is released, so v may be this value itself, live inside it (an element
    // of the array held here) or be a reference to it.
    void assign(Variant const& v, VmStack* stack) {
        Variant fresh(v);
        replace_with(fresh, stack);
    }
    // assign_move: this := v's value with its count, v left .F.; the old
    // value is released afterwards. v may be this value.
    void assign_move(Variant& v, VmStack* stack) {
        if (&v == this) return;
        Variant fresh(static_cast<Variant&&>(v));
        replace_with(fresh, stack);
    }
    // Exchanges two values; no count changes.
    friend void swap(Variant& a, Variant& b) noexcept {
        alignas(Variant) unsigned char tmp[sizeof(Variant)];
        std::memcpy(tmp, static_cast<void*>(&a), sizeof(Variant));
        std::memcpy(static_cast<void*>(&a), static_cast<void const*>(&b), sizeof(Variant));
        std::memcpy(static_cast<void*>(&b), tmp, sizeof(Variant));
    }

    // Copies into a cleared destination (nothing there is released).
    void set_variant(Variant const* v) { copy_from(*v); }
    void copy(Variant* dst) const { dst->copy_from(*this); }

    // Gives back what the value owns; release leaves .F., release_internal
    // leaves the tag for a caller that overwrites the value at once.
    void release(VmStack* stack) {
        if (type > 9) release_owned(stack);
        type = type_false;
    }
    void release_internal(VmStack* stack) {
        if (type > 9) release_owned(stack);
    }

    // Assignment: writes this value into dst, or into dst's target when dst
    // is a reference (releasing what was there first).
    void copy_follow_pointer(VmStack* stack, Variant* dst) const;
    // STORE: fills every element of an array (or of a referenced array), or
    // replaces this value.
    void store_recursive(VmStack* stack, Variant* value);
    // Makes dst a reference to this value; `owner` is the object whose
    // property this value is (kept alive by the reference), or null.
    void ref(VmStack* stack, Variant* dst, ObjectCore* owner);

    // ---- setters: the Variant must be cleared; none releases ----
    void set_null() noexcept { type = type_null; }
    void set_true() noexcept { type = type_true; }
    void set_false() noexcept {}
    void set_bool(bool b) noexcept { type = static_cast<uint8_t>(b ? type_true : type_false); }
    void set_integer(short v) noexcept { set(integer_type_st{v}); }
    void set_integer(int v) noexcept { set(integer_type_st{v}); }
    void set_integer(unsigned int v) noexcept { set(integer_type_st{static_cast<int64_t>(v)}); }
    void set_integer(int64_t const& v) noexcept { set(integer_type_st{v}); }
    void set_integer(uint64_t const& v) noexcept { set(integer_type_st{static_cast<int64_t>(v)}); }
    void set(integer_type_st const& v) noexcept {
        type = type_integer;
        i = v;
    }
    void set_float(double x, uint64_t decimals) noexcept { set(numeric_type_st{x, decimals}); }
    void set(numeric_type_st const& v) noexcept {
        type = type_numeric;
        n = v;
    }
    void set(money_type_st const& v) noexcept {
        type = type_money;
        y = v;
    }
    void set(date_st const& v) noexcept {
        type = type_date;
        d = v;
    }
    void set(datetime_st const& v) noexcept {
        type = type_datetime;
        t = v;
    }
    void set(String const& s) noexcept {
        new (raw) String(s);
        type = type_string;
    }
    // Takes the text over: no count changes hands.
    void set(String&& s) noexcept {
        new (raw) String(static_cast<String&&>(s));
        type = type_string;
    }
    void set_string(String const& s) noexcept { set(s); }
    void set(Array const& a);
    void set_array(Array const* a) { set(*a); }
    void set(object_ptr_st const& o);
    void set(ObjectCore* object);             // an object that has a control block
    void set_new_object(ObjectCore* object);  // a new object: creates its block {1, 1}

    // DIMENSION: makes this value (or the target of a reference) a rows x
    // cols array (cols 0: one-dimensional), keeping the old elements that
    // still have a position; returns the array now held.
    Array* dimension(VmStack* stack, size_t rows, size_t cols);

    // ---- text ----
    // The fixed, locale-independent text; `trim` drops an all-zero fraction
    // of a numeric.
    String to_string() const;
    String to_string(bool trim) const;
    // The text under the SET values of the stack's current data session.
    String to_string_regional(VmStack* stack, bool trim) const;
    // VARTYPE(): the type letter.
    String vartype() const;

    // ---- predicates ----
    bool is_null() const {
        return type == type_null || (type == type_pointer && pointer_target()->type == type_null);
    }
    bool is_string() const {
        return type == type_string || (type == type_pointer && pointer_target()->type == type_string);
    }
    bool is_number() const noexcept {
        return type == type_integer || type == type_numeric || type == type_money;
    }
    bool is_empty() const;  // EMPTY(); 11 for a reference

    // ---- payload access (no tag check) ----
    String& string() noexcept { return *std::launder(reinterpret_cast<String*>(raw)); }
    String const& string() const noexcept {
        return *std::launder(reinterpret_cast<String const*>(raw));
    }
    Array& array() noexcept { return *reinterpret_cast<Array*>(raw); }
    Array const& array() const noexcept { return *reinterpret_cast<Array const*>(raw); }

    // The target of a reference (tag 13, not checked); 1924 when the object
    // whose property it is no longer exists.
    Variant* pointer_target() const {
        if (p.owner_control != nullptr &&
            p.owner_control->strong.load() == 0)
            throw_dead_object();
        return p.target;
    }
    // 1924 "Not an object."
    [[noreturn]] static void throw_dead_object();

    // ---- conversions; no reference is followed ----
    // The first part of the object; 1924 unless an object value of an object
    // that still exists. The one checked way from a value to an object: the
    // value layer checks (live_object), the object model's header
    // (vm/objects/object.h) defines the two inline forms giving an Object.
    ObjectCore* live_object() const;
    inline void val_object(Object** out) const;
    inline operator Object*() const;
    operator integer_type_st() const;     // I, N, Y; else 107
    operator int64_t() const;
    operator uint64_t() const;
    operator int() const;                 // low 32 bits, no range check
    operator unsigned int() const;
    operator double() const;
    operator numeric_type_st() const;
    operator money_type_st() const;       // 1988 outside the currency range
    operator date_st() const;
    operator datetime_st() const;
    operator String() const;
    operator bool() const;                // .F. and .T. only
    // Explicit: a non-const implicit Array* would win over operator bool
    // in tests of a non-const value.
    explicit operator Array*();           // 232 unless A
    explicit operator Array const*() const;

    // Casts: the non-const ones follow one level of reference and raise 11;
    // the numeric ones are the operators above (107).
    void cast(Array** out);
    void cast(String** out);
    void cast(String* out);
    void cast(date_st* out);
    void cast(datetime_st* out);
    void cast(integer_type_st* out) const;
    void cast(money_type_st* out) const;
    void cast(numeric_type_st* out) const;

    // ROUND(): n decimals (read as a signed 32-bit count).
    void round(uint64_t n);

    // this := this - right (the interpreter has handled .NULL. already).
    void sub(Variant const* right);

    // this := this * right, this / right, this ^ right: integers, numerics
    // and currency only (11 otherwise); currency is exact (1988 outside its
    // range); ^ giving NaN is 78.
    void mul(Variant const* right);
    void div(Variant const* right);
    void pow(Variant const* right);
    // out := -this (out is cleared); 11 for a non-number.
    void val_negative(VmStack* stack, Variant* out) const;
    // SQRT() in place (a reference is followed; 61 below zero, 11 for a
    // non-number); FLOOR() and CEILING() in place (107 for a non-number).
    void sqrt();
    void floor();
    void ceil();

    uint8_t type;
    union {
        integer_type_st i;
        numeric_type_st n;
        money_type_st y;
        date_st d;
        datetime_st t;
        object_ptr_st o;
        pointer_type_st p;
        alignas(8) unsigned char raw[32];  // String (C) and Array (A) live here
    };

private:
    // Strings, the most frequent counted values, are counted inline; the
    // other tags go through their tables.
    void copy_from(Variant const& v) {
        std::memcpy(static_cast<void*>(this), static_cast<void const*>(&v), sizeof(Variant));
        if (type > 9) {
            if (type == type_string)
                String::acquire_buffer(const_cast<StringBuffer*>(string().buffer()));
            else
                acquire_functions[type](this);
        }
    }
    void release_owned(VmStack* stack) {
        if (type == type_string)
            string().~String();
        else
            release_functions[type](this, stack);
    }
    // Bitwise takeover of v's value and count; v is left .F.
    void take_bits(Variant& v) noexcept {
        std::memcpy(static_cast<void*>(this), static_cast<void const*>(&v), sizeof(Variant));
        v.type = type_false;
    }
    // Installs `fresh` (left .F.) and then releases the value held before.
    // The old value's tag is cleared before its release runs, so a release
    // that throws (an object's DESTROY) is never run twice.
    void replace_with(Variant& fresh, VmStack* stack) {
        Variant old(static_cast<Variant&&>(*this));
        take_bits(fresh);
        uint8_t t = old.type;
        old.type = type_false;
        if (t == type_string)
            old.string().~String();
        else if (t > 9)
            release_functions[t](&old, stack);
    }

    static void release_C(Variant* self, VmStack* stack);
    static void release_O(Variant* self, VmStack* stack);
    static void release_A(Variant* self, VmStack* stack);
    static void release_P(Variant* self, VmStack* stack);
    static void acquire_C(Variant* self);
    static void acquire_O(Variant* self);
    static void acquire_A(Variant* self);
    static void acquire_P(Variant* self);
    static void val_L_false(Variant const* self, Variant* dst);
    static void val_X(Variant const* self, Variant* dst);
    static void val_L_true(Variant const* self, Variant* dst);
    static void val_I(Variant const* self, Variant* dst);
    static void val_N(Variant const* self, Variant* dst);
    static void val_Y(Variant const* self, Variant* dst);
    static void val_D(Variant const* self, Variant* dst);
    static void val_T(Variant const* self, Variant* dst);
    static void val_C(Variant const* self, Variant* dst);
    static void val_O(Variant const* self, Variant* dst);
    static void val_A(Variant const* self, Variant* dst);
    static void val_P(Variant const* self, Variant* dst);
};

static_assert(sizeof(Variant) == 40, "the Variant layout is part of the plug-in interface");

// Three-way comparison of two values (<0, 0, >0); sets *is_null (never
// clears it) when .NULL. takes part. With a stack, strings compare under the
// current data session's SET EXACT; without one, exactly. A null left,
// right or is_null raises RuntimeError 11.
TARVOKIT_API int variant_cmp(Variant const* left, Variant const* right, bool* is_null,
                             VmStack const* stack);

}  // namespace tarvokit
