// A table travelled in the order of its controlling tag: top, bottom,
// next and previous bound by the tag's direction, seeks by key and by key
// and record, and the accessors of the current key and leaf.
//
// A shared index may change under a walk. Every move (top, bottom, a step,
// a seek) reads the tag and then its record without a lock, and counts only
// when the index's change stamp after it is the one of the look before it:
// no other process's change began or ended in between, so the record and
// its keys are both as before a change or both as after it. A move that
// overlapped a change is made again with the lock byte held shared, which
// waits out the writer and keeps the next one out (see move_whole); a step
// whose leaf changed since it was read finds its entry again in the tag as
// it is now. Only a change mark a dead writer left is damage.
#include <cstring>

#include "tables/dbf/busy_mark.h"
#include "tables/dbf/dbf_file.h"
#include "tables/format/dbf_exception.h"
#include "tables/index/index.h"
#include "tables/index/index_file.h"
#include "tarvokit/trace.h"

namespace tarvokit {

void DbfFile::set_order(Index* tag) {
    order_ = tag;
    if (tag == nullptr) return;
    descending_travel_ = tag->descending();
    if (descending_travel_) {
        top_ = &DbfFile::go_bottom_in_index;
        bottom_ = &DbfFile::go_top_in_index;
        next_ = &DbfFile::go_prev_in_index;
        prev_ = &DbfFile::go_next_in_index;
    } else {
        top_ = &DbfFile::go_top_in_index;
        bottom_ = &DbfFile::go_bottom_in_index;
        next_ = &DbfFile::go_next_in_index;
        prev_ = &DbfFile::go_prev_in_index;
    }
    if (eof_) {
        read_tag([&] { order_->go_bottom(&leaf_, &key_it_); });
        key_it_.entry = leaf_.count;
    } else {
        go_to_in_index(nullptr);
    }
}

void DbfFile::forget_leaf() noexcept {
    leaf_ = index_node_st{};
    key_it_ = key_iterator_st{};
}

// The leaf of the current record (past the last key at the end of file).
void DbfFile::find_leaf_again() {
    if (eof_ || recno_ < 1 || recno_ > record_count_) {
        read_tag([&] { order_->go_bottom(&leaf_, &key_it_); });
        key_it_.entry = leaf_.count;
        return;
    }
    go_to_in_index(nullptr);
}

Index const* DbfFile::need_order() const {
    if (order_ == nullptr) throw dbf_error_no_index_selected();
    return order_;
}

// The record of the iterator's entry becomes the current record. In a
// shared index an entry beyond the header's count belongs to an append
// still under way (its writer puts the header down before it lets the
// index go): its writer is waited out first. A key naming a record the
// table does not have after that is damage of the index.
void DbfFile::go_to_entry() {
    if (key_it_.pointer > record_count_ && reads_shared_index()) {
        refresh_dbf_header();
        if (key_it_.pointer > record_count_) {
            settle_index();
            refresh_dbf_header();
        }
    }
    try {
        go_to_in_file(key_it_.pointer);
    } catch (dbf_error_record_out_of_range const&) {
        order_->corrupted();
    }
}

void DbfFile::to_blank_position() {
    to_blank();
    old_from_current();
}

// ---- tags shared with other processes ----

// Whether another process may change the index while this one reads it.
bool DbfFile::reads_shared_index() const noexcept {
    return cdx_ && cdx_->shared() && !cdx_->locked();
}

// Runs one read of the controlling tag. In a shared index a read that
// finds the tree inconsistent may have met another process's change in
// its middle: the read waits until no writer holds the index lock and
// runs again, up to a bound (a tree still inconsistent then is damaged).
// A file found damaged earlier is looked at again first: the next writer
// repairs a change a dead process cut short.
template <class Read>
void DbfFile::read_tag(Read&& read) {
    if (cdx_ && cdx_->damaged()) repair_index_for_reading();
    try {
        if (!reads_shared_index()) {
            read();
            leaf_changes_ = order_->changes();
            return;
        }
        if (cdx_->damaged()) settle_index();
        for (int tries = 0;; ++tries) {
            try {
                read();
                leaf_changes_ = order_->changes();
                return;
            } catch (dbf_index_file_corrupted const&) {
                if (tries == settle_tries || !settle_index()) throw;
            }
        }
    } catch (...) {
        // No node half-travelled stays behind: the next step finds the
        // current record's key again.
        forget_leaf();
        throw;
    }
}

// After waiting out a writer: every tag's header is read again and the
// walk's position must be found again.
bool DbfFile::settle_index() {
    bool sound = cdx_->settle();
    if (sound)
        for (auto const& t : tags_) t->reload_header();
    leaf_changes_ = ~uint64_t{0};
    return sound;
}

// Runs a move through the controlling tag and onto its record (`move`
// takes whether it is made again). In a shared index the change stamp is
// looked at after it: unchanged, the move read no change half made.
// Otherwise, or when it failed while the stamp changed, the move is made
// again under a shared hold of the lock byte, from the tag's header as it
// is then; a mark found under the hold was left by a dead writer and the
// move raises dbf_index_file_corrupted (a repair under way is waited for).
//
// The first try is guarded: tag headers checked since the last look at the
// stamp are taken as they are, since the look after the move proves that
// nothing changed since then (one read of the index file per move).
template <class Move>
void DbfFile::move_whole(Move&& move) {
    if (!reads_shared_index()) return move(false);
    struct Guard {
        IndexFile* file;
        explicit Guard(IndexFile* f) : file(f) { file->guard_move(true); }
        ~Guard() { file->guard_move(false); }
    };
    try {
        {
            Guard guard(cdx_.get());
            move(false);
        }
        if (cdx_->stamp_unchanged()) return;
    } catch (dbf_exception const&) {
        if (cdx_->stamp_unchanged()) throw;
    }
    cdx_->hold_shared();
    try {
        if (cdx_->damaged()) throw dbf_index_file_corrupted(cdx_.get());
        order_->check_version();
        leaf_changes_ = ~uint64_t{0};
        move(true);
    } catch (...) {
        cdx_->release_shared();
        throw;
    }
    cdx_->release_shared();
}

void DbfFile::place_in_tag(tag_place_st* place) const {
    std::memcpy(place->key, key_it_.key, order_->key_length());
    place->record = key_it_.pointer;
    place->where = key_it_.entry < 0 ? -1 : key_it_.entry >= leaf_.count ? 1 : 0;
}

// One step up (or down) the controlling tag's keys from the entry `from`.
// When the tag changed since the leaf was read (or the step is made again),
// the entry is found again by its key and record; if it is gone, the step
// ends on the first entry beyond the place it had.
void DbfFile::step_in_tag(tag_place_st const& from, bool up, bool again) {
    read_tag([&] {
        if ((again || order_->changes() != leaf_changes_) &&
            find_entry_again(from.key, from.record, from.where, up))
            return;
        if (up) order_->go_next(&leaf_, &key_it_);
        else order_->go_prev(&leaf_, &key_it_);
    });
}

// A step onto the next entry up (down) and its record, or off the end of
// the tag that lies that way (`forward`: the end of file). Made again, it
// starts from the same entry and record.
void DbfFile::step_whole(bool up, bool forward) {
    bof_ = false;
    uint64_t from_recno = recno_;
    bool from_eof = eof_;
    bool leaf_was_known = leaf_known();
    tag_place_st from;
    move_whole([&](bool again) {
        if (again) {
            eof_ = from_eof;
            bof_ = false;
            recno_ = from_recno;
            if (!leaf_was_known) {
                // The record's key is found again from the record itself.
                forget_leaf();
                if (!from_eof && from_recno >= 1 && from_recno <= record_count_)
                    go_to_in_file(from_recno);
            }
        }
        if (!leaf_known()) find_leaf_again();
        if (!again || !leaf_was_known) place_in_tag(&from);
        step_in_tag(from, up, again);
        if (key_it_.entry >= 0 && key_it_.entry < leaf_.count) go_to_entry();
        else off_the_end(forward);
    });
}

// Places the iterator at the entry (key, record), or before the first key
// (`where` -1) or after the last one (1). True when that already is the
// end of the step: the entry is gone, or the walk stands at an end.
bool DbfFile::find_entry_again(uint8_t const* key, uint64_t record, int where, bool up) {
    if (where < 0) {
        order_->go_top(&leaf_, &key_it_);
        if (!up) key_it_.entry = -1;
        return true;
    }
    if (where > 0) {
        order_->go_bottom(&leaf_, &key_it_);
        if (up) key_it_.entry = leaf_.count;
        return true;
    }
    if (order_->seek_record(key, record, &leaf_, &key_it_) == seek_found) return false;
    // The iterator stands where the entry would be: on the entry after it.
    if (up && key_it_.entry >= leaf_.count) order_->go_next(&leaf_, &key_it_);
    if (!up) order_->go_prev(&leaf_, &key_it_);
    return true;
}

// ---- travel ----

void DbfFile::go_top_in_index() {
    move_whole([&](bool) {
        bof_ = false;
        read_tag([&] { order_->go_top(&leaf_, &key_it_); });
        if (leaf_.count > 0 && key_it_.entry >= 0 && key_it_.entry < leaf_.count) {
            go_to_entry();
            return;
        }
        at_both_ends();
    });
}

void DbfFile::go_bottom_in_index() {
    move_whole([&](bool) {
        bof_ = false;
        read_tag([&] { order_->go_bottom(&leaf_, &key_it_); });
        if (leaf_.count > 0 && key_it_.entry >= 0 && key_it_.entry < leaf_.count) {
            go_to_entry();
            return;
        }
        at_both_ends();
    });
}

// A tag with no entry (none of the records, or a FOR that takes none of
// them): its top and its bottom are both ends at once, past the last
// record, as those of an empty table in file order.
void DbfFile::at_both_ends() {
    to_blank_position();
    recno_ = record_count_ + 1;
    bof_ = eof_ = true;
}

// Off an end of the tag: past the last key in travel order is the end of
// file, before the first one the beginning (a descending tag travels its
// keys downwards, so its end of file lies below the lowest key).
void DbfFile::off_the_end(bool travelling_forward) {
    if (travelling_forward) {
        to_blank_position();
        recno_ = record_count_ + 1;
        eof_ = true;
        return;
    }
    // Before the first key: the current record stays, read again.
    if (recno_ >= 1 && recno_ <= record_count_) go_to_in_file(recno_);
    bof_ = true;
}

void DbfFile::go_next_in_index() {
    bool forward = !descending_travel_;
    if (forward && eof_) return;
    step_whole(true, forward);
}

void DbfFile::go_prev_in_index() {
    bool forward = descending_travel_;
    if (forward && eof_) return;
    step_whole(false, forward);
}

void DbfFile::go_to_in_index(VmStack* stack) {
    uint8_t key[idx_key_capacity];
    try {
        order_->eval_key(this, key);
    } catch (dbf_error_index_cannot_store_null const&) {
        // A stored record whose key its tag cannot hold: the field
        // descriptions no longer match what was written under them (a
        // damaged flags byte moves the null bits), so the table is damaged.
        throw dbf_error_file_corruption();
    }
    place_in_order(key);
    (void)stack;
}

void DbfFile::place_in_order(uint8_t const* key) {
    read_tag([&] {
        if (order_->seek_record(key, recno_, &leaf_, &key_it_) != seek_found)
            order_->go_bottom(&leaf_, &key_it_);
    });
}

bool DbfFile::seek(uint8_t const* key, size_t length, int acceptance, SeekDir direction, bool near) {
    TARVOKIT_TRACE();
    BusyMark busy(this);
    need_order();
    bof_ = false;
    if (direction == seek_current) direction = descending_travel_ ? seek_backward : seek_forward;
    bool found = false;
    move_whole([&](bool) {
        SeekResult r = seek_none;
        read_tag([&] { r = order_->seek(key, length, &leaf_, &key_it_, direction, acceptance); });
        found = r == seek_found || (r == seek_nearest && (acceptance & seek_beyond));
        if (found || (near && r == seek_nearest)) go_to_entry();
        else go_eof();
    });
    return found;
}

bool DbfFile::seek_unique(uint8_t const* key, uint64_t record) {
    TARVOKIT_TRACE();
    BusyMark busy(this);
    need_order();
    bof_ = false;
    bool found = false;
    move_whole([&](bool) {
        SeekResult r = seek_none;
        read_tag([&] { r = order_->seek_record(key, record, &leaf_, &key_it_); });
        found = r == seek_found;
        if (found) go_to_entry();
        else go_eof();
    });
    return found;
}

size_t DbfFile::eval_key(VmStack*, uint8_t* out) {
    need_order();
    return order_->eval_key(this, out);
}

size_t DbfFile::get_current_key(uint8_t* out, size_t size) const {
    size_t length = need_order()->key_length();
    std::memcpy(out, key_it_.key, size < length ? size : length);
    return length;
}

int32_t DbfFile::get_current_key_num() const {
    need_order();
    return key_it_.entry;
}

double DbfFile::get_current_key_pos() const {
    need_order();
    return key_it_.position;
}

int32_t DbfFile::get_current_num_keys() const {
    need_order();
    return leaf_.count;
}

uint32_t DbfFile::get_compact_max_prefix() const {
    need_order();
    return leaf_.duplicate_mask;
}

uint32_t DbfFile::get_compact_max_suffix() const {
    need_order();
    return leaf_.trailing_mask;
}

int64_t DbfFile::get_idx_leaf_offset() const {
    need_order();
    return static_cast<int64_t>(leaf_.offset);
}

}  // namespace tarvokit
