// The bytes of a compound index file: the 1024-byte tag header, the
// 512-byte nodes of the three kinds, and their parsed in-memory forms.
//
// Both forms keep the raw block they were read from, so that reserved
// bytes and unknown bits survive a rewrite. Nodes are values: they are
// copied into iterators, waypoints and the node cache.
//
// Keys are at most 240 bytes, as other programs read them. An index file
// only this engine reads (a cursor's) may hold longer keys, up to 240
// characters of its character set (960 bytes in UTF-8): such a tag's nodes
// are wide, 4096 bytes, laid out as the 512-byte ones with a larger area.
// A tag's node size follows from its key length alone (idx_node_bytes), so
// the files carry no new field, and a file of another program, whose keys
// are refused above 240 bytes, never meets a wide node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "tarvokit/string.h"

namespace tarvokit {

inline constexpr size_t idx_header_size = 1024;
inline constexpr size_t idx_node_size = 512;
inline constexpr size_t idx_wide_node_size = 4096;   // a private tag's, for keys past idx_max_key
inline constexpr size_t idx_max_key = 240;
inline constexpr size_t idx_key_capacity = 960;       // the longest key of any tag: 240 x 4 bytes
inline constexpr size_t idx_pool_offset = 512;        // expression pool in the header
inline constexpr size_t idx_basic_offset = 12;        // entries of a basic node
inline constexpr size_t idx_compact_area_offset = 24; // key area of a compact leaf
inline constexpr size_t idx_bitmap_offset = 16;       // bits of a bitmap leaf
// The areas of a 512-byte node.
inline constexpr size_t idx_basic_area = idx_node_size - idx_basic_offset;
inline constexpr size_t idx_compact_area = idx_node_size - idx_compact_area_offset;
inline constexpr uint32_t idx_no_sibling = 0xFFFFFFFFu;
inline constexpr size_t idx_directory_key_length = 10;

// Option bits of a tag header.
enum IndexOption : uint16_t {
    idx_opt_unique = 0x0001,
    idx_opt_nullable = 0x0002,
    idx_opt_candidate = 0x0004,
    idx_opt_for = 0x0008,
    idx_opt_refused = 0x0010,
    idx_opt_compact = 0x0020,
    idx_opt_compound = 0x0040,
    idx_opt_directory = 0x0080,
    idx_opt_machine = 0x0100,
    idx_opt_other_collation = 0x0200,
    idx_opt_binary = 0x0400,
};

// The node size of a tag whose keys are `key_length` bytes.
constexpr size_t idx_node_bytes(uint64_t key_length) {
    return key_length > idx_max_key ? idx_wide_node_size : idx_node_size;
}
// The most key bytes a character takes under any language collation in a
// private index (its widest weights, or a UTF-8 character's escape).
inline constexpr size_t idx_widest_char_weights = 4;
// The longest key of a new tag whose characters take up to
// `key_bytes_per_char` bytes each: 240 bytes in a file other programs
// read; 240 characters, up to idx_key_capacity, in a private one.
constexpr size_t idx_tag_key_limit(bool private_file, size_t key_bytes_per_char) {
    size_t wide = idx_max_key * key_bytes_per_char;
    return !private_file || wide <= idx_max_key ? idx_max_key
           : wide < idx_key_capacity           ? wide
                                               : idx_key_capacity;
}
// The longest key a tag of a file of that set may have when it is read:
// that of a new tag of its widest characters, or of a language collation's.
constexpr size_t idx_key_limit(bool private_file, size_t max_bytes_per_char) {
    return idx_tag_key_limit(private_file, max_bytes_per_char > idx_widest_char_weights
                                               ? max_bytes_per_char
                                               : idx_widest_char_weights);
}
// The widest duplicate and trailing counts of a compact leaf: a 512-byte
// node keeps their masks in one byte each; a wide node rebuilds its masks
// from the bit counts.
constexpr unsigned idx_count_bits_limit(size_t node_size) {
    return node_size > idx_node_size ? 16 : 8;
}

// Attribute bits of a node.
enum NodeAttribute : uint16_t { idx_attr_root = 0x0001, idx_attr_leaf = 0x0002 };

struct idx_header_st {
    uint8_t raw[idx_header_size] = {};
    uint64_t root = 0;
    uint64_t free_list = 0;
    uint64_t version = 0;
    uint64_t key_length = 0;
    String key_expression;
    String for_expression;
    String collation;  // upper case; empty means MACHINE
    bool unique = false;
    bool nullable = false;
    bool candidate = false;
    bool has_for = false;
    bool compact = false;
    bool compound = false;
    bool directory = false;
    bool machine = false;
    bool other_collation = false;
    bool binary = false;
    bool descending = false;
};

// The parsed fields of a node.
struct index_node_fields_st {
    uint64_t offset = 0;
    uint32_t size = idx_node_size;  // bytes of the block: idx_node_bytes of the tag
    int32_t count = 0;
    uint64_t key_length = 0;  // the tag's; 0 in binary tags
    uint64_t left = idx_no_sibling;
    uint64_t right = idx_no_sibling;
    bool leaf = false;
    bool root = false;
    bool compact = false;
    bool bitmap = false;
    // compact leaves
    uint32_t free_bytes = 0;
    uint32_t bytes_per_entry = 0;
    uint32_t record_mask = 0;
    uint8_t record_bits = 0;
    uint8_t duplicate_bits = 0;
    uint8_t trailing_bits = 0;
    uint16_t duplicate_mask = 0;
    uint16_t trailing_mask = 0;
    // bitmap leaves
    uint64_t first_record = 0;
    // What this process's checks before a change (index_check.cpp) found
    // sound in the node as cached: its records and sibling links
    // (`checked`), and its keys between the entries around entry
    // `checked_entry` of the parent at `checked_parent`. The changes of a
    // tag keep both true of the nodes they write, so the marks travel with
    // the node's copies; a node parsed from a block starts unmarked.
    mutable bool checked = false;
    mutable int32_t checked_entry = -1;
    mutable uint64_t checked_parent = idx_no_sibling;
    // The node cache's serial of the copy this one was stored as or taken
    // from (see NodeCache); 0 for a node never cached.
    uint64_t serial = 0;
};

// A node: its fields, then its block, so that a seek finds the fields and
// the first entries of a 512-byte node in one cache line. `raw` points at
// the block: the node's own 512 bytes, or a wide node's buffer, which the
// node owns and keeps for its next wide copy. A copy copies `size` bytes.
struct index_node_st : index_node_fields_st {
    uint8_t* raw = block_;

