// FptFile: the memo file's header, appending values under the memo lock
// (after checking the next free block against the file), withdrawing the
// values of a dropped record change, and loading values back with every
// block and length checked against the file's size.
#include "tables/fields/fpt_file.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "services/file.h"
#include "tables/format/byte_order.h"
#include "tables/format/dbf_exception.h"
#include "tarvokit/charset.h"
#include "tarvokit/trace.h"

namespace tarvokit {

FptFile::~FptFile() { delete file_; }

uint64_t FptFile::fpt_get_aligned_pointer(int64_t position, uint64_t block_size) {
    uint64_t p = static_cast<uint64_t>(position);
    return (p + block_size - 1) / block_size * block_size;
}

FptFile* FptFile::create(File* file, int32_t block_size) {
    TARVOKIT_TRACE();
    std::unique_ptr<FptFile> fpt(new FptFile(file));
    uint64_t bs = static_cast<uint32_t>(block_size);
    if (bs == 0) bs = default_block_size;
    if (bs > max_block_size) bs = max_block_size;
    if (file_seek_end(file) != 0) throw fpt_error_file_exists();
    fpt->block_size_ = bs;
    fpt->next_free_ = fpt_get_aligned_pointer(header_area, bs) / bs;
    fpt->write_fpt_header();
    uint8_t zero = 0;
    file->writeex(static_cast<int64_t>(fpt->next_free_ * bs - 1), &zero, 1);
    fpt->open();
    return fpt.release();
}

void FptFile::open() { read_fpt_header(); }

void FptFile::corrupted() const { throw dbf_memo_file_corrupted(file_->name); }

uint64_t FptFile::first_value_block() const noexcept {
    return fpt_get_aligned_pointer(header_area, block_size_) / block_size_;
}

void FptFile::read_fpt_header() {
    uint8_t b[header_bytes];
    if (file_->readex(0, b, sizeof b) < sizeof b) corrupted();
    uint64_t bs = load_be16(b + 6);
    if (bs == 0) corrupted();
    next_free_ = load_be32(b);
    block_size_ = bs;
}

void FptFile::write_fpt_header() {
    uint8_t b[header_bytes] = {};
    store_be32(b, static_cast<uint32_t>(next_free_));
    store_be16(b + 6, static_cast<uint16_t>(block_size_));
    file_->writeex(0, b, sizeof b);
}

// Only the next free block: the header's other bytes stay as the file has
// them, also those its format leaves unused, which other programs may fill.
void FptFile::write_next_free() {
    uint8_t b[4];
    store_be32(b, static_cast<uint32_t>(next_free_));
    file_->writeex(0, b, sizeof b);
}

uint32_t FptFile::store(String text, Charset const* charset, int) {
    TARVOKIT_TRACE();
    text.convert(charset, ConNone, CstranSubstitute);
    uint64_t length = text.size();
    if (length > UINT32_MAX - header_bytes) throw dbf_error_buffer_overflow();
    // What was unclaimed before this store, and the file as it found it:
    // a store that fails takes itself back to them.
    Unclaimed was{unclaimed_, before_unclaimed_, after_unclaimed_};
    file_state_st found;
    uint64_t block = reserve(length, was, &found);
    try {
        uint8_t head[header_bytes];
        store_be32(head, 1);
        store_be32(head + 4, static_cast<uint32_t>(length));
        int64_t at = static_cast<int64_t>(block * block_size_);
        file_->writeex(at, head, sizeof head);
        if (length > 0) file_->writeex(at + static_cast<int64_t>(header_bytes), text.read(), length);
    } catch (...) {
        // The blocks were reserved but not filled (a full disk): unless
        // another store came after this one, the file goes back to its
        // length and header before it.
        if (file_->lock(static_cast<int64_t>(lock_offset), 1)) {
            try {
                put_back_if_last(found);
            } catch (...) {
            }
            file_->unlock(static_cast<int64_t>(lock_offset), 1);
        }
        take_back(was, found);
        throw;
    }
    return static_cast<uint32_t>(block);
}

// Under the memo lock: the next free block checked against the file, and
// the blocks of a value of `length` bytes taken from it (the file grown
// over them and the header moved past them); their first block. `found`
// receives the file as the store found it.
uint64_t FptFile::reserve(uint64_t length, Unclaimed const& was, file_state_st* found) {
    // Refused when this thread holds the byte through another open of the
    // memo file: waiting would never end.
    if (!file_->lock(static_cast<int64_t>(lock_offset), 1)) throw dbf_error_record_in_use();
    bool grown = false;
    try {
        read_fpt_header();
        uint64_t block = next_free_;
        uint64_t size = size_of_file();
        check_free_block(size);
        *found = {size, block};
        uint64_t end = block * block_size_ + header_bytes + length;
        uint64_t next = (end + block_size_ - 1) / block_size_;
        if (next > max_block) corrupted();
        // Stores of others since the last unclaimed one cannot be taken
        // back: the values to withdraw start again here.
        if (!unclaimed_ || after_unclaimed_.next_free != block || after_unclaimed_.size != size)
            before_unclaimed_ = *found;
        next_free_ = next;
        grown = true;
        uint8_t zero = 0;
        file_->writeex(static_cast<int64_t>(next * block_size_ - 1), &zero, 1);
        write_next_free();
        unclaimed_ = true;
        after_unclaimed_ = {std::max(size, next * block_size_), next};
    } catch (...) {
        // Refused before anything changed, or given back.
        if (grown) {
            put_back_quietly(*found);
            take_back(was, *found);
        }
        file_->unlock(static_cast<int64_t>(lock_offset), 1);
        throw;
    }
    file_->unlock(static_cast<int64_t>(lock_offset), 1);
    return found->next_free;
}

// After a failed store: the unclaimed values before it stay withdrawable
// only when this store went on from them (`found` is where they ended).
void FptFile::take_back(Unclaimed const& was, file_state_st const& found) noexcept {
    unclaimed_ = was.unclaimed && was.after.next_free == found.next_free && was.after.size == found.size;
    before_unclaimed_ = was.before;
    after_unclaimed_ = was.after;
}

// The next free block must lie past the header and past every stored value:
// at the end of the file's last block, or before it when only the zeros of
// a store cut short lie beyond it. A store grows the file over its blocks
// before it writes the header, so no store, finished, in progress or
// killed, leaves the next free block past the end of the file. Anything
// else would write over the header or a stored value, or grow the file far
// past its values. A file that ends inside its last block must hold the
// whole of the value stored there: growing it would turn the bytes cut
// from that value into zeros.
void FptFile::check_free_block(uint64_t file_size) const {
    uint64_t used = (file_size + block_size_ - 1) / block_size_;
    if (next_free_ < first_value_block()) corrupted();
    if (next_free_ < used && !only_zeros_from(next_free_ * block_size_, file_size)) corrupted();
    if (next_free_ > used) corrupted();
    if (next_free_ > max_block) corrupted();
    if (next_free_ == used && file_size % block_size_ != 0 && last_value_cut(file_size)) corrupted();
}

// Whether the last value runs past the end of a file that ends inside the
// block before the next free one. Other programs end their files right
// after their last value, so a short last block alone is no damage. The
// last value is the nearest one, looking back from that block, whose end
// falls inside it (its type a picture, a text or an object); when none is
// found within max_zero_tail bytes, the file is taken as it is.
bool FptFile::last_value_cut(uint64_t file_size) const {
    uint64_t last_start = (next_free_ - 1) * block_size_;
    uint64_t floor = first_value_block() * block_size_;
    if (last_start > floor + max_zero_tail) floor = last_start - max_zero_tail;
    std::vector<uint8_t> chunk(64 * 1024);
    uint64_t chunk_end = file_size;
    for (;;) {
        uint64_t chunk_at = chunk_end > floor + chunk.size() ? chunk_end - chunk.size() : floor;
        size_t n = static_cast<size_t>(chunk_end - chunk_at);
        if (file_->readex(static_cast<int64_t>(chunk_at), chunk.data(), n) != n) return false;
        // The value headers wholly inside the chunk, nearest the end first.
        uint64_t block = (chunk_end - header_bytes) / block_size_;
        for (; block > 0 && block * block_size_ >= chunk_at; --block) {
            uint8_t const* head = chunk.data() + (block * block_size_ - chunk_at);
            uint64_t end = block * block_size_ + header_bytes + load_be32(head + 4);
            if (load_be32(head) <= 2 && end > last_start && end <= next_free_ * block_size_)
                return end > file_size;
        }
        if (chunk_at == floor) return false;
        // The next chunk ends with the header that straddled this one's start.
        chunk_end = block * block_size_ + header_bytes;
    }
}

// Blocks a store reserved and a process killed before it wrote the header
// are zeros: no value lies there, and the next store may take them again.
bool FptFile::only_zeros_from(uint64_t from, uint64_t to) const {
    if (to - from > max_zero_tail) return false;
    uint8_t chunk[4096];
    for (uint64_t at = from; at < to;) {
        size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof chunk, to - at));
        if (file_->readex(static_cast<int64_t>(at), chunk, n) != n) return false;
        for (size_t i = 0; i < n; ++i)
            if (chunk[i] != 0) return false;
        at += n;
    }
    return true;
}

