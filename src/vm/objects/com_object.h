// Automation objects as language objects: COM_Class (the class of a
// ProgID), COM_Interface (the members of one dispatch interface, read from
// its type information) and COM_Object (one server object), and the call
// that turns a member operation into a dispatch invoke.
//
// Interface classes are registered in the runtime's class registry under
// the braced text of their interface id: each is built once per runtime,
// shared by every object of that interface and freed with the runtime.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "vm/objects/class.h"
#include "vm/objects/object.h"
#include "platform/automation/dispatch.h"

namespace tarvokit {

constexpr size_t com_max_params = 16;

// What is known of one declared parameter beyond its element type.
struct com_param_st {
    uint8_t declared = 0;
    int32_t kind = 0;  // the referenced type kind: enum 0, dispatch 4, alias 6
    uint16_t vt = 0;   // the type to convert to
    automation::Guid iid{};
};

struct com_type_st {
    automation::TypeInfo* info;
    automation::TypeAttr* attr;
};

// One member of one invoke kind.
struct com_interface_member_st {
    SymbolName name;
    automation::bstr server_name = nullptr;
    com_type_st type{};
    automation::FuncDesc* function = nullptr;
    com_param_st params[com_max_params];
};

using com_member_map = std::map<uint64_t, com_interface_member_st*>;

class COM_Interface : public Class {
public:
    explicit COM_Interface(SymbolName const& name);
    ~COM_Interface() override;

    // The interface class of `dispatch` (built, compiled and registered on
    // first sight of its interface id); 0, or 1733 when it has no type
    // information. 1001 for a type that is no interface.
    static int marshal_com_interface(VmStack* stack, automation::Dispatch* dispatch, COM_Interface** out);

    // Defines the members of one type description; takes over info and attr.
    void add_interface(VmStack* stack, automation::Guid const& iid, automation::TypeInfo* info,
                       automation::TypeAttr* attr);

    std::unordered_map<automation::Guid, com_type_st, automation::GuidHash> type_infos;
    com_member_map methods, property_get, property_put, property_putref;
    std::multimap<uint64_t, std::unique_ptr<com_interface_member_st>> descriptions;

private:
    std::vector<com_type_st> kept_;  // every description taken over, released at the end
};

class COM_Class : public Class {
public:
    COM_Class(SymbolName const& name, COM_Interface* iface, automation::Guid const& clsid);

    // A COM_Object of the interface with a new server object; 1098 when the
    // server cannot be made.
    void create_instance(VmStack* stack, Object** out) override;

    // 0 and the class of the ProgID, or 1733 (unknown ProgID, no server, no
    // type information).
    static int create_class_from_prog_id(VmStack* stack, String const& prog_id, COM_Class** out);

    COM_Interface* interface;  // registered, not owned
    automation::Guid clsid;
};

class COM_Object : public Object {
public:
    // Takes over one reference of `dispatch`.
    COM_Object(Class* cls, automation::Dispatch* dispatch);
    ~COM_Object() override;

    bool get_dispatch(automation::Dispatch** out) override;

    automation::Dispatch* dispatch;
};

// One invoke of the member `symbol` of `members` on `object` with the argc
// arguments on the stack; result null for a put.
void com_call(VmStack* stack, uint32_t symbol, Object* object, size_t argc, Variant* result,
              com_member_map const& members, uint16_t flags);

// Conversions between values and the automation layer's tagged values;
// `declared` 13 means no declared type. `out` of unmarshal must hold no
// resource.
void com_marshal_value(Variant const* value, automation::AutoVariant* out, uint16_t declared,
                       uint16_t element);
void com_unmarshal_value(VmStack* stack, automation::AutoVariant* value, Variant* out);

}  // namespace tarvokit