    index_node_st() noexcept {}
    index_node_st(index_node_st const& other) : index_node_fields_st(other) { copy_block(other); }
    index_node_st& operator=(index_node_st const& other) {
        if (this == &other) return *this;
        static_cast<index_node_fields_st&>(*this) = other;
        copy_block(other);
        return *this;
    }
    // An empty node (every field as a new node's) of `bytes` zero bytes.
    void reset(size_t bytes) {
        static_cast<index_node_fields_st&>(*this) = index_node_fields_st{};
        size = static_cast<uint32_t>(bytes);
        raw = bytes > idx_node_size ? wide_block() : block_;
        std::memset(raw, 0, bytes);
    }

private:
    uint8_t* wide_block() {
        if (!wide_) wide_.reset(new uint8_t[idx_wide_node_size]);
        return wide_.get();
    }
    void copy_block(index_node_st const& other) {
        if (other.size > idx_node_size) {
            raw = wide_block();
            std::memcpy(raw, other.raw, idx_wide_node_size);
        } else {
            raw = block_;
            std::memcpy(block_, other.raw, idx_node_size);
        }
    }

    std::unique_ptr<uint8_t[]> wide_;
    uint8_t block_[idx_node_size] = {};
};

// Bit geometry of the entries of a compact leaf.
struct compact_geometry_st {
    uint32_t bytes_per_entry;
    uint32_t record_mask;
    uint8_t record_bits;
    uint8_t duplicate_bits;
    uint8_t trailing_bits;
    uint16_t duplicate_mask;
    uint16_t trailing_mask;
};

// Mask and bit count of a field that must hold values up to `value`;
// false when more than `limit` bits would be needed.
bool calc_bit_mask(uint64_t value, unsigned limit, uint32_t* mask, uint8_t* bits);
// The geometry for the three maxima; dbf_error_not_impl beyond 32 record
// bits, or duplicate or trailing bits past idx_count_bits_limit of the
// node size.
compact_geometry_st calc_compact_node_geometry(uint64_t max_record, uint64_t max_duplicate,
                                               uint64_t max_trailing,
                                               size_t node_size = idx_node_size);

// One entry of a compact leaf.
struct compact_entry_st {
    uint64_t record;
    uint32_t duplicate;
    uint32_t trailing;
};
// The bits of an entry in the low bits of the value, in one 8-byte load
// where the node has room (the bits of the entries after it, above, are
// dropped by the fields' masks).
// The same of a block of `size` bytes at `raw` (a loop that writes bytes
// elsewhere keeps these in registers, where the node's fields would be
// read again after every write).
inline uint64_t compact_entry_bits(uint8_t const* raw, size_t size, uint32_t bytes_per_entry,
                                   int32_t entry) {
    size_t at = idx_compact_area_offset + static_cast<size_t>(entry) * bytes_per_entry;
    uint64_t v = 0;
    if (at + 8 <= size) {
        std::memcpy(&v, raw + at, 8);
    } else {
        // A decoded node holds 1 to 8 bytes an entry; the bound shows the
        // compiler too that the copy stays inside v.
        size_t n_bytes = bytes_per_entry < sizeof v ? bytes_per_entry : sizeof v;
        std::memcpy(&v, raw + at, n_bytes);
    }
    return v;
}
inline uint64_t compact_entry_bits(index_node_st const* n, int32_t entry) {
    return compact_entry_bits(n->raw, n->size, n->bytes_per_entry, entry);
}
inline compact_entry_st read_compact_key_info(index_node_st const* n, int32_t entry) {
    uint64_t v = compact_entry_bits(n, entry);
    compact_entry_st e;
    e.record = v & n->record_mask;
    v >>= n->record_bits;
    e.duplicate = static_cast<uint32_t>(v & n->duplicate_mask);
    v >>= n->duplicate_bits;
    e.trailing = static_cast<uint32_t>(v & n->trailing_mask);
    return e;
}
// Lays down an entry of a compact leaf on top of the key before it, which
// `key` holds (`key_room` bytes of buffer from `key` on): its `tail`
// stored bytes at `from` (`from_room` bytes of block from there on) go to
// byte `duplicate`, then `trailing` pad bytes. Every key a tag decodes is
// short in most tags: a tail and a pad run of up to 16 bytes are each moved
// as one fixed 16-byte block, without a call, where both sides have the
// room (the bytes written past them are written again next or lie past the
// key); others byte-exact.
[[gnu::always_inline]] inline void put_compact_key(uint8_t* key, size_t key_room, uint32_t duplicate,
                                                   uint32_t tail, uint32_t trailing,
                                                   uint8_t const* from, size_t from_room,
                                                   uint8_t pad) noexcept {
    uint8_t* to = key + duplicate;
    size_t room = key_room - duplicate;
    if (tail <= 16 && room >= 16 && from_room >= 16) std::memcpy(to, from, 16);
    else if (tail <= 16)
        for (uint32_t i = 0; i < tail; ++i) to[i] = from[i];
    else std::memcpy(to, from, tail);
    if (trailing == 0) return;  // the keys of most tags of numbers and dates
    to += tail;
    room -= tail;
    if (trailing <= 16 && room >= 16) {
        uint8_t pads[16];
        std::memset(pads, pad, sizeof pads);
        std::memcpy(to, pads, sizeof pads);
    } else {
        std::memset(to, pad, trailing);
    }
}

// The bits of an entry whose fields fit their masks: the record, the
// duplicate count above it, the trailing count on top.
inline uint64_t compact_entry_value(index_node_fields_st const* n, uint64_t record,
                                   uint32_t duplicate, uint32_t trailing) {
    return ((static_cast<uint64_t>(trailing) << n->duplicate_bits | duplicate) << n->record_bits) |
           record;
}
// Stores the low `bytes_per_entry` bytes of `bits` as entry `entry` of a
// block of `size` bytes at `raw`, in one 8-byte read and write where the
// block has room (the bytes after the entry written back as they were).
inline void store_compact_entry_bits(uint8_t* raw, size_t size, uint32_t bytes_per_entry,
                                     int32_t entry, uint64_t bits) {
    size_t at = idx_compact_area_offset + static_cast<size_t>(entry) * bytes_per_entry;
    if (at + 8 <= size) {
        uint64_t const kept = bytes_per_entry >= 8 ? 0 : ~uint64_t{0} << (8 * bytes_per_entry);
        uint64_t old;
        std::memcpy(&old, raw + at, 8);
        bits = (old & kept) | (bits & ~kept);
        std::memcpy(raw + at, &bits, 8);
    } else {
        size_t n_bytes = bytes_per_entry < sizeof bits ? bytes_per_entry : sizeof bits;
        std::memcpy(raw + at, &bits, n_bytes);
    }
}
// idx_error_compact_node_geometry_missmatch when a value exceeds its mask.
void write_compact_node_info(index_node_st* node, int32_t entry, uint64_t record,
                             uint32_t duplicate, uint32_t trailing);

// Header parsing and serialising.
// False when the raw block is not a sound header (reason for the caller to
// report damage), also when the fifth option bit, which no writer sets, is
// set, and when a key is longer than `key_limit` (see idx_key_limit).
bool parse_header(idx_header_st* header, Charset const* charset, bool is_directory,
                  size_t key_limit = idx_max_key);
void serialise_header(idx_header_st* header);

// Node parsing with the tag's options; false when the block contradicts
// itself: its keys (rebuilt with the tag's `pad` byte) out of order, a
// sibling or child offset that names no block of a file of `file_end` bytes.
bool parse_node(index_node_st* node, uint64_t key_length, bool compact_tag, bool binary_tag,
                uint8_t pad, uint64_t file_end);
void serialise_node(index_node_st* node);

// A node offset that can name a node of `size` bytes in a file of
// `file_end` bytes (nodes of every size start on a 512-byte boundary).
inline bool node_offset_ok(uint64_t offset, uint64_t file_end, size_t size = idx_node_size) {
    return offset % idx_node_size == 0 && offset >= idx_header_size &&
           offset <= file_end && file_end - offset >= size;
}

// The areas of a node of its size.
inline size_t basic_area(index_node_fields_st const* n) { return n->size - idx_basic_offset; }
inline size_t compact_area(index_node_fields_st const* n) { return n->size - idx_compact_area_offset; }
inline uint64_t bitmap_bits(index_node_fields_st const* n) {
    return (n->size - idx_bitmap_offset) * uint64_t{8};
}

}  // namespace tarvokit
