// Moving through a table in file order: top, bottom, next, previous, a
// record by number, end of file. Records the header counts are copied from
// the mapping of the file (see RecordMap), for shared tables too: the
// mapping shows other processes' writes at once, and a counted record is
// never cut by this engine (one another program cut from the file is
// damage). What the mapping does not hold is read from the file, one
// record at a time or, for forward scans, a window of records at a time
// (a memory table's, or the records past the mapping).
//
// A record exists when the header counts it: bytes beyond the count are
// an append not yet committed (its writer puts the header down last) or
// one whose writer died, and are never read as records. A read finding
// fewer bytes than a record within the count is a damaged file.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "services/file.h"
#include "tables/dbf/busy_mark.h"
#include "tables/dbf/dbf_file.h"
#include "tables/format/byte_order.h"
#include "tables/format/dbf_exception.h"
#include "tarvokit/trace.h"

namespace tarvokit {

uint64_t DbfFile::reccount() {
    refresh_dbf_header();
    return record_count_;
}

// Through the mapping when it holds the header (a copy, no system call).
void DbfFile::refresh_dbf_header() {
    if ((file_->flags & FileShared) == 0) return;
    uint8_t bytes[dbf_header_size];
    if (read_at(0, bytes, sizeof bytes) < sizeof bytes) throw dbf_error_buffer_underrun();
    apply_header(bytes);
}

// The record at file offset `at` copied from the mapping: false when the
// mapping does not hold it. A record another program cut from the file
// under the mapping is damage.
bool DbfFile::copy_mapped(uint64_t at, uint8_t* buffer) {
    RecordMap::Copy copied = records_.copy(at, buffer, record_length_);
    if (copied == RecordMap::Copy::cut) throw dbf_error_file_corruption();
    return copied == RecordMap::Copy::copied;
}

// After a short read of `got` bytes at record `recno`: true when that
// means there is no such record, false when it is damage.
bool DbfFile::short_read_is_end(uint64_t recno, size_t got) {
    if (got < 2) return true;
    refresh_dbf_header();
    return recno > record_count_;
}

// A record the header counts is copied from the mapping when it holds it;
// otherwise it is read from the file, a window of records at a time for a
// forward scan (ReadaheadWindow), alone for a jump (ReadaheadDirect).
bool DbfFile::go(uint64_t recno, uint8_t* buffer, int flags) {
    if (flags & ReadaheadReset) window_count_ = 0;
    // A record number whose place no file position can hold does not exist
    // (a multiplication, not a division: this runs for every record read).
    uint64_t span;
    if (__builtin_mul_overflow(recno, record_length_, &span) ||
        span > uint64_t{INT64_MAX} - data_offset_)
        return false;
    if ((flags & (ReadaheadWindow | ReadaheadDirect)) == 0) throw dbf_error_not_impl();
    if (recno == 0) throw dbf_error_record_out_of_range();
    uint64_t at = data_offset_ + (recno - 1) * record_length_;
    if (recno <= record_count_ && copy_mapped(at, buffer)) {
        if (flags & ReadaheadDirect) update_buffer(recno, buffer);
        return true;
    }
    if (flags & ReadaheadWindow) {
        for (;;) {
            if (recno >= window_first_ && recno - window_first_ < window_count_) {
                std::memcpy(buffer, window_.get() + (recno - window_first_) * record_length_,
                            record_length_);
                return true;
            }
            window_first_ = recno;
            size_t got = file_->readex(static_cast<int64_t>(at), window_.get(),
                                       window_capacity_ * record_length_);
            window_count_ = got / record_length_;
            // The window holds counted records only: bytes past the count
            // (a file grown ahead, an append under way) are no records, and
            // an append that counts them later writes them anew.
            if (recno - 1 + window_count_ > record_count_) {
                refresh_dbf_header();
                if (recno > record_count_) {
                    window_count_ = 0;
                    return false;
                }
                window_count_ = std::min<uint64_t>(window_count_, record_count_ - recno + 1);
            }
            if (window_count_ == 0) {
                if (short_read_is_end(recno, got)) return false;
                throw dbf_error_file_corruption();
            }
            mend_torn_read(window_first_, window_count_, window_.get());
            // Counted records were read: the mapping serves them from now on.
            records_.found(at + window_count_ * record_length_);
        }
    }
    if (recno > record_count_) {
        refresh_dbf_header();
        if (recno > record_count_) return false;
        if (copy_mapped(at, buffer)) {
            update_buffer(recno, buffer);
            return true;
        }
    }
    size_t got = file_->readex(static_cast<int64_t>(at), buffer, record_length_);
    if (got < record_length_) {
        if (short_read_is_end(recno, got)) return false;
        throw dbf_error_file_corruption();
    }
    mend_torn_read(recno, 1, buffer);
    records_.found(at + record_length_);
    update_buffer(recno, buffer);
    return true;
}

// The window's copy of a record, when it holds one, becomes `bytes`.
void DbfFile::update_buffer(uint64_t recno, uint8_t const* bytes) {
    if (recno >= window_first_ && recno - window_first_ < window_count_)
        std::memcpy(window_.get() + (recno - window_first_) * record_length_, bytes,
                    record_length_);
}

void DbfFile::to_blank() { std::memcpy(current_.get(), blank_.get(), record_length_); }

void DbfFile::keep_old_image() noexcept {
    std::memcpy(old_.get(), current_.get(), record_length_);
    old_is_current_ = false;
}

void DbfFile::go_top_in_file() {
    bof_ = eof_ = false;
    recno_ = 1;
    if (!go(1, current_.get(), ReadaheadReset | ReadaheadWindow)) {
        to_blank();
        bof_ = eof_ = true;
    }
    old_from_current();
}

void DbfFile::go_bottom_in_file() {
    bof_ = eof_ = false;
    refresh_dbf_header();
    uint64_t n = record_count_;
    if (n != 0 && go(n, current_.get(), ReadaheadReset | ReadaheadDirect)) {
        recno_ = n;
    } else {
        recno_ = 1;
        to_blank();
        bof_ = eof_ = true;
    }
    old_from_current();
}

void DbfFile::go_next_in_file() {
    bool was_eof = eof_;
    bof_ = eof_ = false;
    if (!was_eof) ++recno_;
    if (!go(recno_, current_.get(), ReadaheadWindow)) {
        to_blank();
        eof_ = true;
        bof_ = recno_ == 1;
    }
    old_from_current();
}

void DbfFile::go_prev_in_file() {
    bof_ = eof_ = false;
    if (recno_ <= 1) {
        bof_ = true;
        recno_ = 1;
        return;
    }
    window_count_ = 0;
    uint64_t prev = recno_ - 1;
    uint64_t at = data_offset_ + (prev - 1) * record_length_;
    if (prev > record_count_ || !copy_mapped(at, current_.get())) {
        size_t got = file_->readex(static_cast<int64_t>(at), current_.get(), record_length_);
        if (got < record_length_) {
            if (got >= 2) throw dbf_error_file_corruption();
            throw dbf_error_eof();
        }
        mend_torn_read(prev, 1, current_.get());
    }
    recno_ = prev;
    old_from_current();
}

void DbfFile::go_to_in_file(uint64_t recno) {
    if (!go(recno, disk_.get(), ReadaheadReset | ReadaheadDirect))
        throw dbf_error_record_out_of_range();
    std::memcpy(current_.get(), disk_.get(), record_length_);
    old_from_current();
    recno_ = recno;
    bof_ = eof_ = false;
}

// ---- public moves: in the controlling tag's order, else in file order ----

void DbfFile::go_top() {
    TARVOKIT_TRACE();
    BusyMark busy(this);
    if (order_) (this->*top_)();
    else go_top_in_file();
}

void DbfFile::go_bottom() {
    TARVOKIT_TRACE();
    if (order_) (this->*bottom_)();
    else go_bottom_in_file();
}

void DbfFile::go_next() {
    TARVOKIT_TRACE();
    BusyMark busy(this);
    if (order_) (this->*next_)();
    else go_next_in_file();
}

void DbfFile::go_prev() {
    TARVOKIT_TRACE();
    BusyMark busy(this);
    if (bof_) throw dbf_error_bof();
    if (eof_) {
        if (order_) (this->*bottom_)();
        else go_bottom_in_file();
        return;
    }
    if (order_) (this->*prev_)();
    else go_prev_in_file();
}

// A move by record number leaves the controlling tag's place behind: the
// leaf is forgotten, and the next step in order finds the record's entry
// again from its key.
void DbfFile::go_to(VmStack*, uint64_t recno) {
    TARVOKIT_TRACE();
    BusyMark busy(this);
    go_to_in_file(recno);
    if (order_) forget_leaf();
}

void DbfFile::go_eof() {
    recno_ = record_count_ + 1;
    bof_ = false;
    eof_ = true;
    to_blank();
    old_from_current();
}

}  // namespace tarvokit
