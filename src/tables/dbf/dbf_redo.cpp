// The opening side of the redo slot (redo_slot.h): a table whose writer
// alone was killed in the middle of a wide rewrite has an armed seal at
// its file's end, behind the whole new image of a record that may be half
// rewritten. An open for writing puts the image in place before it cuts
// the room off; a read-only open, which may not write, reads the image in
// place of the record for as long as the seal stays armed, reading its
// records through the file meanwhile so that the reads to mend are few.
//
// A seal is believed only where this engine's writer leaves one: past the
// counted records with the image between, an image as long as a record,
// belonging at a record's place among the counted ones. Anything else at a
// file's end is not a slot, and the open treats the bytes as it treats any
// bytes past the count.
#include <cstring>

#include "services/file.h"
#include "tables/dbf/dbf_file.h"
#include "tables/format/dbf_exception.h"

namespace tarvokit {

// The seal at the end of a file of `size` bytes and where its slot begins;
// false when the file ends in no slot of this table's.
bool DbfFile::find_redo_slot(uint64_t size, RedoSeal* seal, uint64_t* slot_at) {
    uint64_t counted = counted_length();
    if (size < counted || size - counted < redo_seal_size + record_length_) return false;
    uint8_t bytes[redo_seal_size];
    uint64_t seal_at = size - redo_seal_size;
    if (file_->readex(static_cast<int64_t>(seal_at), bytes, sizeof bytes) < sizeof bytes) return false;
    if (!load_redo_seal(bytes, seal) || seal->length != record_length_) return false;
    if (seal->offset < data_offset_ || (seal->offset - data_offset_) % record_length_ != 0 ||
        seal->offset > counted || counted - seal->offset < record_length_)
        return false;
    *slot_at = seal_at - record_length_;
    return true;
}

// At an open for writing, under the append lock: an armed slot's image put
// in place with a write call (a kill meanwhile leaves the seal armed, and
// the next open puts it in place again). Answers where the room past the
// records ends: the slot's start, or the file's end when there is none.
uint64_t DbfFile::redo_from_slot(uint64_t size) {
    RedoSeal seal;
    uint64_t slot_at = 0;
    if (!find_redo_slot(size, &seal, &slot_at)) return size;
    if (seal.armed) {
        std::unique_ptr<uint8_t[]> image(new uint8_t[record_length_]);
        if (file_->readex(static_cast<int64_t>(slot_at), image.get(), record_length_) < record_length_)
            throw dbf_error_file_corruption();
        file_->writeex(static_cast<int64_t>(seal.offset), image.get(), record_length_);
    }
    return slot_at;
}

// At a read-only open: an armed slot's image kept for its record.
void DbfFile::keep_torn_image(uint64_t size) {
    RedoSeal seal;
    uint64_t slot_at = 0;
    if (!find_redo_slot(size, &seal, &slot_at) || !seal.armed) return;
    torn_image_.reset(new uint8_t[record_length_]);
    if (file_->readex(static_cast<int64_t>(slot_at), torn_image_.get(), record_length_) < record_length_) {
        torn_image_.reset();
        return;
    }
    torn_recno_ = (seal.offset - data_offset_) / record_length_ + 1;
    torn_seal_at_ = size - redo_seal_size;
}

// Records `first` to `first + count - 1`, just read through the file into
// `bytes`, include the torn one. While its seal is still armed the slot's
// image is the record. Once it is not, an open for writing has put the
// image in place and cut the slot off (before any change of its): the
// record is read again, after that, the image is forgotten, and the
// mapping serves reads from now on.
void DbfFile::mend_torn(uint64_t first, uint64_t count, uint8_t* bytes) {
    if (torn_recno_ < first || torn_recno_ - first >= count) return;
    uint8_t* record = bytes + (torn_recno_ - first) * record_length_;
    uint64_t at = data_offset_ + (torn_recno_ - 1) * record_length_;
    uint8_t seal_bytes[redo_seal_size];
    RedoSeal seal;
    if (file_->readex(static_cast<int64_t>(torn_seal_at_), seal_bytes, sizeof seal_bytes) == sizeof seal_bytes &&
        load_redo_seal(seal_bytes, &seal) && seal.armed && seal.offset == at && seal.length == record_length_) {
        std::memcpy(record, torn_image_.get(), record_length_);
        return;
    }
    torn_recno_ = 0;
    torn_image_.reset();
    if (file_->readex(static_cast<int64_t>(at), record, record_length_) < record_length_)
        throw dbf_error_file_corruption();
    map_records();
}

}  // namespace tarvokit
