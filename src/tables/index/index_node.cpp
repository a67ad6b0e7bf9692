// Index nodes: parsing a block by the kind its tag gives it, with
// the checks that keep a damaged file from steering reads out of the
// block; serialising; the bit geometry and entries of compact leaves.
#include <bit>
#include <cstring>

#include "tables/format/byte_order.h"
#include "tables/format/dbf_exception.h"
#include "tables/index/index_format.h"

namespace tarvokit {

namespace {

uint32_t mask_of(unsigned bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }

bool sibling_ok(uint64_t sibling, uint64_t self, uint64_t file_end, size_t size) {
    return sibling == idx_no_sibling || (sibling != self && node_offset_ok(sibling, file_end, size));
}

// The geometry must describe entries that fit the area, and the keys the
// walk rebuilds from them must ascend: a leaf whose bytes were damaged
// would otherwise hand out keys out of order (or make an update insert
// into the wrong place) without a word. The mask bytes hold the low byte
// of the masks, which is all of them in a 512-byte node.
bool parse_compact(index_node_st* n, uint8_t pad) {
    uint8_t const* r = n->raw;
    n->free_bytes = load_le16(r + 12);
    n->record_mask = load_le32(r + 14);
    n->record_bits = r[20];
    n->duplicate_bits = r[21];
    n->trailing_bits = r[22];
    n->bytes_per_entry = r[23];
    unsigned const count_bits = idx_count_bits_limit(n->size);
    if (n->bytes_per_entry < 1 || n->bytes_per_entry > 8) return false;
    if (n->record_bits > 32 || n->duplicate_bits > count_bits || n->trailing_bits > count_bits)
        return false;
    n->duplicate_mask = static_cast<uint16_t>(mask_of(n->duplicate_bits));
    n->trailing_mask = static_cast<uint16_t>(mask_of(n->trailing_bits));
    if (n->record_mask != mask_of(n->record_bits) || r[18] != static_cast<uint8_t>(n->duplicate_mask) ||
        r[19] != static_cast<uint8_t>(n->trailing_mask))
        return false;
    if (0u + n->record_bits + n->duplicate_bits + n->trailing_bits > n->bytes_per_entry * 8u)
        return false;
    uint64_t const area = compact_area(n);
    uint64_t entries = static_cast<uint64_t>(n->count) * n->bytes_per_entry;
    if (entries > area) return false;
    // Every tail must lie inside the area, in front of the entries.
    uint64_t kl = n->key_length, tails = 0;
    if (kl > idx_key_capacity) return false;
    uint8_t keys[2][idx_key_capacity];
    for (int32_t i = 0; i < n->count; ++i) {
        compact_entry_st e = read_compact_key_info(n, i);
        if (e.duplicate + e.trailing > kl) return false;
        if (i == 0 && e.duplicate != 0) return false;
        uint64_t tail = kl - e.duplicate - e.trailing;
        tails += tail;
        if (entries + tails > area) return false;
        uint8_t* key = keys[i & 1];
        uint8_t const* prev = keys[(i & 1) ^ 1];
        std::memcpy(key, prev, e.duplicate);
        std::memcpy(key + e.duplicate, r + idx_compact_area_offset + area - tails, tail);
        std::memset(key + e.duplicate + tail, pad, e.trailing);
        if (i > 0 && std::memcmp(prev, key, kl) > 0) return false;
    }
    return n->free_bytes == area - entries - tails;
}

// An interior node: entries in ascending key order, each naming a child
// block inside the file other than the node itself.
bool parse_interior(index_node_st const* n, uint64_t file_end) {
    uint64_t kl = n->key_length, size = kl + 8;
    uint8_t const* at = n->raw + idx_basic_offset;
    for (int32_t i = 0; i < n->count; ++i, at += size) {
        uint64_t child = load_be32(at + kl + 4);
        if (child == n->offset || !node_offset_ok(child, file_end, n->size)) return false;
        if (i > 0 && std::memcmp(at - size, at, kl) > 0) return false;
    }
    return true;
}

}  // namespace

bool parse_node(index_node_st* n, uint64_t key_length, bool compact_tag, bool binary_tag,
                uint8_t pad, uint64_t file_end) {
    uint8_t const* r = n->raw;
    n->checked = false;
    n->checked_entry = -1;
    n->checked_parent = idx_no_sibling;
    uint16_t attributes = load_le16(r);
    n->root = (attributes & idx_attr_root) != 0;
    n->leaf = (attributes & idx_attr_leaf) != 0;
    n->count = load_le16(r + 2);
    n->left = load_le32(r + 4);
    n->right = load_le32(r + 8);
    n->key_length = binary_tag ? 0 : key_length;
    n->bitmap = n->leaf && binary_tag;
    n->compact = n->leaf && compact_tag && !binary_tag;
    if (!sibling_ok(n->left, n->offset, file_end, n->size) ||
        !sibling_ok(n->right, n->offset, file_end, n->size))
        return false;
    if (n->bitmap) {
        n->first_record = load_be32(r + 12);
        return static_cast<uint64_t>(n->count) <= bitmap_bits(n);
    }
    if (n->compact) return parse_compact(n, pad);
    if (static_cast<uint64_t>(n->count) * (n->key_length + 8) > basic_area(n)) return false;
    return n->leaf || parse_interior(n, file_end);
}

void serialise_node(index_node_st* n) {
    uint8_t* r = n->raw;
    uint16_t attributes = load_le16(r) & ~(idx_attr_root | idx_attr_leaf);
    if (n->root) attributes |= idx_attr_root;
    if (n->leaf) attributes |= idx_attr_leaf;
    store_le16(r, attributes);
    store_le16(r + 2, static_cast<uint16_t>(n->count));
    store_le32(r + 4, static_cast<uint32_t>(n->left));
    store_le32(r + 8, static_cast<uint32_t>(n->right));
    if (n->bitmap) {
        store_be32(r + 12, static_cast<uint32_t>(n->first_record));
    } else if (n->compact) {
        store_le16(r + 12, static_cast<uint16_t>(n->free_bytes));
        store_le32(r + 14, n->record_mask);
        r[18] = static_cast<uint8_t>(n->duplicate_mask);
        r[19] = static_cast<uint8_t>(n->trailing_mask);
        r[20] = n->record_bits;
        r[21] = n->duplicate_bits;
        r[22] = n->trailing_bits;
        r[23] = static_cast<uint8_t>(n->bytes_per_entry);
    }
}

bool calc_bit_mask(uint64_t value, unsigned limit, uint32_t* mask, uint8_t* bits) {
    unsigned width = static_cast<unsigned>(std::bit_width(value));
    if (width > limit) return false;
    *bits = static_cast<uint8_t>(width);
    *mask = mask_of(width);
    return true;
}

compact_geometry_st calc_compact_node_geometry(uint64_t max_record, uint64_t max_duplicate,
                                               uint64_t max_trailing, size_t node_size) {
    compact_geometry_st g{};
    uint32_t dup_mask = 0, trail_mask = 0;
    unsigned const count_bits = idx_count_bits_limit(node_size);
    if (!calc_bit_mask(max_record, 32, &g.record_mask, &g.record_bits) ||
        !calc_bit_mask(max_duplicate, count_bits, &dup_mask, &g.duplicate_bits) ||
        !calc_bit_mask(max_trailing, count_bits, &trail_mask, &g.trailing_bits))
        throw dbf_error_not_impl();
    g.duplicate_mask = static_cast<uint16_t>(dup_mask);
    g.trailing_mask = static_cast<uint16_t>(trail_mask);
    unsigned total = g.record_bits + g.duplicate_bits + g.trailing_bits;
    // Whole bytes: the spare bits widen the record-number field.
    while (total % 8 != 0 && total + 1 <= 32) {
        ++total;
        ++g.record_bits;
        g.record_mask = mask_of(g.record_bits);
    }
    g.bytes_per_entry = (total + 7) / 8;
    if (g.bytes_per_entry > 8 || g.bytes_per_entry == 0) throw dbf_error_not_impl();
    return g;
}

void write_compact_node_info(index_node_st* n, int32_t entry, uint64_t record, uint32_t duplicate,
                             uint32_t trailing) {
    if (record > n->record_mask || duplicate > n->duplicate_mask || trailing > n->trailing_mask ||
        entry < 0 || (static_cast<uint64_t>(entry) + 1) * n->bytes_per_entry > compact_area(n))
        throw idx_error_compact_node_geometry_missmatch();
    store_compact_entry_bits(n->raw, n->size, n->bytes_per_entry, entry,
                             compact_entry_value(n, record, duplicate, trailing));
}

}  // namespace tarvokit
