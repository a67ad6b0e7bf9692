// FptFile: the memo file of a table (.fpt), which holds the values of its
// M, G and W fields in blocks of a fixed size.
//
// Layout (big-endian): bytes 0-3 the next free block, 6-7 the block size;
// the header area is 512 bytes rounded up to whole blocks. A value starts
// at a block boundary with its type (u32) and length (u32), followed by its
// bytes. Values are only ever appended; replacing one leaves the old blocks
// in the file. Appends of processes that share the file are serialised by
// a one-byte lock at 0x40000000.
//
// A value stored for a record change stays unclaimed until the record goes
// to the table file: a change that is reverted instead (a commit refused
// by a damaged index, a violated key) takes its values back, leaving the
// file as it was, as long as no other store has appended after them.
#pragma once

#include <cstdint>

#include "tarvokit/string.h"

namespace tarvokit {

class Charset;
class File;

class FptFile {
public:
    // Owns `file` from here on, also when a later step fails.
    explicit FptFile(File* file) noexcept : file_(file) {}
    ~FptFile();
    FptFile(FptFile const&) = delete;
    FptFile& operator=(FptFile const&) = delete;

    // Makes an empty file a memo file with the given block size (0: 64;
    // above 65,535: 65,535) and opens it. On failure the FptFile and its
    // file are deleted and the exception passes on.
    static FptFile* create(File* file, int32_t block_size);

    // Reads the header; a header under 8 bytes or a block size of 0 is
    // dbf_memo_file_corrupted, like every damage of the memo file.
    void open();
    void read_fpt_header();
    // The whole header of a new file; a store or withdrawal writes only
    // the next free block (write_next_free).
    void write_fpt_header();
    void write_next_free();

    // Appends a value converted into `charset` (substituting what it cannot
    // hold); answers its first block. A next free block inside the header,
    // before the end of the stored values, or past the end of the file is
    // refused before anything is written.
    uint32_t store(String text, Charset const* charset, int type);
    // The values stored since the last claim now belong to a record
    // written to the table: they stay.
    void claim_stores() noexcept { unclaimed_ = false; }
    bool has_unclaimed_stores() const noexcept { return unclaimed_; }
    // The record change that stored the unclaimed values was dropped: while
    // they are still the last values of the file, the file is put back as
    // it was before them (size, zeros, next free block). Otherwise they stay
    // as unused blocks.
    void withdraw_stores();
    // The value at `block`, tagged with `charset`; *type receives its block
    // type. The bytes at `block` are read as they are, also inside the
    // header area (zeros there are an empty value); a block, or a length,
    // that runs past the end of the file is damage.
    String load(uint64_t block, Charset const* charset, int* type);
    // The length word of the value at `block` (checked like load).
    uint64_t memo_size(uint64_t block);

    uint64_t block_size() const noexcept { return block_size_; }
    uint64_t next_free() const noexcept { return next_free_; }
    File* file() const noexcept { return file_; }

    // `position` rounded up to a multiple of `block_size`.
    static uint64_t fpt_get_aligned_pointer(int64_t position, uint64_t block_size);

    static constexpr uint64_t header_bytes = 8;
    static constexpr uint64_t header_area = 512;
    static constexpr uint64_t lock_offset = 0x40000000;
    static constexpr uint64_t default_block_size = 64;
    static constexpr uint64_t max_block_size = 65535;
    // Block numbers a record's pointer holds (a signed 32-bit number).
    static constexpr uint64_t max_block = INT32_MAX;
    // The most zeros past the next free block that a store may take again
    // (what stores killed before they wrote the header left).
    static constexpr uint64_t max_zero_tail = 16 << 20;

private:
    [[noreturn]] void corrupted() const;
    uint64_t first_value_block() const noexcept;
    uint64_t size_of_file() const;
    bool only_zeros_from(uint64_t from, uint64_t to) const;
    void check_free_block(uint64_t file_size) const;
    bool last_value_cut(uint64_t file_size) const;
    // Reads the 8-byte value header at `block`, checks that the value lies
    // within the file, and answers its length.
    uint64_t value_header(uint64_t block, uint32_t* type);

    // The file as it was before the first unclaimed store (size and next
    // free block) and as the last one left it.
    struct file_state_st {
        uint64_t size = 0;
        uint64_t next_free = 0;
    };

    // The unclaimed values' state, kept across a store that may fail.
    struct Unclaimed {
        bool unclaimed;
        file_state_st before;
        file_state_st after;
    };
    uint64_t reserve(uint64_t length, Unclaimed const& was, file_state_st* found);
    void put_back(file_state_st const& state);
    void put_back_if_last(file_state_st const& state);
    void put_back_quietly(file_state_st const& state) noexcept;
    void take_back(Unclaimed const& was, file_state_st const& found) noexcept;

    File* file_;
    uint64_t block_size_ = 0;
    uint64_t next_free_ = 0;
    bool unclaimed_ = false;
    file_state_st before_unclaimed_;
    file_state_st after_unclaimed_;
};

}  // namespace tarvokit
