// A table travelled in the order of its controlling tag: top, bottom,
// next and previous bound by the tag's direction, seeks by key and by key
// and record, and the accessors of the current key and leaf.
#include <cstring>

#include "tables/dbf/busy_mark.h"
#include "tables/dbf/dbf_exception.h"
#include "tables/dbf/dbf_file.h"
#include "tables/index/index.h"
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
    travel([&] {
        if (eof_) {
            order_->go_bottom(&leaf_, &key_it_);
            key_it_.entry = leaf_.count;
        } else {
            go_to_in_index(nullptr);
        }
    });
}

void DbfFile::forget_leaf() noexcept {
    leaf_ = index_node_st{};
    key_it_ = key_iterator_st{};
}

// The leaf of the current record (past the last key at the end of file).
void DbfFile::find_leaf_again() {
    if (eof_ || recno_ < 1 || recno_ > record_count_) {
        order_->go_bottom(&leaf_, &key_it_);
        key_it_.entry = leaf_.count;
        return;
    }
    go_to_in_index(nullptr);
}

Index const* DbfFile::need_order() const {
    if (order_ == nullptr) throw dbf_error_no_index_selected();
    return order_;
}

// The record of the iterator's entry becomes the current record; a key
// naming a record the table does not have is damage of the index.
void DbfFile::go_to_entry() {
    try {
        go_to_in_file(key_it_.pointer);
    } catch (dbf_error_record_out_of_range const&) {
        throw dbf_index_file_corrupted(cdx_.get());
    }
}

void DbfFile::to_blank_position() {
    to_blank();
    old_from_current();
}

void DbfFile::go_top_in_index() {
    bof_ = false;
    travel([&] { order_->go_top(&leaf_, &key_it_); });
    if (leaf_.count > 0 && key_it_.entry >= 0 && key_it_.entry < leaf_.count) {
        go_to_entry();
        return;
    }
    // An empty tag: the top of travel is both ends, its bottom the end.
    to_blank_position();
    eof_ = true;
    bof_ = !descending_travel_;
}

void DbfFile::go_bottom_in_index() {
    bof_ = false;
    travel([&] { order_->go_bottom(&leaf_, &key_it_); });
    if (leaf_.count > 0 && key_it_.entry >= 0 && key_it_.entry < leaf_.count) {
        go_to_entry();
        return;
    }
    to_blank_position();
    eof_ = true;
    bof_ = descending_travel_;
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
    bof_ = false;
    travel([&] {
        if (!leaf_known()) find_leaf_again();
        order_->go_next(&leaf_, &key_it_);
    });
    if (key_it_.entry >= 0 && key_it_.entry < leaf_.count) go_to_entry();
    else off_the_end(forward);
}

void DbfFile::go_prev_in_index() {
    bool forward = descending_travel_;
    if (forward && eof_) return;
    bof_ = false;
    travel([&] {
        if (!leaf_known()) find_leaf_again();
        order_->go_prev(&leaf_, &key_it_);
    });
    if (key_it_.entry >= 0 && key_it_.entry < leaf_.count) go_to_entry();
    else off_the_end(forward);
}

void DbfFile::go_to_in_index(VmStack* stack) {
    uint8_t key[idx_max_key];
    order_->eval_key(this, key);
    travel([&] {
        if (order_->seek_record(key, recno_, &leaf_, &key_it_) != seek_found)
            order_->go_bottom(&leaf_, &key_it_);
    });
    (void)stack;
}

bool DbfFile::seek(uint8_t const* key, size_t length, int acceptance, SeekDir direction, bool near) {
    TARVOKIT_TRACE();
    BusyMark busy(this);
    need_order();
    bof_ = false;
    if (direction == seek_current) direction = descending_travel_ ? seek_backward : seek_forward;
    SeekResult r = travel([&] { return order_->seek(key, length, &leaf_, &key_it_, direction, acceptance); });
    if (r == seek_found || (r == seek_nearest && (acceptance & seek_beyond))) {
        go_to_entry();
        return true;
    }
    if (near && r == seek_nearest) {
        go_to_entry();
        return false;
    }
    go_eof();
    return false;
}

bool DbfFile::seek_unique(uint8_t const* key, uint64_t record) {
    TARVOKIT_TRACE();
    BusyMark busy(this);
    need_order();
    bof_ = false;
    if (travel([&] { return order_->seek_record(key, record, &leaf_, &key_it_); }) == seek_found) {
        go_to_entry();
        return true;
    }
    go_eof();
    return false;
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
