// Locks between processes sharing a table: one byte per record below the
// version's lock base, the append byte at the base itself.
//
// Taking a record's lock reads the record again and merges it into the
// current image field by field: what another process changed and this
// object did not is taken over, this object's own changes win. Every byte
// lock is an exclusive open-file-description lock that waits without a
// time-out; a request the calling thread could never see granted (it holds
// the byte through another open of the file) is refused at once.
#include <cstring>

#include "services/file.h"
#include "tables/dbf/busy_mark.h"
#include "tables/dbf/dbf_file.h"
#include "tables/format/dbf_exception.h"
#include "tarvokit/trace.h"

namespace tarvokit {

namespace {

// The byte a record is locked by; a record number at or past the base has
// none.
int64_t record_lock_offset(uint64_t lock_base, uint64_t recno) {
    if (recno == 0 || recno >= lock_base) throw dbf_error_record_out_of_range();
    return static_cast<int64_t>(lock_base - recno);
}

}  // namespace

bool DbfFile::lock() {
    TARVOKIT_TRACE();
    BusyMark busy(this);
    return internal_lock();
}

bool DbfFile::unlock_record() {
    TARVOKIT_TRACE();
    BusyMark busy(this);
    return internal_unlock();
}

void DbfFile::unlock_all_records() {
    TARVOKIT_TRACE();
    BusyMark busy(this);
    if (!shares_writes()) return;
    for (auto it = locked_.begin(); it != locked_.end();) {
        if (file_->unlock(record_lock_offset(lock_base_, *it), 1))
            it = locked_.erase(it);
        else
            ++it;
    }
}

// A pending append has no record on disk yet: like the ends, nothing to
// lock.
bool DbfFile::internal_lock() {
    if (bof_ || eof_ || append_pending_) return false;
    if (!shares_writes()) return true;
    if (isrlocked(recno_)) return true;
    if (!lock_and_refresh()) return false;
    try {
        locked_.insert(recno_);
    } catch (...) {
        release_record_byte(recno_);
        throw;
    }
    return true;
}

// The current record's byte, then the record read again and merged (also
// when the byte was refused). The caller learns nothing of a lock it did
// not get back: a failed merge gives the byte back.
bool DbfFile::lock_and_refresh() {
    bool granted = file_->lock(record_lock_offset(lock_base_, recno_), 1);
    try {
        refresh();
    } catch (...) {
        if (granted) release_record_byte(recno_);
        throw;
    }
    return granted;
}

void DbfFile::release_record_byte(uint64_t recno) {
    try {
        file_->unlock(record_lock_offset(lock_base_, recno), 1);
    } catch (...) {
    }
}

bool DbfFile::internal_unlock() {
    if (bof_ || eof_ || append_pending_) return false;
    if (!shares_writes()) return true;
    if (locked_.count(recno_) == 0) return false;
    bool done = file_->unlock(record_lock_offset(lock_base_, recno_), 1);
    if (done) locked_.erase(recno_);
    return done;
}

// The lock a change of a record this object does not hold takes for the
// change alone, and gives back after it.
void DbfFile::take_statement_lock() {
    if (!lock_and_refresh()) throw dbf_error_record_in_use();
    statement_lock_ = recno_;
}

void DbfFile::release_statement_lock() {
    uint64_t recno = statement_lock_;
    statement_lock_ = 0;
    file_->unlock(record_lock_offset(lock_base_, recno), 1);
}

void DbfFile::lock_for_append() {
    if (!is_shared()) return;
    if (!file_->lock(static_cast<int64_t>(lock_base_), 1)) throw dbf_error_record_in_use();
}

void DbfFile::release_append_lock() {
    if (!is_shared()) return;
    if (!file_->unlock(static_cast<int64_t>(lock_base_), 1))
        throw dbf_error_release_append_lock_failed();
}

// ---- merging the record as it is on disk ----

// The current record read again: deletion byte and fields changed on disk
// but not here are taken over; then the old image is the disk's record. A
// record that is no longer there in full is a damaged file. It is copied
// from the mapping when the mapping holds it (the lock has just ordered it
// after every other process's write of it, which the mapping shows), else
// read through the file; a record some other program cut from the file
// under the mapping is damage, as a short read is.
void DbfFile::refresh() {
    if (!is_shared()) return;
    if (!go(recno_, disk_.get(), ReadaheadDirect)) throw dbf_error_file_corruption();
    uint8_t const* disk = disk_.get();
    // Most locks find the record as this object last saw it: nothing to
    // merge, and the old image is already the disk's.
    if (std::memcmp(disk, old_bytes(), record_length_) == 0) return;
    // Another process wrote the record, or another program cut the file
    // inside its page (the lost part reads as zero bytes): the file is
    // measured before anything of it is taken over.
    check_length();
    uint8_t* current = current_for_change();
    uint8_t const* old = old_.get();
    if (disk[0] != old[0] && current[0] == old[0]) current[0] = disk[0];
    for (DbfField* f : visible_) merge_field(*f);
    std::memcpy(old_.get(), disk, record_length_);
}

namespace {

bool bit_of(uint8_t const* record, uint64_t at, uint8_t mask) {
    return mask != 0 && (record[at] & mask) != 0;
}

void put_bit(uint8_t* record, uint64_t at, uint8_t mask, bool on) {
    if (mask == 0) return;
    record[at] = on ? static_cast<uint8_t>(record[at] | mask)
                    : static_cast<uint8_t>(record[at] & ~mask);
}

}  // namespace

void DbfFile::merge_field(DbfField const& f) {
    uint8_t const* disk = disk_.get();
    uint8_t* current = current_.get();
    if (!field_differs(ctx_, f, disk, old_.get()) || field_differs(ctx_, f, current, old_.get()))
        return;
    std::memcpy(f.at(current), f.at(disk), f.width);
    uint64_t null_at = ctx_.nullflags_offset + f.null_byte;
    uint64_t varlen_at = ctx_.nullflags_offset + f.varlen_byte;
    put_bit(current, null_at, f.null_mask, bit_of(disk, null_at, f.null_mask));
    put_bit(current, varlen_at, f.varlen_mask, bit_of(disk, varlen_at, f.varlen_mask));
}

}  // namespace tarvokit
