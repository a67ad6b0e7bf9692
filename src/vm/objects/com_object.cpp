// Automation classes: the class of a ProgID, interface classes built from
// type information, and the objects that hold a server.
#include "vm/objects/com_object.h"

#include <set>
#include <string>

#include "vm/objects/class_registry.h"
#include "platform/automation/server_registry.h"
#include "vm/vm_state.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "vm/vm_stack.h"

namespace tarvokit {

using namespace automation;

namespace {
constexpr uint32_t all_server_contexts = 0x17;

void com_call_method(VmStack* stack, size_t argc, Variant* result);
void com_access(VmStack* stack, size_t argc, Variant* result);
void com_assign(VmStack* stack, size_t argc);

// string_length gives UTF-16 units and fromBytes wants bytes, hence the factor two.
String from_units(bstr text) {
    return String::fromBytes(reinterpret_cast<char const*>(text), size_t{string_length(text)} * 2,
                             Charset::utf16le);
}

// The names of the dispatch interface's own functions, never members.
bool excluded(String const& name) {
    // Built once on first use and compared exactly, case included.
    static std::set<std::string> const names = {"AddRef",           "GetIDsOfNames", "GetTypeInfo",
                                                "GetTypeInfoCount", "Invoke",        "QueryInterface",
                                                "Release"};
    return names.count(name.u8str()) != 0;
}

// Decides which type descriptions may supply members; marshal_com_interface refuses any other
// kind.
bool is_interface_kind(int32_t kind) { return kind == TKIND_INTERFACE || kind == TKIND_DISPATCH; }

// The attributes of a referenced type description, released by the guard.
struct ReferencedType {
    TypeInfo* info = nullptr;
    TypeAttr* attr = nullptr;
    // A constructor that throws never gets its destructor run, so each failure path must release
    // what was already obtained before it throws.
    ReferencedType(TypeInfo* from, uint32_t ref) {
        if (from->get_ref_type_info(ref, &info) != S_OK) {
            info = nullptr;
            throw RuntimeError(error_feature_not_available);
        }
        if (info->get_type_attr(&attr) != S_OK) {
            attr = nullptr;
            info->release();
            info = nullptr;
            throw RuntimeError(error_feature_not_available);
        }
    }
    ~ReferencedType() {
        if (info == nullptr) return;
        // The attributes go back through the description they came from, so this has to precede
        // its release.
        info->release_type_attr(attr);
        info->release();
    }
};

// Tells whether an alias can be converted by its type code alone. The four excluded types need a
// further description that com_param_st does not hold.
bool alias_of_plain_type(uint16_t vt) {
    return vt != VT_PTR && vt != VT_SAFEARRAY && vt != VT_CARRAY && vt != VT_USERDEFINED;
}

// Resolves a parameter's type once, when the class is built, so that pass_arg needs no type
// information at call time. A plain type such as VT_I4 comes back undeclared, and pass_arg then
// uses the element type itself.
com_param_st describe_param(TypeInfo* info, TypeDesc const& elem) {
    com_param_st p;
    // A VT_VARIANT with a reference is looked up as well; the type found becomes the one pass_arg
    // converts the variant's content to.
    if (elem.vt == VT_USERDEFINED || (elem.vt == VT_VARIANT && elem.ref_type != 0)) {
        ReferencedType ref(info, elem.ref_type);
        if (ref.attr->kind == TKIND_ENUM) return {1, TKIND_ENUM, VT_INT, {}};
        if (ref.attr->kind == TKIND_DISPATCH) return {1, TKIND_DISPATCH, VT_DISPATCH, {}};
        if (ref.attr->kind == TKIND_ALIAS && alias_of_plain_type(ref.attr->alias_type.vt))
            return {1, TKIND_ALIAS, ref.attr->alias_type.vt, {}};
        // This leaves through add_interface, so a single parameter of such a type keeps the whole
        // interface class from being built.
        throw RuntimeError(error_feature_not_available);
    }
    if (elem.vt == VT_PTR && elem.element != nullptr) {
        if (elem.element->vt == VT_USERDEFINED) {
            ReferencedType ref(info, elem.element->ref_type);
            if (ref.attr->kind == TKIND_DISPATCH) return {1, TKIND_DISPATCH, VT_DISPATCH, ref.attr->guid};
            // Unlike the case above, a pointer to another kind of type does not stop the class:
            // the parameter stays undeclared with vt 0, and the outcome is left to the call.
            return p;
        }
        return {1, TKIND_ALIAS, elem.element->vt, {}};
    }
    return p;
}

}  // namespace

// ---- COM_Interface ----

COM_Interface::COM_Interface(SymbolName const& name) : Class(name, nullptr) {}

// Function descriptions are released through the type description they came from, so the members
// must go before kept_. type_infos holds copies of the same pointers and must not release them
// again.
COM_Interface::~COM_Interface() {
    for (auto& entry : descriptions) {
        com_interface_member_st* m = entry.second.get();
        free_string(m->server_name);
        if (m->function != nullptr) m->type.info->release_func_desc(m->function);
    }
    descriptions.clear();
    for (com_type_st& t : kept_) {
        t.info->release_type_attr(t.attr);
        t.info->release();
    }
}

// Turns each function of a type description into a member. One name can occur several times, as
// property get and put do, so every function gets its own entry in descriptions while the map of
// its invoke kind holds a plain pointer to it.
void COM_Interface::add_interface(VmStack* stack, Guid const& iid, TypeInfo* info, TypeAttr* attr) {
    TARVOKIT_TRACE();
    com_type_st type{info, attr};
    // Ownership starts here, ahead of anything else that could throw. type_infos alone would not
    // do, as it keeps only one entry per id and both halves may come in under iid_dispatch.
    kept_.push_back(type);
    type_infos.emplace(iid, type);
    Symtable* symbols = &stack->vm->symbols;
    for (uint32_t i = 0; i < attr->function_count; ++i) {
        FuncDesc* fd = nullptr;
        // A function that cannot be read is left out; the rest of the interface stays usable.
        if (info->get_func_desc(i, &fd) != S_OK) continue;
        auto m = std::make_unique<com_interface_member_st>();
        m->type = type;
        m->function = fd;
        if (info->get_documentation(fd->memid, &m->server_name) != S_OK) m->server_name = nullptr;
        String name = from_units(m->server_name);
        if (m->server_name == nullptr || excluded(name)) {
            // The member struct does not free its name or function description itself, so a
            // skipped function has to give both back here.
            free_string(m->server_name);
            info->release_func_desc(fd);
            continue;
        }
        m->name = SymbolName(name, symbols);
        uint64_t symbol = m->name.id;
        com_interface_member_st* raw = m.get();
        // Done before describe_param, which may throw: from now on the destructor of the interface
        // frees the name and the function description.
        descriptions.emplace(symbol, std::move(m));  // owned from here on
        size_t n = fd->param_count < 0 ? 0 : static_cast<size_t>(fd->param_count);
        // A function with more than 16 parameters is still defined, with the first 16 described;
        // com_call refuses it when it is used.
        for (size_t k = 0; k < n && k < com_max_params; ++k) raw->params[k] = describe_param(info, fd->params[k]);
        ClassMember* member = define(name);
        switch (fd->invoke_kind) {
        case INVOKE_FUNC:
            // emplace keeps an entry that already exists, so when the second half of a dual
            // interface repeats a name, the member of the first half is the one called.
            methods.emplace(symbol, raw);
            member->kind = MEMBER_METHOD;
            member->call = com_call_method;
            break;
        case INVOKE_PROPERTYGET:
            property_get.emplace(symbol, raw);
            member->kind = MEMBER_PROPERTY;
            member->access = com_access;
            break;
        case INVOKE_PROPERTYPUT:
            property_put.emplace(symbol, raw);
            member->kind = MEMBER_PROPERTY;
            member->assign = com_assign;
            break;
        case INVOKE_PROPERTYPUTREF:
            property_putref.emplace(symbol, raw);
            member->kind = MEMBER_PROPERTY;
            break;
        default: break;
        }
    }
}

// Until add_interface has taken them over, info and attr belong to this function, and every
// earlier way out has to release both, attributes first.
int COM_Interface::marshal_com_interface(VmStack* stack, Dispatch* dispatch, COM_Interface** out) {
    TARVOKIT_TRACE();
    TypeInfo* info = nullptr;
    // The error is returned here and not thrown, so callers have to check the result as well as
    // expect exceptions.
    if (dispatch->get_type_info(0, &info) != S_OK || info == nullptr) return error_class_definition_not_found;
    TypeAttr* attr = nullptr;
    if (info->get_type_attr(&attr) != S_OK) {
        info->release();
        return error_class_definition_not_found;
    }
    VmState* vm = stack->vm;
    SymbolName name(String(guid_to_text(attr->guid).c_str()), &vm->symbols);
    // The interface id is the class name, so objects of different servers with the same interface
    // share one class. The cast gives null if some other kind of class has that name.
    if (auto* known = dynamic_cast<COM_Interface*>(vm->classes.find(name.id))) {
        info->release_type_attr(attr);
        info->release();
        *out = known;
        return 0;
    }
    auto iface = std::make_unique<COM_Interface>(name);
    if (!is_interface_kind(attr->kind)) {
        info->release_type_attr(attr);
        info->release();
        throw RuntimeError(error_feature_not_available);
    }
    // A dispatch interface is filed under the general dispatch id, an ordinary interface under its
    // own.
    Guid first_id = attr->kind == TKIND_INTERFACE ? attr->guid : iid_dispatch;
    // info and attr are owned by iface from this call on, so the error paths below release only
    // the other half.
    iface->add_interface(stack, first_id, info, attr);
    // The other half of a dual interface, when there is one; without it the
    // first half's members stay.
    uint32_t ref = 0;
    TypeInfo* other = nullptr;
    // Index -1 asks a dual interface for its counterpart; failure simply means there is none.
    if (info->get_ref_type_of_impl_type(-1, &ref) == S_OK && info->get_ref_type_info(ref, &other) == S_OK) {
        TypeAttr* other_attr = nullptr;
        if (other->get_type_attr(&other_attr) != S_OK) {
            other->release();
            throw RuntimeError(error_feature_not_available);
        }
        if (!is_interface_kind(other_attr->kind)) {
            other->release_type_attr(other_attr);
            other->release();
            throw RuntimeError(error_feature_not_available);
        }
        Guid id = other_attr->kind == TKIND_INTERFACE ? other_attr->guid : iid_dispatch;
        iface->add_interface(stack, id, other, other_attr);
    }
    // Compiled before it is registered, because other threads can find the class as soon as the
    // registry has it.
    iface->compile(stack->vm);
    // Another thread may have registered the same interface meanwhile: the
    // registry keeps the first, and owns this one too.
    Class* registered = vm->classes.add(std::move(iface));
    *out = static_cast<COM_Interface*>(registered);
    return 0;
}

// ---- COM_Class ----

COM_Class::COM_Class(SymbolName const& name, COM_Interface* iface, Guid const& clsid)
    : Class(name, nullptr), interface(iface), clsid(clsid) {}

// Starts a server only to read its type information and lets it go again; objects made later from
// the class each start their own. `out` is set only when 0 is returned.
int COM_Class::create_class_from_prog_id(VmStack* stack, String const& prog_id, COM_Class** out) {
    TARVOKIT_TRACE();
    Guid clsid;
    if (clsid_from_prog_id(prog_id.u8str(), &clsid) != S_OK) return error_class_definition_not_found;
    Dispatch* probe = nullptr;
    if (automation::create_instance(clsid, all_server_contexts, iid_dispatch, &probe) != S_OK ||
        probe == nullptr)
        return error_class_definition_not_found;
    COM_Interface* iface = nullptr;
    int rc;
    try {
        rc = COM_Interface::marshal_com_interface(stack, probe, &iface);
    } catch (...) {
        // marshal_com_interface can throw as well as return an error, and the probe has to be
        // released either way.
        probe->release();
        throw;
    }
    // The interface class keeps type information but not the probe, so the server is no longer
    // needed.
    probe->release();
    if (rc != 0) return rc;
    auto cls = std::make_unique<COM_Class>(SymbolName(prog_id, &stack->vm->symbols), iface, clsid);
    cls->compile(stack->vm);
    *out = cls.release();
    // The caller owns the new class; its interface belongs to the registry.
    return 0;
}

// The object gets the interface as its class and not this COM_Class, which is what interface_of
// relies on. The reference from the new server passes to the COM_Object.
void COM_Class::create_instance(VmStack*, Object** out) {
    TARVOKIT_TRACE();
    Dispatch* d = nullptr;
    if (automation::create_instance(clsid, all_server_contexts, iid_dispatch, &d) != S_OK || d == nullptr)
        throw RuntimeError(error_user_defined);
    *out = new COM_Object(interface, d);
}

// ---- COM_Object ----

COM_Object::COM_Object(Class* cls, Dispatch* dispatch) : Object(cls), dispatch(dispatch) {}

// Gives up the one reference taken over by the constructor.
COM_Object::~COM_Object() {
    if (dispatch != nullptr) dispatch->release();
}

// The caller gets a reference of its own and has to release it; com_marshal_value leaves that to
// the clearing of the argument.
bool COM_Object::get_dispatch(Dispatch** out) {
    if (dispatch == nullptr) return false;
    dispatch->add_ref();
    *out = dispatch;
    return true;
}

// ---- member callbacks ----

namespace {

// The cast holds because add_interface installs these callbacks on members of a COM_Interface, so
// the part that holds the member has that class.
COM_Interface const* interface_of(VmStack* stack) {
    return static_cast<COM_Interface const*>(stack->class_part->cls);
}

// The three callbacks differ in the map they search and the flag they pass. A name found only
// under another invoke kind raises a property-not-found error in com_call.
void com_call_method(VmStack* stack, size_t argc, Variant* result) {
    com_call(stack, stack->member_symbol, stack->class_part, argc, result, interface_of(stack)->methods,
             DISPATCH_METHOD);
}

void com_access(VmStack* stack, size_t argc, Variant* result) {
    com_call(stack, stack->member_symbol, stack->class_part, argc, result,
             interface_of(stack)->property_get, DISPATCH_PROPERTYGET);
}

// argc includes the assigned value, and the null result is allowed because com_call returns from a
// put before it would use it.
void com_assign(VmStack* stack, size_t argc) {
    com_call(stack, stack->member_symbol, stack->class_part, argc, nullptr,
             interface_of(stack)->property_put, DISPATCH_PROPERTYPUT);
}

}  // namespace

}  // namespace tarvokit
