// Record changes and their commit: appending, deleting and recalling in
// the current image, reverting, and update, which writes the current image
// when it differs from the old one or a new record is pending.
//
// A new record is written under the append lock, record first and header
// second: for a table open only here the record is a store into its
// mapping; for a shared one a write call that extends the file. A process
// that dies between the record and the header leaves bytes beyond the
// header's count: never reported committed, never read as a record, and
// dropped by the next open for writing. An append that fails with an
// exception cuts the file back to the count before the append lock is let
// go, so the file stays consistent.
//
// Bytes already committed (a changed record, the header, a descriptor)
// must never be left half old and half new by a kill (commit_at): they
// change with one store into the mapping when their changed bytes fit
// one, through the redo slot when the file is written alone, else with
// one write call.
#include <emmintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/store_once.h"
#include "services/file.h"
#include "tables/dbf/busy_mark.h"
#include "tables/dbf/dbf_append_lock.h"
#include "tables/dbf/dbf_file.h"
#include "tables/fields/fpt_file.h"
#include "tables/format/byte_order.h"
#include "tables/format/dbf_exception.h"
#include "tarvokit/trace.h"
#include "tarvokit/variant.h"

namespace tarvokit {

bool DbfFile::is_shared() const noexcept { return (file_->flags & FileShared) != 0; }

// Record locks are taken only where another process may write the record.
bool DbfFile::shares_writes() const noexcept { return is_shared() && ctx_.writable; }

void DbfFile::begin_append() {
    recno_ = record_count_ + 1;
    bof_ = eof_ = false;
    append_pending_ = true;
    to_blank();
    old_from_current();
}

void DbfFile::delete_record() {
    if (busy_) throw dbf_illegal_recursion();
    current_for_change()[0] = '*';
}

void DbfFile::recall() {
    if (busy_) throw dbf_illegal_recursion();
    current_for_change()[0] = ' ';
}

// The current image goes back to the old one; the memo values the dropped
// change stored are taken back.
void DbfFile::drop_change() {
    if (!old_is_current_) std::memcpy(current_.get(), old_.get(), record_length_);
    old_from_current();
    if (fpt_ != nullptr) fpt_->withdraw_stores();
}

void DbfFile::revert() {
    drop_change();
    if (append_pending_) {
        eof_ = true;
        append_pending_ = false;
    }
}

// At either end of file nothing is written: at the end there is no record,
// and the beginning of file is a mark before the first record, not a
// record to change. A change made there is dropped from the shown image as
// well, so that the record a program reads is the one stored.
void DbfFile::update(VmStack*) {
    TARVOKIT_TRACE();
    BusyMark busy(this);
    if (!append_pending_ && (bof_ || eof_)) {
        drop_change();
        return;
    }
    if (!append_pending_ &&
        (old_is_current_ || std::memcmp(current_.get(), old_.get(), record_length_) == 0)) {
        // Nothing to write: memo values stored meanwhile belong to no
        // record. Left unclaimed, a later change's withdrawal would take
        // them back with its own, past what that change found.
        if (fpt_ != nullptr && fpt_->has_unclaimed_stores()) fpt_->withdraw_stores();
        return;
    }
    if (!ctx_.writable) throw dbf_error_file_readonly();
    if (append_pending_)
        commit_new_record();
    else
        commit_changed_record();
    sync_order();
}

// A failure puts back the count, the record number and the old image and
// leaves the append pending; autoincrement descriptors already rewritten
// stay as they are on disk. A failure after the header was written (the
// index's blocks refused at its release, a full disk) puts the header's
// count back too, before the index is let go: its mark stays, and the
// repair that the next writer makes builds the tags from that count.
void DbfFile::commit_new_record() {
    DbfAppendLock append(this);
    uint64_t saved_count = record_count_;
    uint64_t saved_recno = recno_;
    uint64_t count_on_disk = record_count_;
    bool touched_records = false;
    bool header_written = false;
    bool indexes_locked = false;
    try {
        read_append_state();
        count_on_disk = record_count_;
        check_length();
        if (record_count_ + 1 >= lock_base_ || record_count_ >= UINT32_MAX)
            throw dbf_error_record_out_of_range();
        autoinc_assign();
        record_count_ += 1;
        recno_ = record_count_;
        indexes_locked = LockAllIndizes();
        prepare_insert_keys();
        touched_records = true;
        end_byte_ = false;  // the record goes where the end-of-file byte was
        write_record();
        insert_keys();
        // The header before the index is released: the change mark then
        // covers everything this append writes.
        write_append_header();
        header_written = true;
        if (indexes_locked) UnlockAllIndizes();
    } catch (...) {
        write_assigned_descriptors();
        // A header that cannot be put back keeps counting the record, which
        // then stays: the table holds every record its header counts.
        if (header_written && !put_back_count(count_on_disk)) touched_records = false;
        if (indexes_locked) abandon_indexes();
        if (touched_records) cut_back_to(count_on_disk);
        record_count_ = saved_count;
        recno_ = saved_recno;
        std::memcpy(old_.get(), blank_.get(), record_length_);
        old_is_current_ = false;
        window_count_ = 0;
        throw;
    }
    append_pending_ = false;
    keep_committed_keys();
    append.release();
}

// Under the record's lock, taken here unless this object holds it already
// (and then given back here). A failure after the record was written (the
// index's blocks refused at its release) writes the old record back before
// the index is let go: the statement leaves the record as it was, and the
// tags, marked, are built again from the records by the next writer.
void DbfFile::commit_changed_record() {
    // Only a record the header counts can change (the position is never
    // past them, and a write there would store what no one reads).
    if (recno_ == 0 || recno_ > record_count_) throw dbf_error_record_out_of_range();
    bool took = shares_writes() && !isrlocked(recno_);
    if (took) take_statement_lock();
    bool indexes_locked = false;
    bool written = false;
    try {
        if (!took) check_length();
        autoinc_verify();
        indexes_locked = lock_indexes_for_change();
        if (indexes_locked) apply_key_updates();
        write_record();
        written = true;
        if (indexes_locked) UnlockAllIndizes();
    } catch (...) {
        if (written) put_back_record();
        if (indexes_locked) abandon_indexes();
        if (took) {
            try {
                release_statement_lock();
            } catch (...) {
            }
        }
        throw;
    }
    keep_committed_keys();
    if (took) release_statement_lock();
}

// A shared table must still hold every record its header counts before a
// write: another program may have cut it, and a write past its end would
// extend it again with zero bytes in place of the records cut, which the
// next open takes for records. The file is measured where a look at the
// record cannot tell: before an append (a write call past the count), and
// before a change under a lock the program took earlier. A change under its
// statement's own lock looks at the record as the lock reads it again
// (refresh): a record the cut took is damage to that copy, one the cut
// shortened inside its page reads as zero bytes and so differs from the
// record last seen, which has the file measured there; a record found as
// last seen is still in the file, where neither a store into the mapping
// nor a write call extends it. (A table written alone learns of a cut from
// its mapping: see RecordMap.)
void DbfFile::check_length() {
    if (!is_shared()) return;
    int64_t size = file_->size();
    if (size < 0 || static_cast<uint64_t>(size) < counted_length()) throw dbf_error_file_corruption();
}

// The record as it was before write_record, whose bytes old_ still holds
// (a change copies them there first); the current image becomes them too.
void DbfFile::put_back_record() noexcept {
    uint64_t at = data_offset_ + (recno_ - 1) * record_length_;
    try {
        commit_at(at, old_.get(), current_.get(), record_length_);
    } catch (...) {
        return;  // the record stays as written
    }
    std::memcpy(current_.get(), old_.get(), record_length_);
    update_buffer(recno_, current_.get());
}

// The header's count back to `count` after a failed append had written
// it; false when the header could not be written.
bool DbfFile::put_back_count(uint64_t count) noexcept {
    uint64_t appended = record_count_;
    record_count_ = count;
    try {
        update_dbf_header();
    } catch (...) {
        record_count_ = appended;
        return false;
    }
    return true;
}

// Removes what a failed append wrote past `count` records (zeroed in a
// written mapping, whose file keeps its length). A failure here leaves the
// extra bytes, which the next write-open reports.
void DbfFile::cut_back_to(uint64_t count) noexcept {
    records_.cut(data_offset_ + count * record_length_);
    if (records_.alone()) return;
    try {
        file_->truncate(static_cast<int64_t>(data_offset_ + count * record_length_));
    } catch (...) {
    }
}

// ---- autoincrement ----

// The bytes from the start of the file to the end of the last
// autoincrement descriptor (the header alone when there is none).
size_t DbfFile::append_span() const noexcept {
    size_t span = dbf_header_size;
    for (DbfField const* f : setup_.autoinc_fields)
        span = std::max<size_t>(span, f->descriptor_position + dbf_descriptor_size);
    return span;
}

// Under the append lock: the header of a shared table (appends of other
// processes) and the autoincrement descriptors (next values raised by
// them), in one read.
void DbfFile::read_append_state() {
    autoinc_assigned_ = false;
    if (setup_.autoinc_fields.empty()) {
        refresh_dbf_header();
        return;
    }
    append_head_.resize(append_span());
    if (read_at(0, append_head_.data(), append_head_.size()) < append_head_.size())
        throw dbf_error_buffer_underrun();
    if (is_shared()) apply_header(append_head_.data());
    for (DbfField* f : setup_.autoinc_fields) {
        std::memcpy(f->descriptor, &append_head_[f->descriptor_position], dbf_descriptor_size);
        f->autoinc_next = load_le32(f->descriptor + 19);
    }
}

// A new record's autoincrement fields: a value already there that is not
// below the next value moves the next value past it; a missing one (0,
// null, not an integer) gets the next value, which then grows by the step.
// The descriptors go to the file with the header (write_append_header).
void DbfFile::assign_autoinc_fields() {
    for (DbfField* f : setup_.autoinc_fields) {
        Variant value;
        f->get_variant(ctx_, *f, current_.get(), &value);
        if (value.type == type_integer && value.i.value != 0) {
            uint64_t v = static_cast<uint64_t>(value.i.value);
            if (v < f->autoinc_next) continue;
            f->autoinc_next = v + 1;
        } else {
            if (f->autoinc_next > INT32_MAX) throw dbf_autoinc_exhausted(f);
            integer_type_st next{static_cast<int64_t>(f->autoinc_next)};
            f->configured.set_integer(ctx_, *f, next, current_for_change());
            f->autoinc_next += f->autoinc_step;
        }
        store_dbf_field_header(*f, &append_head_[f->descriptor_position]);
        autoinc_assigned_ = true;
    }
}

// The header and the descriptors autoinc_assign changed, in one write. A
// cursor's temporary file keeps its header as created but not its
// descriptors.
void DbfFile::write_append_header() {
    if (!autoinc_assigned_) {
        update_dbf_header();
        return;
    }
    if (file_->flags & FileTemporary) {
        write_assigned_descriptors();
        return;
    }
    store_header(append_head_.data());
    commit_over(0, append_head_.data(), append_head_.size());
    autoinc_assigned_ = false;
}

// After a failed append the next values it took stay taken.
void DbfFile::write_assigned_descriptors() noexcept {
    if (!autoinc_assigned_) return;
    autoinc_assigned_ = false;
    try {
        for (DbfField* f : setup_.autoinc_fields)
            write_at(f->descriptor_position, &append_head_[f->descriptor_position],
                     dbf_descriptor_size);
    } catch (...) {
    }
}

// A changed record's autoincrement fields: a value raised past the next
// value moves the next value past it.
void DbfFile::verify_autoinc_fields() {
    for (DbfField* f : setup_.autoinc_fields) {
        Variant now, before;
        f->get_variant(ctx_, *f, current_.get(), &now);
        f->get_variant(ctx_, *f, old_bytes(), &before);
        if (now.type != type_integer || before.type != type_integer) continue;
        if (now.i.value <= before.i.value) continue;
        reread_dbf_field_header(*f);
        uint64_t v = static_cast<uint64_t>(now.i.value);
        if (v < f->autoinc_next) continue;
        f->autoinc_next = v + 1;
        write_dbf_field_header(*f);
    }
}

// The descriptor as another process may have left it: its next value, and
// the bytes a rewrite keeps.
void DbfFile::reread_dbf_field_header(DbfField& f) {
    uint8_t bytes[dbf_descriptor_size];
    if (read_at(f.descriptor_position, bytes, sizeof bytes) < sizeof bytes)
        throw dbf_error_buffer_underrun();
    std::memcpy(f.descriptor, bytes, sizeof bytes);
    f.autoinc_next = load_le32(bytes + 19);
}

// Rewrites the descriptor in place.
void DbfFile::write_dbf_field_header(DbfField& f) {
    uint8_t bytes[dbf_descriptor_size];
    store_dbf_field_header(f, bytes);
    commit_over(f.descriptor_position, bytes, sizeof bytes);
}

// The descriptor's bytes, also kept in the field. The name bytes stay as
// the file has them: a cursor's field may carry a longer name than its
// descriptor.
void DbfFile::store_dbf_field_header(DbfField& f, uint8_t* bytes) {
    uint8_t made[dbf_descriptor_size];
    store_dbf_descriptor(f, made);
    std::memcpy(made, f.descriptor, dbf_field_name_bytes);
    std::memcpy(f.descriptor, made, sizeof made);
    std::memcpy(bytes, made, sizeof made);
}

// ---- writing ----

// From here the record may refer to the memo values stored for it.
void DbfFile::write_record() {
    if (recno_ == 0) throw dbf_error_record_out_of_range();
    if (fpt_ != nullptr) fpt_->claim_stores();
    uint64_t at = data_offset_ + (recno_ - 1) * record_length_;
    if (append_pending_)
        write_at(at, current_.get(), record_length_);  // counted only once the header is written
    else
        commit_at(at, current_.get(), old_bytes(), record_length_);
    old_from_current();
    update_buffer(recno_, current_.get());
    last_update_ = dbf_moment_now();
}

// The count and the last-update date; a cursor's temporary file keeps
// its header as created.
void DbfFile::update_dbf_header() {
    if (file_->flags & FileTemporary) return;
    uint8_t bytes[dbf_header_size];
    store_header(bytes);
    commit_over(0, bytes, sizeof bytes);
}

namespace {

// The bytes of `a` and `b` that differ, 16 at a time: a bit for each.
unsigned differing(uint8_t const* a, uint8_t const* b) noexcept {
    __m128i x = _mm_loadu_si128(reinterpret_cast<__m128i const*>(a));
    __m128i y = _mm_loadu_si128(reinterpret_cast<__m128i const*>(b));
    return ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, y))) & 0xFFFF;
}

