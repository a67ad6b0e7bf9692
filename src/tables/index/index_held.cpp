// An entry held back: the new record's entry of a plain tag in a file no
// other process opens, kept beside the tree instead of in it until the
// record's next change of the key takes it back or anything else that
// reads or changes the tag puts it in (see Index::hold_entry).
//
// APPEND BLANK gives a record its blank key, which sorts first, and the
// REPLACE after it moves the key to where the record belongs: inserted at
// once, that entry would be deleted again a statement later. Held back,
// it costs neither the insert nor the delete, and the tree is the same as
// the other way whenever anything looks at it.
#include <cstring>

#include "tables/index/index.h"
#include "tables/index/index_file.h"

namespace tarvokit {

bool Index::may_hold() const noexcept {
    return !header_.binary && !header_.candidate && !header_.unique && !file_->shared();
}

// The tag is as if the entry were in: positions taken before are stale.
void Index::hold_entry(uint8_t const* key, uint64_t record) {
    if (held_.valid) put_held();
    file_->add_holder(this);
    std::memcpy(held_.key, key, header_.key_length);
    held_.record = record;
    held_.valid = true;
    ++changes_;
}

bool Index::take_held(uint8_t const* key, uint64_t record) noexcept {
    if (!held_.valid || held_.record != record || std::memcmp(held_.key, key, header_.key_length) != 0)
        return false;
    drop_held();
    return true;
}

void Index::drop_held() noexcept {
    if (!held_.valid) return;
    held_.valid = false;
    file_->remove_holder(this);
}

// The entry was checked when it was held (check_update at its append),
// and the tree has not changed since: every change of it puts the entry
// in first. The insert belongs to the run, not to the statement under way
// (a check that refuses that statement keeps it). The way it leaves is the
// record's inserted_way, for the check of the entry's delete.
void Index::put_held() {
    if (!held_.valid) return;
    drop_held();  // before the insert's descent, which would come back here
    bool const took_lock = !file_->locked();
    if (took_lock) file_->lock();
    bool const own_scope = !file_->in_changes();
    if (own_scope) file_->begin_changes(true);
    bool const scope_marked = file_->enter_run_change();
    try {
        inserted_way = insert_key(held_.key, held_.record);
    } catch (...) {
        file_->spoil_run();
        file_->leave_run_change(scope_marked);
        if (own_scope) file_->end_changes(false);
        if (took_lock) file_->unlock();
        throw;
    }
    file_->leave_run_change(scope_marked);
    if (own_scope) file_->end_changes(true);
    if (took_lock) file_->unlock();
}

}  // namespace tarvokit
