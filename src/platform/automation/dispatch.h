// The automation layer's interfaces: a dispatch object (members called by
// member id with tagged values) and the type information that describes
// its members. Servers implement them in-process; there are no apartments:
// a server is called on its caller's thread.
#pragma once

#include <cstdint>

#include "platform/automation/auto_variant.h"
#include "platform/automation/guid.h"

namespace tarvokit::automation {

// Results of interface calls: 0, or a failure code.
constexpr int32_t S_OK = 0;
constexpr int32_t E_FAIL = static_cast<int32_t>(0x80004005u);
constexpr int32_t E_NOINTERFACE = static_cast<int32_t>(0x80004002u);
constexpr int32_t DISP_E_MEMBERNOTFOUND = static_cast<int32_t>(0x80020003u);
constexpr int32_t DISP_E_UNKNOWNNAME = static_cast<int32_t>(0x80020006u);
constexpr int32_t DISP_E_EXCEPTION = static_cast<int32_t>(0x80020009u);
constexpr int32_t DISP_E_BADPARAMCOUNT = static_cast<int32_t>(0x8002000Eu);
constexpr int32_t REGDB_E_CLASSNOTREG = static_cast<int32_t>(0x80040154u);
constexpr int32_t CO_E_CLASSSTRING = static_cast<int32_t>(0x800401F3u);

// Invoke flags.
enum : uint16_t {
    DISPATCH_METHOD = 1,
    DISPATCH_PROPERTYGET = 2,
    DISPATCH_PROPERTYPUT = 4,
    DISPATCH_PROPERTYPUTREF = 8,
};
constexpr int32_t DISPID_PROPERTYPUT = -3;

// Arguments of one invoke, the last argument first; named ids (only
// DISPID_PROPERTYPUT is used) name the first named_count of them.
struct DispParams {
    AutoVariant* args;
    int32_t* named_ids;
    uint32_t arg_count;
    uint32_t named_count;
};

// What a server reports with DISP_E_EXCEPTION; description is owned.
struct ExceptionInfo {
    uint16_t code;
    bstr description;
};

enum TypeKind : int32_t {
    TKIND_ENUM = 0,
    TKIND_RECORD = 1,
    TKIND_MODULE = 2,
    TKIND_INTERFACE = 3,
    TKIND_DISPATCH = 4,
    TKIND_COCLASS = 5,
    TKIND_ALIAS = 6,
    TKIND_UNION = 7,
};

enum InvokeKind : int32_t {
    INVOKE_FUNC = 1,
    INVOKE_PROPERTYGET = 2,
    INVOKE_PROPERTYPUT = 4,
    INVOKE_PROPERTYPUTREF = 8,
};

// A declared type: VT_PTR and VT_SAFEARRAY point to the element type,
// VT_USERDEFINED names a referenced type description.
struct TypeDesc {
    uint16_t vt;
    TypeDesc const* element;
    uint32_t ref_type;
};

struct TypeAttr {
    Guid guid;
    int32_t kind;             // TypeKind
    uint16_t function_count;
    TypeDesc alias_type;      // for TKIND_ALIAS
};

struct FuncDesc {
    int32_t memid;
    int32_t invoke_kind;      // InvokeKind
    int16_t param_count;
    TypeDesc const* params;   // param_count of them
    TypeDesc result;
};

class TypeInfo {
public:
    virtual void add_ref() = 0;
    virtual void release() = 0;
    virtual int32_t get_type_attr(TypeAttr** out) = 0;
    virtual void release_type_attr(TypeAttr* attr) = 0;
    virtual int32_t get_func_desc(uint32_t index, FuncDesc** out) = 0;
    virtual void release_func_desc(FuncDesc* desc) = 0;
    // The member's name as a new string (freed by the caller).
    virtual int32_t get_documentation(int32_t memid, bstr* name) = 0;
    // index -1: the other half of a dual interface.
    virtual int32_t get_ref_type_of_impl_type(int32_t index, uint32_t* ref_type) = 0;
    virtual int32_t get_ref_type_info(uint32_t ref_type, TypeInfo** out) = 0;

protected:
    ~TypeInfo() = default;
};

class Dispatch {
public:
    virtual void add_ref() = 0;
    virtual void release() = 0;
    virtual int32_t get_type_info(uint32_t index, TypeInfo** out) = 0;
    virtual int32_t get_ids_of_names(char16_t const* const* names, uint32_t count, int32_t* ids) = 0;
    // result may be null (puts); exception is filled for DISP_E_EXCEPTION.
    virtual int32_t invoke(int32_t memid, uint16_t flags, DispParams* params, AutoVariant* result,
                           ExceptionInfo* exception, uint32_t* arg_error) = 0;

protected:
    ~Dispatch() = default;
};

}  // namespace tarvokit::automation
