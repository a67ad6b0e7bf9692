// Collection: its entries, keys and members.
#include "vm/objects/collection_object.h"

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "vm/objects/class.h"
#include "vm/objects/member_part.h"
#include "vm/objects/member_scope.h"
#include "services/service_state.h"
#include "values/release_all.h"
#include "vm/vm_state.h"
#include "tarvokit/array.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"

namespace tarvokit {

namespace {

// Implements the Collection members, the iterators that walk a collection by place or by key, and
// a separate iterator over arrays. A member finds its object through the stack, takes the
// collection's lock and selects an entry by 1-based place or by key; the entry list and the key
// index must change together under that lock. An iterator keeps the collection alive and remembers
// only an index or a key, which it looks up again on each call. It locks its own walk mutex first
// and the collection second. This table is indexed by KeySort and by the iterator's Kind, so the
// three must keep one order.
char const* const iterator_classes[] = {
    "Collection.ForwardIndexIterator",
    "Collection.ReverseIndexIterator",
    "Collection.ForwardKeyIterator",
    "Collection.ReverseKeyIterator",
};

Collection_Object* collection(VmStack* stack) { return member_part<Collection_Object>(stack); }

bool is_number(Variant const* v) {
    return v->type == type_integer || v->type == type_numeric || v->type == type_money;
}

// The argument with a reference followed when it leads to text; a
// reference to anything else stays, so that it is refused.
Variant const* text_or_self(Variant const* v) {
    // Only one step is followed, and only to text: a reference to an integer keeps type_pointer,
    // which select_entry refuses with error 11.
    if (v->type == type_pointer && v->pointer_target()->type == type_string)
        return v->pointer_target();
    return v;
}

void check_argc(size_t argc, size_t wanted) {
    if (argc != wanted) throw RuntimeError(error_invalid_argument);
}

// The entry a place (1-based) or key selects; 2061 when absent, 11 for any
// other argument. Under the collection's lock.
collection_entry_st* select_entry(Collection_Object* c, Variant const* arg) {
    arg = text_or_self(arg);
    collection_entry_st* e;
    if (is_number(arg))
        e = c->at(static_cast<int64_t>(*arg) - 1);
    else if (arg->type == type_string)
        e = c->by_key(arg->to_string());
    else
        throw RuntimeError(error_invalid_argument);
    if (e == nullptr) throw RuntimeError(error_no_collection_member);
    return e;
}

// Takes the entry out of the list and, when it maps the key, the key index.
void unlink_entry(Collection_Object* c, collection_entry_st* e) {
    // The list goes first because its erase may have to allocate the tree and can fail; nothing
    // has changed then, and the key still maps to its entry.
    c->entries.erase(e);
    if (e->has_key) c->keys.erase(e);
}

// Releases the values of taken entries with the stack and frees them; the
// first failure leaves after all are freed.
void free_entries(VmStack* stack, std::vector<collection_entry_st*>& taken) {
    std::exception_ptr failure;
    for (collection_entry_st* e : taken) {
        keep_first_failure(failure, [&] { e->value.release(stack); });
        delete e;
    }
    // The pointers dangle by now, so the caller's vector is emptied before a failure can leave.
    taken.clear();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace

// ---- Collection_Object ----

Collection_Object::Collection_Object(Class* cls) : Object(cls) {}

Collection_Object::~Collection_Object() {
    // After destroy has run the list is empty and this loop does nothing; it frees entries only
    // for an object that was not destroyed with a stack.
    for (collection_entry_st* e : entries.take_all()) delete e;  // values without a stack
}

void Collection_Object::destroy(VmStack* stack) {
    TARVOKIT_TRACE();
    std::exception_ptr failure;
    // A failure here is held back so that the entries are still taken and freed; the first one is
    // rethrown at the end.
    keep_first_failure(failure, [&] { Object::destroy(stack); });
    std::vector<collection_entry_st*> taken;
    {
        std::unique_lock guard(lock);
        // The entries are detached under the lock and released after it. A release that reached
        // back into this collection would otherwise wait for a lock its own thread holds.
        taken = entries.take_all();
        keys.clear();
    }
    keep_first_failure(failure, [&] { free_entries(stack, taken); });
    if (failure) std::rethrow_exception(failure);
}

// Neither this nor by_key locks: select_entry, GetKey and the iterators call them with the lock
// already held, and taking it again on the same thread is not allowed.
collection_entry_st* Collection_Object::at(int64_t index) const { return entries.at(index); }

collection_entry_st* Collection_Object::by_key(String const& key) const { return keys.find(key); }

void Collection_Object::add(VmStack*, String const& key, Variant const* value) {
    TARVOKIT_TRACE();
    // The unique_ptr owns the entry until both the index and the list point to it. It is declared
    // before the guard, so when an exception leaves, the lock is released first and the entry
    // freed after.
    auto e = std::make_unique<collection_entry_st>();
    value->copy(&e->value);
    e->key = key;
    e->has_key = true;
    std::unique_lock guard(lock);
    if (!keys.insert(e.get())) {
        // The refused copy of the value is released outside the lock, before the error leaves.
        guard.unlock();
        e->value.release(nullptr);
        throw RuntimeError(error_key_already_exists);
    }
    // When the list then fails to take the entry, its key goes again.
    try {
        entries.push_back(e.get());
    } catch (...) {
        // Without this the index would keep a pointer to an entry that the unique_ptr is about to
        // free.
        keys.erase(e.get());
        throw;
    }
    // From here the entry list owns the entry, and the destructor, destroy or Remove frees it.
    e.release();
}

void Collection_Object::add(VmStack*, Variant const* value) {
    TARVOKIT_TRACE();
    auto e = std::make_unique<collection_entry_st>();
    value->copy(&e->value);
    std::unique_lock guard(lock);
    // The key index is not touched, so the entry is reachable by place only and the key iterators
    // pass it by.
    entries.push_back(e.get());
    e.release();
}

Object* create_collection(VmStack*, Class* cls) { return new Collection_Object(cls); }

// ---- members ----

void collection_index_read(VmStack* stack, size_t argc, Variant* result) {
    TARVOKIT_TRACE();
    check_argc(argc, 1);
    Collection_Object* c = collection(stack);
    std::shared_lock guard(c->lock);
    // The value is copied while the shared lock is held, since a Remove on another thread could
    // free the entry as soon as it is dropped.
    select_entry(c, member_argument(stack, argc, 1))->value.copy(result);
}

void collection_Item_call(VmStack* stack, size_t argc, Variant* result) {
    collection_index_read(stack, argc, result);
}

void collection_index_write(VmStack* stack, size_t argc) {
    TARVOKIT_TRACE();
    check_argc(argc, 2);
    Collection_Object* c = collection(stack);
    Variant old;
    {
        std::unique_lock guard(c->lock);
        // An absent place or key raises 2061 here: assignment replaces the value of an existing
        // entry and never adds one. The entry keeps its place and key.
        collection_entry_st* e = select_entry(c, member_argument(stack, argc, 2));
        // The former value is moved out instead of being overwritten, so that its release can wait
        // until the lock is gone.
        move_value(&old, &e->value);
        assigned_value(stack, argc)->copy(&e->value);
    }
    old.release(stack);
}

void collection_Count_read(VmStack* stack, size_t, Variant* result) {
    Collection_Object* c = collection(stack);
    std::shared_lock guard(c->lock);
    result->set_integer(static_cast<int64_t>(c->entries.size()));
}

void collection_KeySort_read(VmStack* stack, size_t, Variant* result) {
    result->set_integer(collection(stack)->KeySort.load());
}

void collection_KeySort_write(VmStack* stack, size_t argc) {
    TARVOKIT_TRACE();
    int64_t v = static_cast<int64_t>(*assigned_value(stack, argc));
    // The value later indexes iterator_classes, which has the entries 0 to 3. An iterator fixes
    // its kind when it is made, so a change affects only enumerators created afterwards.
    if (v < 0 || v > 3) throw RuntimeError(error_invalid_argument);
    Collection_Object* c = collection(stack);
    std::unique_lock guard(c->lock);
    c->KeySort.store(static_cast<int32_t>(v));
}

void collection_Add_call(VmStack* stack, size_t argc, Variant*) {
    TARVOKIT_TRACE();
    if (argc == 0) throw RuntimeError(error_invalid_argument);
    Variant const* value = member_argument(stack, argc, 1);
    // The value is stored as what the reference leads to, not as a reference, so a later change of
    // the caller's variable is not an assignment to the entry.
    if (value->type == type_pointer) value = value->pointer_target();
    if (argc == 1) return collection(stack)->add(stack, value);
    Variant const* key = text_or_self(member_argument(stack, argc, 2));
    if (key->type != type_string) throw RuntimeError(error_invalid_argument);
    collection(stack)->add(stack, key->to_string(), value);
}

// Works both ways: a number gives the key at that place, and text gives the 1-based place of that
// key. An absent entry is not an error here, unlike in Item and Remove: the answer is an empty
// string or 0.
void collection_GetKey_call(VmStack* stack, size_t argc, Variant* result) {
    TARVOKIT_TRACE();
    check_argc(argc, 1);
    Collection_Object* c = collection(stack);
    Variant const* arg = text_or_self(member_argument(stack, argc, 1));
    std::shared_lock guard(c->lock);
    if (is_number(arg)) {
        collection_entry_st* e = c->at(static_cast<int64_t>(*arg) - 1);
        if (e != nullptr) return result->set(e->key);
        // Without a VM or a default character set the empty result is made in ASCII.
        Charset const* cs = stack->vm != nullptr ? stack->services->default_charset : nullptr;
        return result->set(String::fromBytes("", cs != nullptr ? cs : Charset::ascii));
    }
    if (arg->type != type_string) throw RuntimeError(error_invalid_argument);
    collection_entry_st* e = c->by_key(arg->to_string());
    // The place is counted over held slots: with three entries and the first removed, the third
    // has slot 2 and one held slot before it, so the answer is 2.
    result->set_integer(e != nullptr ? static_cast<int64_t>(c->entries.place_of(e)) + 1 : int64_t{0});
}

void collection_Remove_call(VmStack* stack, size_t argc, Variant*) {
    TARVOKIT_TRACE();
    check_argc(argc, 1);
    Collection_Object* c = collection(stack);
    Variant const* arg = text_or_self(member_argument(stack, argc, 1));
    std::vector<collection_entry_st*> taken;
    {
        std::unique_lock guard(c->lock);
        // The number -1 empties the whole collection, so it is tested before select_entry, which
        // would refuse it as an absent place.
        if (is_number(arg) && static_cast<int64_t>(*arg) == -1) {
            taken = c->entries.take_all();
            c->keys.clear();
        } else {
            // Room is made before anything is unlinked, so the push_back below cannot fail and
            // lose an entry that neither the list nor the index holds any more.
            taken.reserve(1);
            collection_entry_st* e = select_entry(c, arg);
            unlink_entry(c, e);
            taken.push_back(e);
        }
    }
    free_entries(stack, taken);
}

// The iterator holds THIS (the first part, which alone can be held) and
// reaches the Collection part directly, also in a user class derived from
// Collection.
void collection_get_enumerator_call(VmStack* stack, size_t, Variant* result) {
    TARVOKIT_TRACE();
    Collection_Object* c = collection(stack);
    int32_t sort = c->KeySort.load();
    // Keeps the index inside iterator_classes.
    if (sort < 0 || sort > 3) throw_assert_failed();
    object_ptr<Object> it = CreateObject(stack, String(iterator_classes[sort]), nullptr, 0);
    Variant self;
    self.set(stack->this_object);
    // The cast is unchecked, so each class named in iterator_classes must create a
    // CollectionIterator_Object. attach makes its own copy of self, and the local one is released
    // right after.
    static_cast<CollectionIterator_Object*>(it.get())->attach(&self, c);
    self.release(stack);
    // The result is set before the local hold on the iterator is given up.
    result->set(it.get());
    it.release_internal(stack);
}

// ---- iterators ----

CollectionIterator_Object::CollectionIterator_Object(Class* cls, Kind kind) : Object(cls), kind(kind) {}

CollectionIterator_Object::~CollectionIterator_Object() = default;  // collection without a stack

void CollectionIterator_Object::destroy(VmStack* stack) {
    // The pointer is cleared before the release because the collection value is what keeps the
    // part alive. The members test it for null before they use it.
    part = nullptr;
    collection.release(stack);
}

void CollectionIterator_Object::attach(Variant const* object, Collection_Object* target) {
    std::lock_guard guard(walk);
    collection.release(nullptr);
    object->copy(&collection);
    part = target;
    // The index and key of a former walk need no reset: with this flag set, move_next picks its
    // start without reading them.
    first = true;
    on_entry = false;
}

bool CollectionIterator_Object::move_next() {
    TARVOKIT_TRACE();
    std::lock_guard guard(walk);
    if (part == nullptr) return on_entry = false;
    std::shared_lock read(part->lock);
    int64_t size = static_cast<int64_t>(part->entries.size());
    bool was_first = first;
    first = false;
    switch (kind) {
    case forward_index:
        index = was_first ? 0 : index + 1;
        return on_entry = index < size;
    case reverse_index:
        // After removals the walk goes on from the end of what is left.
        index = (was_first || index > size ? size : index) - 1;
        // Further calls after the end stay at -1 instead of counting on downwards.
        if (index < -1) index = -1;
        return on_entry = index >= 0;
    case forward_key:
    case reverse_key: {
        // A key walk that has ended stays ended, even if keys are added later; current_key is used
        // only after a step that found an entry.
        if (!was_first && !on_entry) return false;
        CollectionKeys const& keys = part->keys;
        collection_entry_st* e = kind == forward_key
                                     ? (was_first ? keys.first() : keys.after(current_key))
                                     : (was_first ? keys.last() : keys.before(current_key));
        if (e == nullptr) return on_entry = false;
        // The key is copied because the entry may be freed between two calls; the next step then
        // searches from the key, whether or not it is still held.
        current_key = e->key;
        return on_entry = true;
    }
    }
    return false;
}

collection_entry_st* CollectionIterator_Object::current() const {
    if (!on_entry || part == nullptr) return nullptr;
    // The position is resolved anew on each call. If removals left the index past the end, or the
    // current key is gone, this gives null and the callers raise 2061.
    if (kind == forward_index || kind == reverse_index) return part->at(index);
    return part->by_key(current_key);
}

void CollectionIterator_Object::key(Variant* result) {
    std::lock_guard guard(walk);
    // Tested before the lock below, which is a member of the part.
    if (part == nullptr) throw RuntimeError(error_no_collection_member);
    std::shared_lock read(part->lock);
    collection_entry_st* e = current();
    if (e == nullptr) throw RuntimeError(error_no_collection_member);
    result->set(e->key);
}

void CollectionIterator_Object::value(Variant* result) {
    std::lock_guard guard(walk);
    if (part == nullptr) throw RuntimeError(error_no_collection_member);
    std::shared_lock read(part->lock);
    collection_entry_st* e = current();
    if (e == nullptr) throw RuntimeError(error_no_collection_member);
    e->value.copy(result);
}

Object* create_collection_iterator(VmStack*, Class* cls) {
    // Stays forward_index when the class name matches none of the four. Otherwise the position in
    // the table is the Kind.
    auto kind = CollectionIterator_Object::forward_index;
    std::string name = cls->name.name.u8str();
    for (int k = 0; k < 4; ++k)
        if (name == iterator_classes[k])
            kind = static_cast<CollectionIterator_Object::Kind>(k);
    return new CollectionIterator_Object(cls, kind);
}

namespace {
CollectionIterator_Object* iterator(VmStack* stack) {
    return member_part<CollectionIterator_Object>(stack);
}
void iterator_key(VmStack* stack, size_t, Variant* result) { iterator(stack)->key(result); }
void iterator_value(VmStack* stack, size_t, Variant* result) { iterator(stack)->value(result); }
void iterator_move_next(VmStack* stack, size_t, Variant* result) {
    result->set_bool(iterator(stack)->move_next());
}
}  // namespace

// Each iterator class has its own three callbacks in the class table.
#define ITERATOR_MEMBERS(cls)                                                                  \
    void cls##_Key_read(VmStack* stack, size_t argc, Variant* r) { iterator_key(stack, argc, r); } \
    void cls##_Value_read(VmStack* stack, size_t argc, Variant* r) {                             \
        iterator_value(stack, argc, r);                                                          \
    }                                                                                            \
    void cls##_MoveNext_call(VmStack* stack, size_t argc, Variant* r) {                          \
        iterator_move_next(stack, argc, r);                                                      \
    }
// Pastes the names, such as collection_forwardindexiterator_Key_read. The four sets have the same
// bodies; the object's kind makes the walks differ.
ITERATOR_MEMBERS(collection_forwardindexiterator)
ITERATOR_MEMBERS(collection_reverseindexiterator)
ITERATOR_MEMBERS(collection_forwardkeyiterator)
ITERATOR_MEMBERS(collection_reversekeyiterator)
#undef ITERATOR_MEMBERS

// ---- ArrayIterator ----

ArrayIterator_Object::ArrayIterator_Object(Class* cls) : Object(cls) {}
ArrayIterator_Object::~ArrayIterator_Object() = default;

void ArrayIterator_Object::destroy(VmStack* stack) {
    std::exception_ptr failure;
    try {
        Object::destroy(stack);
    } catch (...) {
        // Kept until the array has been released, so that a failing base destroy does not leave it
        // held.
        failure = std::current_exception();
    }
    array.release(stack);
    if (failure) std::rethrow_exception(failure);
}

void ArrayIterator_Object::set_array(Variant const* value) {
    std::lock_guard guard(walk);
    array.release(nullptr);
    if (value->type == type_pointer) value = value->pointer_target();
    if (value->type != type_array) throw RuntimeError(error_invalid_argument);
    value->copy(&array);
    // Position 0 stands before the first element, so move_next has to be called before value.
    position = 0;
}

bool ArrayIterator_Object::move_next() {
    std::lock_guard guard(walk);
    // Positions are 1-based: for 3 elements the calls reach 1, 2 and 3 and answer true, then 4 and
    // answer false. Without an array the count is 0 and the first call already answers false.
    ++position;
    int64_t count = array.type == type_array ? static_cast<int64_t>(array.array().count) : 0;
    return position <= count;
}

void ArrayIterator_Object::value(Variant* result) {
    std::lock_guard guard(walk);
    // Refuses a read before the first move_next, when the position is still 0, and a read when no
    // array has been set.
    if (array.type != type_array || position < 1) throw RuntimeError(error_subscript_out_of_range);
    array.array().read(static_cast<size_t>(position))->copy(result);
}

Object* create_array_iterator(VmStack*, Class* cls) { return new ArrayIterator_Object(cls); }

void arrayiterator_Value_read(VmStack* stack, size_t, Variant* result) {
    member_part<ArrayIterator_Object>(stack)->value(result);
}

void arrayiterator_MoveNext_call(VmStack* stack, size_t, Variant* result) {
    result->set_bool(member_part<ArrayIterator_Object>(stack)->move_next());
}

}  // namespace tarvokit
