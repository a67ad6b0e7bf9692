// Class: members by name and by symbol, compilation, instances.
#include "vm/objects/class.h"

#include <atomic>

#include "frontend/ast_declaration.h"
#include "vm/objects/object.h"
#include "vm/vm_state.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"

namespace tarvokit {

namespace {

// The constructor adds 1 to the value fetched, so the first class gets serial 1. Relaxed order is
// enough, as only uniqueness matters.
std::atomic<uint64_t> last_serial{0};
}  // namespace

Class::Class(SymbolName const& name, AsClause* parent)
    : serial(last_serial.fetch_add(1, std::memory_order_relaxed) + 1), name(name), parent(parent) {}

Class::~Class() {
    for (ClassMember* m : members) delete m;  // defaults released without a stack
    delete parent;
}

// Names match without regard to case: defining "Caption" and then "CAPTION" returns the same
// member, which keeps the first spelling. A new member's index is its position in the list, so the
// list must not be reordered.
ClassMember* Class::define(String const& member_name) {
    TARVOKIT_TRACE();
    auto it = member_names.find(member_name);
    if (it != member_names.end()) return members[it->second];
    auto* m = new ClassMember;
    m->index = static_cast<int64_t>(members.size());
    m->name = member_name;
    members.push_back(m);
    member_names.emplace(member_name, members.size() - 1);
    return m;
}

// Run this after the last define: a member added later would have no symbol and could not be found
// by one.
void Class::compile(VmState* vm) {
    TARVOKIT_TRACE();
    compiled = true;
    Symtable& table = vm->symbols;
    for (ClassMember* m : members) {
        m->symbol = table.symbolize(m->name);
        symbols.insert(m->symbol, m);  // the first member keeps a symbol
    }
}

void Class::create_instance(VmStack* stack, Object** out) {
    TARVOKIT_TRACE();
    // The throw comes before the out pointer is written, so the caller's value is untouched for a
    // class without a factory.
    if (factory == nullptr) throw RuntimeError(error_class_abstract, name.name);
    *out = factory(stack, this);
}

size_t Class::instance_count() {
    std::unique_lock guard(instances_lock);
    return instances_;
}

}  // namespace tarvokit