void FptFile::withdraw_stores() {
    if (!unclaimed_) return;
    unclaimed_ = false;
    if (!file_->lock(static_cast<int64_t>(lock_offset), 1)) return;
    try {
        put_back_if_last(before_unclaimed_);
    } catch (...) {
        file_->unlock(static_cast<int64_t>(lock_offset), 1);
        throw;
    }
    file_->unlock(static_cast<int64_t>(lock_offset), 1);
}

// Under the memo lock: the header must still name the block after the last
// unclaimed value and the file end where that store left it, else another
// store came after it and the values stay.
void FptFile::put_back_if_last(file_state_st const& state) {
    read_fpt_header();
    if (next_free_ == after_unclaimed_.next_free && size_of_file() == after_unclaimed_.size) put_back(state);
}

void FptFile::put_back_quietly(file_state_st const& state) noexcept {
    try {
        put_back(state);
    } catch (...) {
    }
}

// Under the memo lock, the file as `state` found it: its length, the zeros
// a store took again written back as zeros, and its next free block.
void FptFile::put_back(file_state_st const& state) {
    uint64_t size = state.size;
    file_->truncate(static_cast<int64_t>(size));
    uint64_t from = state.next_free * block_size_;
    uint8_t zeros[4096] = {};
    for (uint64_t at = from; at < size; at += sizeof zeros)
        file_->writeex(static_cast<int64_t>(at), zeros,
                       static_cast<size_t>(std::min<uint64_t>(sizeof zeros, size - at)));
    next_free_ = state.next_free;
    write_next_free();
}

