// Map: key order, members, and the forward iterator.
#include "vm/objects/map_object.h"

#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <shared_mutex>

#include "vm/objects/class.h"
#include "vm/objects/class_registry.h"
#include "vm/objects/member_part.h"
#include "vm/objects/object_creation.h"
#include "values/operators.h"
#include "values/release_all.h"
#include "text/utf8_steps.h"
#include "vm/vm_state.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"

namespace tarvokit {

namespace {
// A .NULL. looked up: never equal to a stored .NULL. key.
constexpr uint64_t null_lookup = std::numeric_limits<uint64_t>::max();

char const map_iterator_name[] = "Map.ForwardIterator";

Map_Object* map_part(VmStack* stack) { return member_part<Map_Object>(stack); }

Variant const* followed(Variant const* v) { return v->type == type_pointer ? v->pointer_target() : v; }

void check_argc(size_t argc, size_t wanted) {
    if (argc != wanted) throw RuntimeError(error_invalid_argument);
}

// The key as a lookup orders it: a .NULL. looked up sorts after every
// stored .NULL. and matches none.
map_key_st lookup_key(Variant const* key) {
    // With stored .NULL. keys 1 and 2, the lookup lands behind 2 and before the first other key,
    // which is also where a new .NULL. key, numbered 3, belongs. For other types the number is not
    // compared, hence 0.
    return map_key_of(key, key->type == type_null ? null_lookup : 0);
}

// Two ASCII texts whose first eight bytes (zeros past the end) are the same:
// the bytes after them decide, then the length (a text before the texts it
// begins).
bool ascii_tail_less(String const& a, String const& b) {
    size_t common = a.size() < b.size() ? a.size() : b.size();
    // Up to eight common bytes were settled by the equal heads: for "abcdefgh" and "abcdefghi"
    // common is 8, nothing is left to compare and the length, 8 < 9, decides.
    if (common > 8) {
        if (int r = std::memcmp(a.read() + 8, b.read() + 8, common - 8)) return r < 0;
    }
    return a.size() < b.size();
}

// Under the caller's lock: the first entry not before the key (where a new
// entry of the key goes), and whether it holds the key. A key that cannot
// be compared (107) leaves the map unchanged.
Map_Object::entry_map::iterator seek(Map_Object* m, Variant const* key, bool* found) {
    map_key_st k = lookup_key(key);
    // lower_bound stops at the first key not less than k; the two are equal when k is not less
    // than that one either. The iterator becomes the insertion hint, so the caller must keep the
    // lock until it has used it.
    auto at = m->values.lower_bound(k);
    *found = at != m->values.end() && !m->values.key_comp()(k, at->first);
    return at;
}

// Inserts copies of key and value at the place seek found, under the
// caller's exclusive lock.
void insert_entry(Map_Object* m, Map_Object::entry_map::iterator at, Variant const* key,
                  Variant const* value) {
    // The unique_ptr owns the entry until the map has it, so a copy or insertion that throws frees
    // it. Call this only when seek found no match: for an equal key emplace_hint would insert
    // nothing, and after release() the entry would have no owner.
    auto e = std::make_unique<map_entry_st>();
    key->copy(&e->key);
    value->copy(&e->value);
    if (key->type == type_null) e->null_number = ++m->nulls_added;
    // The map key points at the copy inside the entry, not at the caller's argument, which need
    // not outlive the call.
    m->values.emplace_hint(at, map_key_of(&e->key, e->null_number), e.get());
    e.release();
}

}  // namespace

map_key_st map_key_of(Variant const* key, uint64_t null_number) {
    map_key_st k{key, null_number};
    if (key->type != type_string) return k;
    String const& text = key->string();
    if (!text.get_charset()->keeps_ascii() || !ascii_only(text.read(), text.end())) return k;
    // Example: "AB" fills head with hex 41 42 and six zeros; on a little-endian machine the byte
    // swap makes the first byte the highest, giving 0x4142000000000000, which is below
    // 0x4200000000000000 for "B", as in byte order.
    unsigned char head[8] = {};
    std::memcpy(head, text.read(), text.size() < 8 ? text.size() : 8);
    uint64_t word;
    std::memcpy(&word, head, 8);
    k.head = __builtin_bswap64(word);
    k.ascii = true;
    return k;
}

bool MapKeyLess::operator()(map_key_st const& a, map_key_st const& b) const {
    // Two texts of which just one is ASCII fall through to compare_strings, which must agree with
    // the byte order; otherwise the map's order would contradict itself and lookups would miss
    // entries.
    if (a.ascii && b.ascii) {
        if (a.head != b.head) return a.head < b.head;
        return ascii_tail_less(a.key->string(), b.key->string());
    }
    bool a_null = a.key->type == type_null;
    bool b_null = b.key->type == type_null;
    if (a_null || b_null) return a_null && b_null ? a.null_number < b.null_number : a_null;
    // Texts, the usual keys, straight to the text order variant_cmp uses.
    if (a.key->type == type_string && b.key->type == type_string)
        return compare_strings(a.key, b.key, nullptr) < 0;
    bool is_null = false;
    return variant_cmp(a.key, b.key, &is_null, nullptr) < 0;
}

// ---- Map_Object ----

Map_Object::Map_Object(Class* cls) : Object(cls) {}

Map_Object::~Map_Object() {
    for (auto& entry : values) delete entry.second;
}

void Map_Object::destroy(VmStack* stack) {
    TARVOKIT_TRACE();
    std::exception_ptr failure;
    keep_first_failure(failure, [&] { Object::destroy(stack); });
    // The entries leave under the lock and are released after it: DESTROY
    // of an object they hold must not run under it.
    entry_map taken;
    {
        std::unique_lock guard(lock);
        taken.swap(values);
    }
    for (auto& entry : taken) {
        // The entry is freed at the end of each turn, and its key in taken then points at freed
        // memory; from here taken may be walked but not searched.
        std::unique_ptr<map_entry_st> e(entry.second);
        keep_first_failure(failure, [&] { e->value.release(stack); });
        keep_first_failure(failure, [&] { e->key.release(stack); });
    }
    if (failure) std::rethrow_exception(failure);
}

map_entry_st* Map_Object::find(Variant const* key) const {
    map_key_st k = lookup_key(key);
    auto it = values.lower_bound(k);
    if (it == values.end() || values.key_comp()(k, it->first)) return nullptr;
    return it->second;
}

Object* create_map(VmStack*, Class* cls) { return new Map_Object(cls); }

// ---- members ----

void map_index_read(VmStack* stack, size_t argc, Variant* result) {
    TARVOKIT_TRACE();
    check_argc(argc, 1);
    Map_Object* m = map_part(stack);
    std::shared_lock guard(m->lock);
    map_entry_st* e = m->find(followed(member_argument(stack, argc, 1)));
    if (e == nullptr) throw RuntimeError(error_no_collection_member);
    e->value.copy(result);
}

void map_Item_call(VmStack* stack, size_t argc, Variant* result) { map_index_read(stack, argc, result); }

void map_index_write(VmStack* stack, size_t argc) {
    TARVOKIT_TRACE();
    check_argc(argc, 2);
    Map_Object* m = map_part(stack);
    // For m["a"] = 5 the slots hold 5 and then "a", so argument 1 is the value and argument 2 the
    // key.
    Variant const* key = followed(member_argument(stack, argc, 2));
    Variant const* value = assigned_value(stack, argc);
    Variant old;
    {
        std::unique_lock guard(m->lock);
        bool found;
        auto at = seek(m, key, &found);
        if (found) {
            // The old value is only moved aside here and released after the block: its DESTROY may
            // use this same map and would wait for a lock its own thread holds.
            move_value(&old, &at->second->value);
            value->copy(&at->second->value);
        } else {
            insert_entry(m, at, key, value);
        }
    }
    old.release(stack);
}

void map_Add_call(VmStack* stack, size_t argc, Variant*) {
    TARVOKIT_TRACE();
    if (argc < 2) throw RuntimeError(error_invalid_argument);
    Map_Object* m = map_part(stack);
    Variant const* key = followed(member_argument(stack, argc, 1));
    Variant const* value = followed(member_argument(stack, argc, 2));
    std::unique_lock guard(m->lock);
    bool found;
    auto at = seek(m, key, &found);
    // Throwing before insert_entry leaves the map as it was. A .NULL. key is never found, so
    // adding it twice makes two entries.
    if (found) throw RuntimeError(error_key_already_exists);
    insert_entry(m, at, key, value);
}

// Removes the entry of the key; 2061 when absent. The entry's values are
// released after the lock.
void map_Remove_call(VmStack* stack, size_t argc, Variant*) {
    TARVOKIT_TRACE();
    check_argc(argc, 1);
    Map_Object* m = map_part(stack);
    Variant const* key = followed(member_argument(stack, argc, 1));
    std::unique_ptr<map_entry_st> gone;
    {
        std::unique_lock guard(m->lock);
        map_entry_st* e = m->find(key);
        if (e == nullptr) throw RuntimeError(error_no_collection_member);
        // erase compares through e->key, so the entry must stay alive until it is out of the map;
        // only then does gone take it.
        m->values.erase(map_key_of(&e->key, e->null_number));
        gone.reset(e);
    }
    std::exception_ptr failure;
    try {
        gone->value.release(stack);
    } catch (...) {
        failure = std::current_exception();
    }
    gone->key.release(stack);
    if (failure) std::rethrow_exception(failure);
}

void map_get_enumerator_call(VmStack* stack, size_t, Variant* result) {
    TARVOKIT_TRACE();
    String name(map_iterator_name);
    if (getclass(stack, name) == nullptr) register_class_table(stack->vm, map_iterator_class_table);
    object_ptr<Object> it = CreateObject(stack, name, nullptr, 0);
    Variant self;
    self.set(stack->this_object);
    static_cast<MapIterator_Object*>(it.get())->attach(&self, map_part(stack));
    self.release(stack);
    result->set(it.get());
    it.release_internal(stack);
}

// ---- Map.ForwardIterator ----

MapIterator_Object::MapIterator_Object(Class* cls) : Object(cls) {}
MapIterator_Object::~MapIterator_Object() = default;

void MapIterator_Object::destroy(VmStack* stack) {
    // Cleared before map is released, since that may free the Map it points to; key and value then
    // throw and move_next answers false.
    part = nullptr;
    current_key.release(stack);
    map.release(stack);
}

void MapIterator_Object::attach(Variant const* object, Map_Object* target) {
    std::lock_guard guard(walk);
    map.release(nullptr);
    object->copy(&map);
    part = target;
    first = true;
    on_entry = false;
}

bool MapIterator_Object::move_next() {
    TARVOKIT_TRACE();
    std::lock_guard guard(walk);
    // A walk that has run off the end stays there, even if later keys are added, until attach
    // starts it again.
    if (part == nullptr || (!first && !on_entry)) return on_entry = false;
    std::shared_lock read(part->lock);
    // Seeking from the copied key works even if its entry is gone: after 2 is removed from 1, 2,
    // 3, upper_bound of 2 gives 3. Among .NULL. keys the number does the same, 1 leading to 2.
    auto it = first ? part->values.begin()
                    : part->values.upper_bound(map_key_of(&current_key, current_null));
    first = false;
    if (it == part->values.end()) return on_entry = false;
    current_key.release(nullptr);
    it->second->key.copy(&current_key);
    current_null = it->second->null_number;
    return on_entry = true;
}

// Callers hold walk and the part's lock. Searching with the stored number finds a .NULL. entry
// too, which Map_Object::find cannot.
map_entry_st* MapIterator_Object::current() const {
    if (!on_entry || part == nullptr) return nullptr;
    auto it = part->values.find(map_key_of(&current_key, current_null));
    return it != part->values.end() ? it->second : nullptr;
}

void MapIterator_Object::key(Variant* result) {
    std::lock_guard guard(walk);
    if (part == nullptr) throw RuntimeError(error_no_collection_member);
    std::shared_lock read(part->lock);
    map_entry_st* e = current();
    if (e == nullptr) throw RuntimeError(error_no_collection_member);
    e->key.copy(result);
}

void MapIterator_Object::value(Variant* result) {
    std::lock_guard guard(walk);
    if (part == nullptr) throw RuntimeError(error_no_collection_member);
    std::shared_lock read(part->lock);
    // The entry is looked up anew, so a value assigned after move_next is the one returned; a
    // removed entry raises the error, yet move_next can still go on from its key.
    map_entry_st* e = current();
    if (e == nullptr) throw RuntimeError(error_no_collection_member);
    e->value.copy(result);
}

namespace {
Object* create_map_iterator(VmStack*, Class* cls) { return new MapIterator_Object(cls); }
MapIterator_Object* map_iterator(VmStack* stack) { return member_part<MapIterator_Object>(stack); }
void map_iterator_key(VmStack* stack, size_t, Variant* r) { map_iterator(stack)->key(r); }
void map_iterator_value(VmStack* stack, size_t, Variant* r) { map_iterator(stack)->value(r); }
void map_iterator_move_next(VmStack* stack, size_t, Variant* r) {
    r->set_bool(map_iterator(stack)->move_next());
}

// The row of nulls ends the table, so new members go before it.
builtin_member_st const map_iterator_members[] = {
    {"Key", 1, map_iterator_key, nullptr, nullptr},
    {"Value", 1, map_iterator_value, nullptr, nullptr},
    {"MoveNext", 1, nullptr, nullptr, map_iterator_move_next},
    {nullptr, 0, nullptr, nullptr, nullptr},
};
}  // namespace

builtin_class_st const map_iterator_class_table[] = {
    {map_iterator_name, create_map_iterator, map_iterator_members},
    {nullptr, nullptr, nullptr},
};

}  // namespace tarvokit
