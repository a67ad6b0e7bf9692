// Plain property access through a member site, inline in the interpreter's
// loop: a read or write without subscripts whose object is a variable of
// the frame (THIS.n, o.n) goes straight to the stored value when the
// operation's member site knows the property for the object's class. The
// full paths (vm/member_ops.cpp) learn what the site does not know yet and
// handle everything else: hooks (_ACCESS, _ASSIGN), members added at run
// time, parts below the first, values that are counted, threads.
#pragma once

#include "vm/objects/member_scope.h"
#include "vm/objects/object.h"
#include "vm/objects/user_class.h"
#include "program/member_site.h"
#include "vm/method_frames.h"
#include "vm/vm_stack.h"

namespace tarvokit {

// The part holding the plain property that `site` knows for the object in
// `root`, and the index of its value there, when the property is in the
// object's first part, that part still reads its class's tables, the
// running code may reach the property, and the process has one thread (no
// other section can be open on the part). Null when the full path must run.
[[gnu::always_inline]] inline UserObject* site_property_part(VmStack const* stack,
                                                             Variant const* root,
                                                             MemberSite const& site,
                                                             uint64_t* index) noexcept {
    if (root->type != type_object) return nullptr;
    object_ctl_st const* control = root->o.control;
    if (control == nullptr || control->strong.load() == 0 || !process_has_one_thread())
        return nullptr;
    Object* self = payload_object(*root);
    MemberSiteEntry const* e = nullptr;
    if (cached_part(site, self, &e) != self || e->index == MemberSiteEntry::no_index ||
        !member_visible(stack, self, self, e->visibility))
        return nullptr;
    *index = e->index;
    // A plain property of a user class's part: the part is a UserObject.
    return static_cast<UserObject*>(self);
}

}  // namespace tarvokit
