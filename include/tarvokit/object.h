// Objects as hosts and plug-in libraries see them: the counted handle
// object_ptr, the rows with which a library describes its classes, and
// CreateObject.
//
// A language object is a chain of Object parts (one per class of its
// inheritance chain) reached only through counted references that share one
// object_ctl_st (variant.h). The Object and Class types themselves stay
// inside the engine; plug-ins reach members through the engine's functions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tarvokit/export.h"
#include "tarvokit/variant.h"

namespace tarvokit {

class Class;
class DataSession_Object;
class Object;
class String;
class Table_Object;
class VmStack;

// A counted reference to an object: the same two words as an object value.
// The destructor drops the reference without a stack, so an object freed
// through it never gets its DESTROY event.
template <typename T>
class object_ptr {
public:
    object_ptr() noexcept : control(nullptr), object(nullptr) {}
    explicit object_ptr(T* object);
    object_ptr(object_ptr const& other);
    ~object_ptr();
    // The target must be empty: assignment never releases a previous object.
    object_ptr& operator=(object_ptr const& other);

    T* get() const { return get_internal(); }
    T* operator->() const { return get_internal(); }
    operator T*() const { return get_internal(); }

    // strong + 1 unless it is 0, handles + 1.
    void add_ref_internal();
    // Null for an empty handle; assert_failed_exception when the object no
    // longer exists.
    T* get_internal() const;
    // Takes a reference to `object`, creating its control block on first use.
    void init_internal(T* object);
    // Copies a handle into this empty one.
    void init_internal(object_ptr const& other);
    // Drops the strong count (which may destroy the object, with DESTROY when
    // `stack` is given) and then the handle. The handle's words stay.
    void release_internal(VmStack* stack);
    // The release protocol on the strong count alone; the strong count found.
    int64_t release_reference(VmStack* stack);

    object_ctl_st* control;
    T* object;
};

extern template class TARVOKIT_API object_ptr<Object>;
extern template class TARVOKIT_API object_ptr<DataSession_Object>;
extern template class TARVOKIT_API object_ptr<Table_Object>;

// strong + 1 unless it is 0, counted as a reference a program added
// (INCREMENTREF); the handle count is untouched. Returns the strong count
// found. A null `control`, or one pointing at null, raises RuntimeError 11.
TARVOKIT_API int64_t try_add_object_reference(object_ctl_st** control);
// Drops one reference that try_add_object_reference added (DECREMENTREF),
// running the release protocol with `stack` (null: DESTROY does not run);
// with none outstanding nothing changes. Returns the strong count found (0
// for a dead object). A null control block or object raises RuntimeError 11.
TARVOKIT_API int64_t release_added_object_reference(object_ctl_st* control, Object* object,
                                                   VmStack* stack);

// ---- class descriptions of a library ----

// A member callback: argc arguments in the last argc value slots, the object
// below them; the part and the member symbol in the stack's member context.
using member_call_fn = void (*)(VmStack* stack, size_t argc, Variant* result);
using member_assign_fn = void (*)(VmStack* stack, size_t argc);
// Allocates and constructs one object part of the class.
using class_factory_fn = Object* (*)(VmStack* stack, Class* cls);

// One member row; a row with a null name ends the table.
struct builtin_member_st {
    char const* name;  // ASCII
    int32_t visibility;
    member_call_fn access;
    member_assign_fn assign;
    member_call_fn call;
};

// One class row; a row with a null name ends the table.
struct builtin_class_st {
    char const* name;  // ASCII
    class_factory_fn factory;
    builtin_member_st const* members;  // or null
};

static_assert(sizeof(builtin_member_st) == 40);
static_assert(offsetof(builtin_member_st, visibility) == 8);
static_assert(offsetof(builtin_member_st, access) == 16);
static_assert(offsetof(builtin_member_st, assign) == 24);
static_assert(offsetof(builtin_member_st, call) == 32);
static_assert(sizeof(builtin_class_st) == 24);
static_assert(offsetof(builtin_class_st, factory) == 8);
static_assert(offsetof(builtin_class_st, members) == 16);

// An object of the class `name` (module classes of the running program
// first, then the runtime's classes) without INIT; RuntimeError 1733 when no
// class has that name, 9005 when it cannot be instantiated, 11 for a null
// stack. `args` and `argc` are not read.
TARVOKIT_API object_ptr<Object> CreateObject(VmStack* stack, String const& name, Variant const* args,
                                             size_t argc);

}  // namespace tarvokit
