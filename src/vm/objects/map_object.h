// Map: values under keys of any comparable type, in key order, and the
// iterator that walks it ("Map.ForwardIterator").
//
// Keys compare with the general value comparison (text exactly, by code
// point; ASCII texts by their bytes, which is the same order); .NULL. keys
// come first, each a key of its own, ordered among
// themselves by a hidden insertion number, so that the order stays a strict
// weak ordering and a lookup of .NULL. never matches. Members take the
// part's lock (reads shared, changes exclusive) and release values that
// leave the map after it.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "vm/objects/object.h"

namespace tarvokit {

struct map_entry_st {
    Variant key;
    Variant value;
    uint64_t null_number = 0;  // orders .NULL. keys among themselves
};

// A key as the map orders it: the key value and, for .NULL., its number.
// A text of ASCII characters alone, in a character set that keeps ASCII as
// it is, orders by its bytes, since their order is the code points'; it
// carries its first eight bytes as a big-endian number (zeros past its end),
// so that most comparisons of such keys are one comparison of numbers.
struct map_key_st {
    Variant const* key;
    uint64_t null_number;
    uint64_t head = 0;   // the first bytes of an ASCII text
    bool ascii = false;  // an ASCII text, ordered by its bytes
};

// The key of a stored or looked-up value.
map_key_st map_key_of(Variant const* key, uint64_t null_number);

// 107 for keys the general comparison cannot compare.
struct MapKeyLess {
    bool operator()(map_key_st const& a, map_key_st const& b) const;
};

class Map_Object : public Object {
public:
    explicit Map_Object(Class* cls);
    ~Map_Object() override;  // keys and values released without a stack

    // Releases every key and value with the stack, in key order, so that
    // DESTROY of the objects it held runs.
    void destroy(VmStack* stack) override;

    using entry_map = std::map<map_key_st, map_entry_st*, MapKeyLess>;

    // Under the caller's lock: the entry of the key, or null.
    map_entry_st* find(Variant const* key) const;

    entry_map values;  // owns the entries
    uint64_t nulls_added = 0;
};

// Walks a Map in key order, keeping the map alive; each step seeks the key
// after the current one again, so entries may come and go meanwhile.
class MapIterator_Object : public Object {
public:
    explicit MapIterator_Object(Class* cls);
    ~MapIterator_Object() override;

    void destroy(VmStack* stack) override;
    void attach(Variant const* object, Map_Object* part);

    bool move_next();
    void key(Variant* result);
    void value(Variant* result);

private:
    map_entry_st* current() const;

    std::mutex walk;
    Variant map;
    Map_Object* part = nullptr;
    bool first = true;
    bool on_entry = false;
    Variant current_key;
    uint64_t current_null = 0;
};

Object* create_map(VmStack* stack, Class* cls);

// The class "Map.ForwardIterator", registered beside the built-in classes
// (get_enumerator registers it when the runtime does not have it yet).
extern builtin_class_st const map_iterator_class_table[];

}  // namespace tarvokit
