// Member-table servers: type information over rows, and invoke routing.
#include "platform/automation/member_table.h"

#include <new>
#include <string>

namespace tarvokit::automation {

namespace {

// Answers type queries and routes invokes from a table of member rows. The type information builds
// one function description per row when it is constructed, and later hands out pointers to these.
// The dispatch object looks names and member ids up in its own half first and then in the other
// half of a dual interface, and passes the row it finds to the server's call function.
uint32_t units_of(char16_t const* name) {
    return static_cast<uint32_t>(std::char_traits<char16_t>::length(name));
}

// The invoke kind a flag asks for (a method may be read like a property).
bool kind_matches(int32_t kind, uint16_t flags) {
    // One matching flag is enough, so a caller may combine flags and let the table decide which
    // kind the member has.
    if (flags & DISPATCH_METHOD && kind == INVOKE_FUNC) return true;
    if (flags & DISPATCH_PROPERTYGET && kind == INVOKE_PROPERTYGET) return true;
    if (flags & DISPATCH_PROPERTYPUT && kind == INVOKE_PROPERTYPUT) return true;
    return flags & DISPATCH_PROPERTYPUTREF && kind == INVOKE_PROPERTYPUTREF;
}

bool same_name(char16_t const* a, char16_t const* b) {
    for (;; ++a, ++b) {
        // Only ASCII letters are folded: 'a' (0x61) becomes 'A' (0x41). Other units must match
        // exactly.
        char16_t x = *a >= u'a' && *a <= u'z' ? static_cast<char16_t>(*a - 32) : *a;
        char16_t y = *b >= u'a' && *b <= u'z' ? static_cast<char16_t>(*b - 32) : *b;
        if (x != y) return false;
        // Both strings end here, since a shorter name would already have differed at its
        // terminator.
        if (x == u'\0') return true;
    }
}

}  // namespace

MemberTableInfo::MemberTableInfo(Guid const& guid, int32_t kind, std::vector<MemberRow> rows)
    : guid(guid), kind(kind), rows_(std::move(rows)) {
    descs_.reserve(rows_.size());
    // Each description points into its row's own parameter vector, so rows_ must not change after
    // construction.
    for (MemberRow const& r : rows_)
        descs_.push_back({r.memid, r.invoke_kind, static_cast<int16_t>(r.params.size()), r.params.data(),
                          {VT_VARIANT, nullptr, 0}});
}

int32_t MemberTableInfo::get_type_attr(TypeAttr** out) {
    *out = new (std::nothrow) TypeAttr{guid, kind, static_cast<uint16_t>(rows_.size()), alias_type};
    return *out != nullptr ? S_OK : E_FAIL;
}

void MemberTableInfo::release_type_attr(TypeAttr* attr) { delete attr; }

int32_t MemberTableInfo::get_func_desc(uint32_t index, FuncDesc** out) {
    // The index is the row's position, so a property with a getter and a setter takes two indexes
    // under one member id.
    if (index >= descs_.size()) return E_FAIL;
    *out = &descs_[index];
    return S_OK;
}

int32_t MemberTableInfo::get_documentation(int32_t memid, bstr* name) {
    // Rows that share a member id are not told apart: the first one supplies the name.
    for (MemberRow const& r : rows_) {
        if (r.memid != memid) continue;
        *name = alloc_string(r.name, units_of(r.name));
        return *name != nullptr ? S_OK : E_FAIL;
    }
    return E_FAIL;
}

int32_t MemberTableInfo::get_ref_type_of_impl_type(int32_t index, uint32_t* ref_type) {
    if (index != -1 || other_half == nullptr) return E_FAIL;
    *ref_type = 0;
    return S_OK;
}

int32_t MemberTableInfo::get_ref_type_info(uint32_t ref_type, TypeInfo** out) {
    TypeInfo* found = nullptr;
    if (ref_type == 0)
        found = other_half;
    else if (ref_type <= referenced.size())
        found = referenced[ref_type - 1];
    if (found == nullptr) return E_FAIL;
    // The caller receives a reference of its own, which it must release.
    found->add_ref();
    *out = found;
    return S_OK;
}

MemberRow const* MemberTableInfo::find(int32_t memid, int32_t invoke_kind) const {
    for (MemberRow const& r : rows_)
        if (r.memid == memid && r.invoke_kind == invoke_kind) return &r;
    return nullptr;
}

void MemberTableDispatch::release() {
    // The count starts at 1 for the creator. Acquire-release order lets the thread that drops the
    // last reference see the other threads' writes before it deletes the object.
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

int32_t MemberTableDispatch::get_type_info(uint32_t index, TypeInfo** out) {
    if (index != 0) return E_FAIL;
    info_->add_ref();
    *out = info_;
    return S_OK;
}

// The halves of the interface: this one and the other of a dual one.
template <typename Fn>
bool MemberTableDispatch::for_each_half(Fn&& fn) const {
    MemberTableInfo const* half = info_;
    // The bound of two ends the walk even when the two halves point at each other.
    for (int h = 0; h < 2 && half != nullptr; ++h, half = half->other_half)
        if (fn(*half)) return true;
    return false;
}

int32_t MemberTableDispatch::get_ids_of_names(char16_t const* const* names, uint32_t count, int32_t* ids) {
    int32_t rc = S_OK;
    for (uint32_t i = 0; i < count; ++i) {
        // -1 marks a name as not found, so no row can use -1 as its member id and still be found
        // by name.
        ids[i] = -1;
        for_each_half([&](MemberTableInfo const& half) {
            for (MemberRow const& r : half.rows())
                if (same_name(r.name, names[i])) {
                    ids[i] = r.memid;
                    return true;
                }
            return false;
        });
        // The loop goes on after an unknown name, so the ids of the other names are still filled
        // in.
        if (ids[i] == -1) rc = DISP_E_UNKNOWNNAME;
    }
    return rc;
}

int32_t MemberTableDispatch::invoke(int32_t memid, uint16_t flags, DispParams* params, AutoVariant* result,
                                    ExceptionInfo* exception, uint32_t*) {
    MemberRow const* row = nullptr;
    for_each_half([&](MemberTableInfo const& half) {
        // The order settles combined flags: with method and property get (1 | 2 = 3), a function
        // row wins over a getter in the same half.
        for (int32_t kind : {INVOKE_FUNC, INVOKE_PROPERTYGET, INVOKE_PROPERTYPUT, INVOKE_PROPERTYPUTREF})
            if (kind_matches(kind, flags) && (row = half.find(memid, kind)) != nullptr) return true;
        return false;
    });
    if (row == nullptr) return DISP_E_MEMBERNOTFOUND;
    // Only an excess is refused. A row with two parameters lets 0, 1 or 2 arguments through, so
    // call must cope with missing ones. The value of a put counts as an argument and needs a
    // declared parameter.
    if (params->arg_count > row->params.size()) return DISP_E_BADPARAMCOUNT;
    return call(*row, params, result, exception);
}

}  // namespace tarvokit::automation
