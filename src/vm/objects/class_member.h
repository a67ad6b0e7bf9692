// ClassMember: one member of a class (or one property added to an object),
// with the callbacks that carry out its calls, reads and writes.
#pragma once

#include <cstdint>
#include <vector>

#include "vm/objects/symbol_map.h"
#include "tarvokit/object.h"
#include "tarvokit/string.h"
#include "tarvokit/variant.h"

namespace tarvokit {

class Symtable;

enum MemberKind : int32_t {
    MEMBER_UNDEFINED = 0,
    MEMBER_PROPERTY = 1,
    MEMBER_METHOD = 2,
};

// Visibility bits; a mask with several bits needs all of them.
enum MemberVisibility : int32_t {
    VISIBLE_PUBLIC = 1,
    VISIBLE_PROTECTED = 2,
    VISIBLE_HIDDEN = 4,
};

struct ClassMember {
    ClassMember() = default;
    ClassMember(ClassMember const&) = delete;
    ClassMember& operator=(ClassMember const&) = delete;

    int64_t index = 0;  // position in the member list it belongs to
    int32_t kind = MEMBER_UNDEFINED;
    String name;        // as defined
    uint32_t symbol = 0;
    int32_t visibility = VISIBLE_PUBLIC;
    Variant default_value;  // released without a stack with the member
    member_call_fn call = nullptr;
    member_call_fn access = nullptr;
    member_call_fn access_ref = nullptr;
    member_assign_fn assign = nullptr;
};

// A property added to one object at run time: a member with its value.
struct AddedMember : ClassMember {
    AddedMember() = default;
    ~AddedMember();  // lets go of a counted symbol
    Variant value;
    Symtable* counted_in = nullptr;  // holds one count of `symbol` there
};

using member_list = std::vector<ClassMember*>;
using member_symbol_map = SymbolMap<ClassMember*>;

}  // namespace tarvokit
