// The bytes of a compound index file: the 1024-byte tag header, the
// 512-byte nodes of the three kinds, and their parsed in-memory forms.
//
// Both forms keep the raw block they were read from, so that reserved
// bytes and unknown bits survive a rewrite. Nodes are plain values: they
// are copied into iterators, waypoints and the node cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "tarvokit/string.h"

namespace tarvokit {

inline constexpr size_t idx_header_size = 1024;
inline constexpr size_t idx_node_size = 512;
inline constexpr size_t idx_max_key = 240;
inline constexpr size_t idx_pool_offset = 512;        // expression pool in the header
inline constexpr size_t idx_basic_area = 500;         // entries of a basic node
inline constexpr size_t idx_compact_area = 488;       // key area of a compact leaf
inline constexpr size_t idx_compact_area_offset = 24;
inline constexpr size_t idx_bitmap_bits = 3968;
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

// The parsed fields come first and the block after them, so that a seek
// finds the fields and the first entries of a node in one cache line.
struct index_node_st {
    uint64_t offset = 0;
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
    uint8_t duplicate_mask = 0;
    uint8_t duplicate_bits = 0;
    uint8_t trailing_mask = 0;
    uint8_t trailing_bits = 0;
    // bitmap leaves
    uint64_t first_record = 0;
    uint8_t raw[idx_node_size] = {};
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

// Bit geometry of the entries of a compact leaf.
struct compact_geometry_st {
    uint32_t bytes_per_entry;
    uint32_t record_mask;
    uint8_t record_bits;
    uint8_t duplicate_mask;
    uint8_t duplicate_bits;
    uint8_t trailing_mask;
    uint8_t trailing_bits;
};

// Mask and bit count of a field that must hold values up to `value`;
// false when more than `limit` bits would be needed.
bool calc_bit_mask(uint64_t value, unsigned limit, uint32_t* mask, uint8_t* bits);
// The geometry for the three maxima; dbf_error_not_impl beyond 32 record
// bits, 8 duplicate or trailing bits.
compact_geometry_st calc_compact_node_geometry(uint64_t max_record, uint64_t max_duplicate,
                                               uint64_t max_trailing);

// One entry of a compact leaf.
struct compact_entry_st {
    uint64_t record;
    uint32_t duplicate;
    uint32_t trailing;
};
// The bits of an entry in the low bits of the value, in one 8-byte load
// where the node has room (the bits of the entries after it, above, are
// dropped by the fields' masks).
inline uint64_t compact_entry_bits(index_node_st const* n, int32_t entry) {
    size_t at = idx_compact_area_offset + static_cast<size_t>(entry) * n->bytes_per_entry;
    uint64_t v = 0;
    if (at + 8 <= idx_node_size) {
        std::memcpy(&v, n->raw + at, 8);
    } else {
        // A decoded node holds 1 to 8 bytes an entry; the bound shows the
        // compiler too that the copy stays inside v.
        size_t n_bytes = n->bytes_per_entry < sizeof v ? n->bytes_per_entry : sizeof v;
        std::memcpy(&v, n->raw + at, n_bytes);
    }
    return v;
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
// idx_error_compact_node_geometry_missmatch when a value exceeds its mask.
void write_compact_node_info(index_node_st* node, int32_t entry, uint64_t record,
                             uint32_t duplicate, uint32_t trailing);

// Header parsing and serialising.
// False when the raw block is not a sound header (reason for the caller to
// report damage), also when the fifth option bit, which no writer sets, is set.
bool parse_header(idx_header_st* header, Charset const* charset, bool is_directory);
void serialise_header(idx_header_st* header);

// Node parsing with the tag's options; false when the block contradicts
// itself: its keys (rebuilt with the tag's `pad` byte) out of order, a
// sibling or child offset that names no block of a file of `file_end` bytes.
bool parse_node(index_node_st* node, uint64_t key_length, bool compact_tag, bool binary_tag,
                uint8_t pad, uint64_t file_end);
void serialise_node(index_node_st* node);

// A node offset that can name a node of a file of `file_end` bytes.
inline bool node_offset_ok(uint64_t offset, uint64_t file_end) {
    return offset % idx_node_size == 0 && offset >= idx_header_size &&
           offset <= file_end && file_end - offset >= idx_node_size;
}

}  // namespace tarvokit