// The first byte at which `a` and `b` differ, `length` when none does.
size_t first_difference(uint8_t const* a, uint8_t const* b, size_t length) noexcept {
    if (length < 16) {
        for (size_t at = 0; at < length; ++at)
            if (a[at] != b[at]) return at;
        return length;
    }
    size_t at = 0;
    for (; at + 16 <= length; at += 16)
        if (unsigned m = differing(a + at, b + at)) return at + static_cast<size_t>(__builtin_ctz(m));
    if (at == length) return length;
    // The last 16 bytes, of which those before `at` are known equal.
    unsigned m = differing(a + length - 16, b + length - 16);
    return m != 0 ? length - 16 + static_cast<size_t>(__builtin_ctz(m)) : length;
}

// One past the last byte at which `a` and `b` differ, given that they
// differ somewhere.
size_t difference_end(uint8_t const* a, uint8_t const* b, size_t length) noexcept {
    size_t end = length;
    if (length < 16) {
        while (a[end - 1] == b[end - 1]) --end;
        return end;
    }
    // A chunk's highest differing bit h (31 - clz) is byte end - 16 + h.
    for (; end >= 16; end -= 16)
        if (unsigned m = differing(a + end - 16, b + end - 16)) return end + 16 - static_cast<size_t>(__builtin_clz(m));
    // The first 16 bytes, of which those from `end` on are known equal.
    return 32 - static_cast<size_t>(__builtin_clz(differing(a, b)));
}

}  // namespace

