// Helpers of the index tests: a tag in a fresh index file (in memory or on
// disk) and trees of one to three levels written with the index's own node
// writers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "services/file.h"
#include "table_harness.h"
#include "tables/format/dbf_exception.h"
#include "tables/index/index.h"
#include "tables/index/index_file.h"
#include "tarvokit/charset.h"

namespace tarvokit::test {

struct TestKey {
    std::string key;  // the full key bytes (key length)
    uint64_t record;
};

// Every key of a tag in order, walked forwards, as (key bytes, record).
inline std::vector<std::pair<std::string, uint64_t>> walk(Index* tag) {
    std::vector<std::pair<std::string, uint64_t>> out;
    index_node_st node;
    key_iterator_st it;
    tag->go_top(&node, &it);
    while (it.entry >= 0 && it.entry < node.count) {
        out.push_back({std::string(reinterpret_cast<char*>(it.key), tag->key_length()), it.record});
        tag->go_next(&node, &it);
    }
    return out;
}

inline Charset const* cp1252() { return get_charset_by_codepage(1252, false); }

// A tag header at 1024 of a file whose block 0 is a directory header.
struct TagShape {
    uint64_t key_length = 10;
    bool compact = true;
    bool nullable = false;
    bool binary = false;
    bool descending = false;
};

class TestTag {
public:
    // A new file at `path` ("memory:///..." for one in memory).
    TestTag(std::string const& path, TagShape const& shape, int flags = FileRead | FileWrite) {
        File* f = create_file(String(path.c_str()), flags);
        uint8_t zero[idx_header_size] = {};
        f->writeex(0, zero, sizeof zero);
        file.reset(new IndexFile(f, cp1252()));
        idx_header_st h;
        h.key_length = shape.key_length;
        h.compact = shape.compact;
        h.compound = true;
        h.machine = true;
        h.nullable = shape.nullable;
        h.binary = shape.binary;
        h.descending = shape.descending;
        h.root = 2048;
        h.key_expression = String("k");
        file->write_header(&h, 1024);
        // Block 0 as a directory header (key length 10).
        idx_header_st d;
        d.key_length = 10;
        d.compact = d.compound = d.directory = d.machine = true;
        d.root = 2048;
        file->write_header(&d, 0);
        tag.reset(new Index(file.get(), 1024));
        if (!shape.binary) tag->bind_key(IndexKeyType::character, false, false);
        build({}, 1);
    }

    // Writes a tree holding `keys` (sorted here by key, then record): leaves
    // of at most `per_leaf` keys, interior nodes of at most `fanout`
    // entries, nodes from offset 2048 on; the header's root is set.
    void build(std::vector<TestKey> keys, size_t per_leaf, size_t fanout = 4) {
        std::sort(keys.begin(), keys.end(), [](TestKey const& a, TestKey const& b) {
            return a.key != b.key ? a.key < b.key : a.record < b.record;
        });
        uint64_t next = 2048;
        struct Made {
            uint64_t offset;
            std::string last_key;
            uint64_t last_record;
        };
        std::vector<Made> level;
        std::vector<std::vector<TestKey>> groups;
        for (size_t i = 0; i < keys.size(); i += per_leaf)
            groups.emplace_back(keys.begin() + static_cast<long>(i),
                                keys.begin() + static_cast<long>(std::min(keys.size(), i + per_leaf)));
        if (groups.empty()) groups.emplace_back();
        std::vector<index_node_st> nodes(groups.size());
        for (size_t g = 0; g < groups.size(); ++g) {
            index_node_st& n = nodes[g];
            write_leaf(&n, groups[g]);
            n.offset = next + g * idx_node_size;
            n.left = g == 0 ? idx_no_sibling : n.offset - idx_node_size;
            n.right = g + 1 == groups.size() ? idx_no_sibling : n.offset + idx_node_size;
            n.root = groups.size() == 1;
            level.push_back({n.offset, groups[g].empty() ? "" : groups[g].back().key,
                             groups[g].empty() ? 0 : groups[g].back().record});
        }
        for (auto& n : nodes) file->write_node(&n);
        next += groups.size() * idx_node_size;
        while (level.size() > 1) {
            std::vector<Made> up;
            std::vector<index_node_st> parents;
            for (size_t i = 0; i < level.size(); i += fanout) {
                index_node_st p;
                tag->init_basic_node(&p, tag->key_length(), false);
                size_t end = std::min(level.size(), i + fanout);
                for (size_t j = i; j < end; ++j) put_basic(&p, level[j].last_key, level[j].last_record,
                                                           level[j].offset);
                p.offset = next;
                next += idx_node_size;
                up.push_back({p.offset, level[end - 1].last_key, level[end - 1].last_record});
                parents.push_back(p);
            }
            for (size_t i = 0; i < parents.size(); ++i) {
                parents[i].left = i == 0 ? idx_no_sibling : parents[i - 1].offset;
                parents[i].right = i + 1 == parents.size() ? idx_no_sibling : parents[i + 1].offset;
                parents[i].root = parents.size() == 1;
                file->write_node(&parents[i]);
            }
            level = up;
        }
        tag->header().root = level[0].offset;
        file->write_header(&tag->header(), 1024);
        file->cache().clear();
    }

