// Tag headers: parsing the 1024-byte block with every check a damaged or
// foreign file needs, and serialising the parsed fields back over it.
#include <cstring>

#include "tables/format/byte_order.h"
#include "tables/index/index_format.h"
#include "tarvokit/charset.h"
#include "tarvokit/trace.h"

namespace tarvokit {

namespace {

struct option_bit_st {
    uint16_t mask;
    bool idx_header_st::*flag;
};

// The option bits kept as bools; bit 4 is refused and bits 11-15 are
// carried in the raw block.
constexpr option_bit_st option_bits[] = {
    {idx_opt_unique, &idx_header_st::unique},
    {idx_opt_nullable, &idx_header_st::nullable},
    {idx_opt_candidate, &idx_header_st::candidate},
    {idx_opt_for, &idx_header_st::has_for},
    {idx_opt_compact, &idx_header_st::compact},
    {idx_opt_compound, &idx_header_st::compound},
    {idx_opt_directory, &idx_header_st::directory},
    {idx_opt_machine, &idx_header_st::machine},
    {idx_opt_other_collation, &idx_header_st::other_collation},
    {idx_opt_binary, &idx_header_st::binary},
};

// The NUL-terminated text at `offset` of the pool; false when the offset
// or the text's end lies outside it.
bool pool_text(idx_header_st const* h, size_t offset, Charset const* cs, String* out) {
    if (offset >= idx_node_size) return false;
    uint8_t const* begin = h->raw + idx_pool_offset + offset;
    void const* nul = std::memchr(begin, 0, idx_node_size - offset);
    if (nul == nullptr) return false;
    size_t n = static_cast<size_t>(static_cast<uint8_t const*>(nul) - begin);
    *out = String::fromBytes(reinterpret_cast<char const*>(begin), n, cs);
    return true;
}

}  // namespace

bool parse_header(idx_header_st* h, Charset const* charset, bool is_directory, size_t key_limit) {
    uint16_t options = load_le16(h->raw + 14);
    // No writer sets the fifth option bit: a header holding it is damaged.
    if (options & idx_opt_refused) return false;
    for (option_bit_st const& b : option_bits) h->*b.flag = (options & b.mask) != 0;
    h->root = load_le32(h->raw);
    h->free_list = load_le32(h->raw + 4);
    h->version = load_le32(h->raw + 8);
    h->key_length = load_le16(h->raw + 12);
    if (is_directory) {
        if (h->key_length != idx_directory_key_length) return false;
    } else if (h->key_length > key_limit || (h->key_length == 0 && !h->binary)) {
        return false;
    }
    char name[9] = {};
    for (size_t i = 0; i < 8 && h->raw[494 + i] != 0; ++i) {
        char c = static_cast<char>(h->raw[494 + i]);
        if (static_cast<unsigned char>(c) > 0x7F) return false;
        name[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    }
    h->collation = String::fromBytes(name, std::strlen(name), Charset::ascii);
    h->descending = load_le16(h->raw + 502) != 0;
    if (!pool_text(h, load_le16(h->raw + 508), charset, &h->key_expression)) return false;
    if (!pool_text(h, load_le16(h->raw + 504), charset, &h->for_expression)) return false;
    return true;
}

void serialise_header(idx_header_st* h) {
    uint8_t* r = h->raw;
    store_le32(r, static_cast<uint32_t>(h->root));
    store_le32(r + 4, static_cast<uint32_t>(h->free_list));
    store_le32(r + 8, static_cast<uint32_t>(h->version));
    store_le16(r + 12, static_cast<uint16_t>(h->key_length));

    TARVOKIT_ASSERT(h->collation.size() <= 7);
    std::memset(r + 494, 0, 8);
    std::memcpy(r + 494, h->collation.read(), h->collation.size());

    uint16_t options = load_le16(r + 14) & 0xF800;
    for (option_bit_st const& b : option_bits)
        if (h->*b.flag) options |= b.mask;
    store_le16(r + 14, options);

    size_t key = h->key_expression.size(), filter = h->for_expression.size();
    TARVOKIT_ASSERT(key + 1 + filter + 1 <= idx_node_size);
    uint8_t* pool = r + idx_pool_offset;
    std::memset(pool, 0, idx_node_size);
    std::memcpy(pool, h->key_expression.read(), key);
    std::memcpy(pool + key + 1, h->for_expression.read(), filter);
    store_le16(r + 508, 0);
    store_le16(r + 510, static_cast<uint16_t>(key + 1));
    store_le16(r + 504, static_cast<uint16_t>(key + 1));
    store_le16(r + 506, static_cast<uint16_t>(filter + 1));
    store_le16(r + 502, h->descending ? 1 : 0);
}

}  // namespace tarvokit