// Bytes other programs may already rely on (a counted record, the header,
// a descriptor) are changed so that a process killed at any moment leaves
// them all old or all new: with one store into the mapping when the
// changed bytes fit one (platform/store_once.h); a record of a file written
// alone through its redo slot (redo_slot.h); else with one write call,
// whose bytes the kernel copies whole within a page before a kill takes
// effect. A plain copy into the mapping could stop between any two of its
// stores. `before` holds the bytes as the file has them. Bytes another
// program cut from the file are damage: they are not written back over
// zeros the file would grow by.
void DbfFile::commit_at(uint64_t offset, uint8_t const* now, uint8_t const* before, size_t length) {
    size_t first = first_difference(now, before, length);
    if (first == length) return;
    size_t width = store_once_width(difference_end(now, before, length) - first, length);
    RecordMap::Copy stored;
    if (width != 0) {
        size_t start = std::min(first, length - width);
        stored = records_.store_once(offset + start, now + start, width);
    } else {
        stored = records_.store_whole(offset, now, length);
    }
    if (stored == RecordMap::Copy::copied) return;
    if (stored == RecordMap::Copy::cut) throw dbf_error_file_corruption();
    write_through(offset, now, length);
}

// As commit_at, the bytes before the change read where they lie (bytes
// the file no longer holds are damage).
void DbfFile::commit_over(uint64_t offset, uint8_t const* now, size_t length) {
    in_place_.resize(length);
    if (read_at(offset, in_place_.data(), length) < length) throw dbf_error_file_corruption();
    commit_at(offset, now, in_place_.data(), length);
}