    // A leaf of the tag's kind holding `keys` in order.
    void write_leaf(index_node_st* n, std::vector<TestKey> const& keys) { fill_leaf(*tag, n, keys); }

    // Keeps the node's offset, siblings and root bit; replaces its keys.
    static void rewrite_leaf(Index& tag, index_node_st* n, std::vector<TestKey> const& keys) {
        index_node_st fresh;
        fill_leaf(tag, &fresh, keys);
        fresh.offset = n->offset;
        fresh.left = n->left;
        fresh.right = n->right;
        fresh.root = n->root;
        *n = fresh;
    }

    static void fill_leaf(Index& tag, index_node_st* n, std::vector<TestKey> const& keys) {
        uint64_t kl = tag.key_length();
        if (!tag.header().compact) {
            tag.init_basic_node(n, kl, true);
            for (auto const& k : keys) put_basic(n, k.key, k.record, k.record);
            return;
        }
        tag.init_compact_node(n, kl, 0xFFFF, kl, kl, true);
        uint32_t area = idx_compact_area_offset + idx_compact_area;
        std::string prev;
        for (size_t i = 0; i < keys.size(); ++i) {
            std::string const& k = keys[i].key;
            uint32_t trail = 0;
            while (trail < kl && static_cast<uint8_t>(k[kl - 1 - trail]) == tag.pad()) ++trail;
            uint32_t dup = 0;
            if (i > 0) {
                uint32_t prev_trail = 0;
                while (prev_trail < kl && static_cast<uint8_t>(prev[kl - 1 - prev_trail]) == tag.pad())
                    ++prev_trail;
                uint32_t limit = static_cast<uint32_t>(kl) - std::max(trail, prev_trail);
                while (dup < limit && k[dup] == prev[dup]) ++dup;
            }
            uint32_t tail = static_cast<uint32_t>(kl) - dup - trail;
            area -= tail;
            std::memcpy(n->raw + area, k.data() + dup, tail);
            write_compact_node_info(n, static_cast<int32_t>(i), keys[i].record, dup, trail);
            n->free_bytes -= n->bytes_per_entry + tail;
            n->count = static_cast<int32_t>(i + 1);
            prev = k;
        }
    }

    static void put_basic(index_node_st* n, std::string const& key, uint64_t record, uint64_t pointer) {
        uint64_t kl = n->key_length;
        uint8_t* at = n->raw + 12 + n->count * (kl + 8);
        std::memcpy(at, key.data(), std::min<size_t>(kl, key.size()));
        uint8_t words[8] = {uint8_t(record >> 24), uint8_t(record >> 16), uint8_t(record >> 8),
                            uint8_t(record),       uint8_t(pointer >> 24), uint8_t(pointer >> 16),
                            uint8_t(pointer >> 8), uint8_t(pointer)};
        std::memcpy(at + kl, words, 8);
        ++n->count;
    }

    // A key of the tag's length: the text padded with the pad byte.
    std::string key(std::string const& text) const {
        std::string k = text;
        k.resize(tag->key_length(), static_cast<char>(tag->pad()));
        return k;
    }

    // Every key of the tag in order, walked forwards, as (key, record).
    std::vector<std::pair<std::string, uint64_t>> walk() { return test::walk(tag.get()); }

    std::unique_ptr<IndexFile> file;
    std::unique_ptr<Index> tag;
};

// The leaves of a tag, left to right.
inline std::vector<index_node_st> leaves_of(Index& tag) {
    std::vector<index_node_st> out;
    index_node_st node;
    key_iterator_st it;
    tag.go_top(&node, &it);
    for (;;) {
        out.push_back(node);
        if (node.right == idx_no_sibling) break;
        tag.read_node(node.right, &node);
    }
    return out;
}

// The leaf as encoding its entries afresh gives it: an empty leaf of the
// same geometry and compact_append over its entries in order.
inline index_node_st encode_afresh(Index const& tag, index_node_st const& leaf) {
    index_node_st fresh;
    tag.clone_node(&leaf, &fresh);
    key_iterator_st it;
    uint8_t prev[idx_max_key];
    for (int32_t k = 0; k < leaf.count; ++k) {
        tag.goto_key(&leaf, &it, k);
        EXPECT_TRUE(compact_append(&fresh, k == 0 ? nullptr : prev, it.key, it.record, tag.pad()));
        std::memcpy(prev, it.key, leaf.key_length);
    }
    return fresh;
}

// Whether two compact leaves hold the same key area, count and free bytes.
inline bool same_compact_area(index_node_st const& a, index_node_st const& b) {
    return a.count == b.count && a.free_bytes == b.free_bytes &&
           std::memcmp(a.raw + idx_compact_area_offset, b.raw + idx_compact_area_offset,
                       idx_compact_area) == 0;
}

// Character keys in a 10-byte MACHINE tag.
inline TagShape char_tag(uint64_t key_length = 10, bool compact = true) {
    TagShape s;
    s.key_length = key_length;
    s.compact = compact;
    return s;
}

}  // namespace tarvokit::test
