// Servers described by a member table: a generic type information over a
// static table of members, and a dispatch base that routes invoke by member
// id to the server's own code. A host or plug-in then writes only the
// table and one call function.
#pragma once

#include <atomic>
#include <cstddef>
#include <vector>

#include "platform/automation/dispatch.h"

namespace tarvokit::automation {

// One member of one invoke kind.
struct MemberRow {
    char16_t const* name;
    int32_t memid;
    int32_t invoke_kind;  // InvokeKind
    std::vector<TypeDesc> params;
};

// Type information over the rows; it lives as long as the server's code
// (usually static), so add_ref and release do nothing. VT_USERDEFINED types
// refer to `referenced[ref_type - 1]`; the other half of a dual interface is
// reference 0.
class MemberTableInfo : public TypeInfo {
public:
    MemberTableInfo(Guid const& guid, int32_t kind, std::vector<MemberRow> rows);

    void add_ref() override {}
    void release() override {}
    int32_t get_type_attr(TypeAttr** out) override;
    void release_type_attr(TypeAttr* attr) override;
    int32_t get_func_desc(uint32_t index, FuncDesc** out) override;
    void release_func_desc(FuncDesc*) override {}
    int32_t get_documentation(int32_t memid, bstr* name) override;
    int32_t get_ref_type_of_impl_type(int32_t index, uint32_t* ref_type) override;
    int32_t get_ref_type_info(uint32_t ref_type, TypeInfo** out) override;

    // The row with the member id and the invoke kind, or null.
    MemberRow const* find(int32_t memid, int32_t invoke_kind) const;
    std::vector<MemberRow> const& rows() const { return rows_; }

    Guid const guid;
    int32_t const kind;
    TypeDesc alias_type{VT_EMPTY, nullptr, 0};  // for TKIND_ALIAS
    MemberTableInfo* other_half = nullptr;
    std::vector<TypeInfo*> referenced;

private:
    std::vector<MemberRow> rows_;
    std::vector<FuncDesc> descs_;
};

// A counted server object that answers with `info` and hands every invoke
// of a known member to `call`.
class MemberTableDispatch : public Dispatch {
public:
    explicit MemberTableDispatch(MemberTableInfo* info) : info_(info) {}

    void add_ref() override { refs_.fetch_add(1, std::memory_order_relaxed); }
    void release() override;
    int32_t get_type_info(uint32_t index, TypeInfo** out) override;
    int32_t get_ids_of_names(char16_t const* const* names, uint32_t count, int32_t* ids) override;
    // DISP_E_MEMBERNOTFOUND for a member id (or invoke kind) not in the
    // table, DISP_E_BADPARAMCOUNT for more arguments than declared.
    int32_t invoke(int32_t memid, uint16_t flags, DispParams* params, AutoVariant* result,
                   ExceptionInfo* exception, uint32_t* arg_error) override;

protected:
    virtual ~MemberTableDispatch() = default;
    // result is null for puts.
    virtual int32_t call(MemberRow const& row, DispParams* params, AutoVariant* result,
                         ExceptionInfo* exception) = 0;

private:
    template <typename Fn>
    bool for_each_half(Fn&& fn) const;

    MemberTableInfo* info_;
    std::atomic<int32_t> refs_{1};
};

}  // namespace tarvokit::automation