// Into the mapping when it takes the bytes, else through the file: bytes
// past what a shared table's mapping holds (an appended record, which
// extends the file). A file written alone that another program cut is
// damaged; a shared one is written through, the count under the append
// lock having been checked against the file's length (check_length).
void DbfFile::write_at(uint64_t offset, void const* data, size_t length) {
    RecordMap::Copy stored = records_.store(offset, data, length);
    if (stored == RecordMap::Copy::copied) return;
    if (stored == RecordMap::Copy::cut && records_.alone()) throw dbf_error_file_corruption();
    write_through(offset, data, length);
}

// With a write call, which the mapping then knows of.
void DbfFile::write_through(uint64_t offset, void const* data, size_t length) {
    file_->writeex(static_cast<int64_t>(offset), data, length);
    records_.wrote(offset + length);
}

// From the mapping when it holds the bytes, else from the file; the bytes
// read (none when another program cut the file under the mapping).
size_t DbfFile::read_at(uint64_t offset, void* out, size_t length) {
    switch (records_.copy(offset, out, length)) {
        case RecordMap::Copy::copied:
            return length;
        case RecordMap::Copy::cut:
            return 0;
        case RecordMap::Copy::outside:
            break;
    }
    return file_->readex(static_cast<int64_t>(offset), out, length);
}

void DbfFile::store_header(uint8_t* bytes) {
    int year, month, day;
    dbf_date_of_moment(last_update_, &year, &month, &day);
    dbf_header_st h{};
    h.version = version_;
    h.year = static_cast<uint8_t>(year % 100);
    h.month = static_cast<uint8_t>(month);
    h.day = static_cast<uint8_t>(day);
    h.record_count = static_cast<uint32_t>(record_count_);
    h.header_length = static_cast<uint16_t>(header_length_);
    h.record_length = static_cast<uint16_t>(record_length_);
    h.kept = header_kept_;
    h.flags = static_cast<uint8_t>((has_index_ ? table_flag_structural_index : 0) |
                                   (has_memo_ ? table_flag_memo : 0));
    h.mark = static_cast<uint8_t>(mark_);
    store_dbf_header(h, bytes);
    header_date_[0] = h.year;
    header_date_[1] = h.month;
    header_date_[2] = h.day;
    header_date_known_ = true;
}

}  // namespace tarvokit