uint64_t FptFile::size_of_file() const {
    int64_t size = file_->size();
    return size > 0 ? static_cast<uint64_t>(size) : 0;
}

// The 8 bytes at `block` are read where they lie, also inside the header
// area: other writers leave pointers there whose bytes are zeros, an empty
// value.
uint64_t FptFile::value_header(uint64_t block, uint32_t* type) {
    uint64_t file_size = size_of_file();
    if (block > file_size / block_size_) corrupted();
    uint64_t at = block * block_size_;
    uint8_t head[header_bytes];
    if (at + header_bytes > file_size ||
        file_->readex(static_cast<int64_t>(at), head, sizeof head) < sizeof head)
        corrupted();
    uint64_t length = load_be32(head + 4);
    if (length > file_size - at - header_bytes) corrupted();
    *type = load_be32(head);
    return length;
}

String FptFile::load(uint64_t block, Charset const* charset, int* type) {
    TARVOKIT_TRACE();
    uint32_t t = 0;
    uint64_t length = value_header(block, &t);
    String value(length, charset);
    if (length > 0) {
        size_t got = file_->readex(static_cast<int64_t>(block * block_size_ + header_bytes),
                                   value.write(), length);
        if (got < length) corrupted();
    }
    *type = static_cast<int>(t);
    return value;
}

uint64_t FptFile::memo_size(uint64_t block) {
    uint32_t t = 0;
    return value_header(block, &t);
}

}  // namespace tarvokit
