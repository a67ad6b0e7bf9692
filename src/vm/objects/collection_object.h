// Collection: values in insertion order, optionally under unique keys that
// compare case-sensitively by code point; the object FOR EACH walks most.
//
// The entry list owns the entries (collection_entries.h: places and
// removals); the key index holds the keyed entries only (a flag, not the
// empty key, says whether an entry has one; collection_keys.h). Members
// take the part's lock, shared for reads and exclusive for changes, and
// release values that leave the collection after the lock.
#pragma once

#include <cstdint>
#include <vector>

#include "vm/objects/collection_entries.h"
#include "vm/objects/collection_keys.h"
#include "vm/objects/object.h"

namespace tarvokit {

class Collection_Object : public Object {
public:
    explicit Collection_Object(Class* cls);
    ~Collection_Object() override;

    // Object::destroy, then every entry's value is released with the stack.
    void destroy(VmStack* stack) override;

    // A keyed entry at the end; 2062 when the key is present.
    void add(VmStack* stack, String const& key, Variant const* value);
    // An entry without key at the end.
    void add(VmStack* stack, Variant const* value);

    // Under the lock held by the caller: the entry at the 0-based index, or
    // by key; null when absent.
    collection_entry_st* at(int64_t index) const;
    collection_entry_st* by_key(String const& key) const;

    CollectionKeys keys;
    CollectionEntries entries;  // owns the entries
    std::atomic<int32_t> KeySort{0};
};

// A walk over a collection: holds the object (the first part, which keeps
// it alive) and its Collection part, and a position that each member checks
// again under the collection's shared lock: an index for the index
// iterators, the current key for the key iterators, never an entry.
class CollectionIterator_Object : public Object {
public:
    enum Kind { forward_index, reverse_index, forward_key, reverse_key };

    CollectionIterator_Object(Class* cls, Kind kind);
    ~CollectionIterator_Object() override;

    // Releases the collection value (nothing else: no properties).
    void destroy(VmStack* stack) override;

    // The walk over `part`, kept alive by `object` (a value of its first part).
    void attach(Variant const* object, Collection_Object* part);

    bool move_next();
    // Key and Value of the current entry; 2061 when the iterator is not on one.
    void key(Variant* result);
    void value(Variant* result);

    Kind const kind;

private:
    // The entry the iterator stands on, under the collection's lock; null
    // when none.
    collection_entry_st* current() const;

    std::mutex walk;  // guards the position of this iterator
    Variant collection;
    Collection_Object* part = nullptr;
    bool first = true;
    bool on_entry = false;
    int64_t index = -1;
    String current_key;
};

// The walk over the elements of an array, in storage (row) order.
class ArrayIterator_Object : public Object {
public:
    explicit ArrayIterator_Object(Class* cls);
    ~ArrayIterator_Object() override;

    void destroy(VmStack* stack) override;

    // The array to walk (shared with `array`); position back to 0.
    void set_array(Variant const* array);

    bool move_next();
    void value(Variant* result);

private:
    std::mutex walk;
    Variant array;
    int64_t position = 0;
};

Object* create_collection(VmStack* stack, Class* cls);
Object* create_collection_iterator(VmStack* stack, Class* cls);
Object* create_array_iterator(VmStack* stack, Class* cls);

}  // namespace tarvokit
