// Index: one tag of a compound index file.
//
// A tag holds its header, the key side (key length, pad byte, collation and
// the key builder chosen when it opened) and the travel through its B-tree:
// an iterator inside one node, steps across the leaf level, and seeks by key
// prefix or by key and record number. Nodes and iterators are the caller's
// values; seeks allocate nothing. Every walk is bounded (64 levels down, as
// many sibling steps as the file has blocks), so a cycle in a damaged file
// is reported as damage, not followed forever.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "tables/index/expression_reads.h"
#include "tables/index/index_format.h"
#include "tarvokit/string.h"
#include "tarvokit/table_enums.h"

namespace tarvokit {

class Charset;
class Collation;
class IndexFile;
class KeySorter;
class Program;
class TagRecords;
class Variant;

enum SeekResult : int { seek_found = 0, seek_nearest = 1, seek_none = 2 };

// The position inside one node.
struct key_iterator_st {
    int32_t entry = -1;       // -1 before the first entry, count after the last
    double position = 0;      // relative position of the key in the whole tag
    double width = 0;         // share of one key at this depth
    uint32_t area_offset = 0; // compact leaves: where the current tail starts
    uint32_t tail_length = 0;
    uint32_t duplicate = 0;
    uint32_t trailing = 0;
    uint64_t pointer = 0;     // child offset in an interior node, record in a leaf
    uint64_t record = 0;
    uint32_t byte_index = 0;  // bitmap leaves
    uint32_t bit_index = 0;
    // Compact leaves, as a seek by key and record leaves the iterator: the
    // bytes the entry before this one (or the last, past the end) shares
    // with the sought key; -1 when unknown (any other move).
    int32_t shared_before = -1;
    // The entry's key: the tag's key length of bytes count, the rest of the
    // room (for the longest key of any tag) is neither cleared nor copied
    // by copy_position. Last, so that a position and its key are one run.
    uint8_t key[idx_key_capacity];
};

// Copies an iterator's position and the first `key_length` bytes of its
// key: a tag's iterator without the room its keys do not use.
inline void copy_position(key_iterator_st* to, key_iterator_st const& from, size_t key_length) {
    std::memcpy(static_cast<void*>(to), &from, offsetof(key_iterator_st, key) + key_length);
}

// One interior node on the way down to a leaf: its offset and the
// iterator on the entry that chose the child, with a view of the node in
// the index file's cache, good while the cache's generation is the one it
// was taken at (0: none taken). An update keeps them root first and walks
// them upwards for splits and parent fix-ups.
struct index_waypoint_st {
    index_waypoint_st(uint64_t at, key_iterator_st const& position, size_t key_length,
                      index_node_st const* node_view, uint64_t view_generation)
        : offset(at), view(node_view), generation(view_generation) {
        copy_position(&it, position, key_length);
    }
    uint64_t offset;
    key_iterator_st it;
    index_node_st const* view;
    uint64_t generation;
};

// The way down to one entry that a check (Index::check_update) or an
// insert found and kept in the tag, as a value handed to the change that
// writes along it: the insert, delete or bit rewrite of that entry given
// the value takes the way over instead of going down again, while it
// stands (the tag as it was then, the same entry; see index_update.cpp);
// a change without one, or with a stale one, goes down from the root.
// `serial`: the tag's count of kept ways when it was kept (0: none).
struct index_way_st {
    uint64_t serial = 0;
    SeekResult result = seek_none;
};

// The value type a tag's keys are built from.
enum class IndexKeyType : uint8_t { logical, integer, numeric, currency, date, datetime, character };

class Index {
public:
    using key_builder = size_t (*)(Index* tag, Variant const* value, bool full, uint8_t* out,
                                   size_t length);

    static constexpr int max_depth = 64;

    // Reads the tag header at `header_offset` (0: the tag directory, whose
    // keys are tag names built with the MACHINE collation).
    Index(IndexFile* file, uint64_t header_offset);
    // A tag whose header cannot be read: it keeps its place among the tags
    // (named by the directory), and every read and change of it is refused
    // (dbf_index_file_corrupted).
    static Index* unreadable(IndexFile* file, uint64_t header_offset);
    ~Index();
    Index(Index const&) = delete;
    Index& operator=(Index const&) = delete;

    IndexFile* file() const noexcept { return file_; }
    uint64_t header_offset() const noexcept { return header_offset_; }
    idx_header_st const& header() const noexcept { return header_; }
    idx_header_st& header() noexcept { return header_; }
    uint64_t key_length() const noexcept { return header_.key_length; }
    // The bytes of each of the tag's nodes (see idx_node_bytes).
    size_t node_size() const noexcept { return idx_node_bytes(header_.key_length); }
    bool nullable() const noexcept { return header_.nullable; }
    // Whether the key is one field of the table, read without a program.
    bool key_is_field() const noexcept { return field_bound_; }
    bool descending() const noexcept { return header_.descending; }
    uint8_t pad() const noexcept { return pad_; }
    Collation* collation() const noexcept { return collation_; }
    // The lock count at which the header was last known to be the file's.
    uint64_t version_seen_at() const noexcept { return lock_counter_seen_; }

    // ---- keys ----
    // Chooses the builder for values of `type`; character keys of a binary
    // text are zero-padded, untranslated ones blank-padded, the others the
    // collation's keys (the collation named in the header).
    void bind_key(IndexKeyType type, bool binary_text, bool nocptrans);
    // Keys read straight from one field of the table: the field's type
    // decides the builder.
    void bind_field(TagRecords* table, size_t field);
    // Keys of a compiled key expression. The program that reads one field
    // and returns it is taken as that field (read from the record, without
    // running it); others raise dbf_error_not_impl (see bind_programs).
    void bind_program(TagRecords* table, Program const* program);
    // The compiled key (null when the tag is bound to a field) and FOR
    // (null without one) expressions, run through the table's expression
    // host; the tag owns them. The key's builder is chosen with bind_key.
    void bind_programs(Program const* key, Program const* filter) noexcept;
    Program const* key_program() const noexcept { return key_program_; }
    Program const* for_program() const noexcept { return for_program_; }
    // The fields the key and the FOR read (expression_reads.h): a key bound
    // to a field reads that field; a compiled one what its host found in
    // it; a tag whose expressions were not analysed reads everything.
    ExpressionReads const& key_reads() const noexcept { return key_reads_; }
    ExpressionReads const& for_reads() const noexcept { return for_reads_; }
    void set_reads(ExpressionReads key, ExpressionReads filter) {
        key_reads_ = std::move(key);
        for_reads_ = std::move(filter);
    }
    // Keys of collations other than MACHINE are this engine's own weights
    // and need not match a file written elsewhere: the first and last keys
    // are compared with the keys built from their records, and a tag that
    // differs is refused (dbf_index_file_corrupted) until it is rebuilt.
    // The table's position is kept.
    void verify_collated_keys(TagRecords* table);
    bool refused() const noexcept { return refused_; }
    // Refuses the tag from here on, as a damaged one.
    void refuse() noexcept { refused_ = true; }
    size_t create_key(Variant const* value, uint8_t* out, size_t size, bool full);
    // The full key of the table's current record; of the record as last
    // read with `old`. A tag neither bound to a field nor to a compiled key
    // raises dbf_error_not_impl.
    size_t eval_key(TagRecords* table, uint8_t* out, bool old = false);
    // Whether keys of the bound field are known to fit the header's key
    // length whatever the field holds: one was built at this length, and
    // their size cannot depend on the field's contents. A key that does not
    // fit is damage of the tag (eval_key).
    bool field_key_proven() const noexcept {
        return field_key_proven_ && proven_key_length_ == header_.key_length;
    }
    // After eval_key built a key of the bound field: whether the table's
    // field may hold null, and the character set of its text.
    void field_key_built(bool field_nullable, Charset const* text_charset) noexcept;
    // Whether the current (old) record belongs in the tag: always without
    // a FOR expression; .T. of the compiled FOR, .F. for .F. and null,
    // dbf_index_filter_must_be_logical for any other value. A FOR that was
    // not compiled raises dbf_error_not_impl.
    bool eval_filter(TagRecords* table, bool old = false) const {
        return !header_.has_for || eval_for(table, old);
    }
    bool is_bound() const noexcept { return builder_ != nullptr; }
    size_t key_field() const noexcept { return field_; }
    // Whether the key is the collated text of the bound field (key_field),
    // which field_text_key builds from the field's bytes without a value.
    bool keys_field_text() const noexcept { return field_bound_ && collated_text_; }
    // The key of `size` bytes of the bound field's text in `charset`; a
    // key that does not fit is damage of the tag.
    size_t field_text_key(char const* text, size_t size, Charset const* charset, uint8_t* out);

    // ---- empty nodes ----
    void init_basic_node(index_node_st* node, uint64_t key_length, bool leaf) const;
    void init_compact_node(index_node_st* node, uint64_t key_length, uint64_t max_record,
                           uint64_t max_duplicate, uint64_t max_trailing, bool leaf) const;
    void init_bitmap_node(index_node_st* node, uint64_t first_record) const;
    void clone_node(index_node_st const* source, index_node_st* target) const;

    // ---- inside one node ----
    void goto_first_key(index_node_st const* node, key_iterator_st* it) const;
    void goto_next_key(index_node_st const* node, key_iterator_st* it) const;
    void goto_prev_key(index_node_st const* node, key_iterator_st* it) const;
    void goto_last_key(index_node_st const* node, key_iterator_st* it) const;
    void goto_key(index_node_st const* node, key_iterator_st* it, int32_t n) const;

    // ---- the whole tag ----
    void go_top(index_node_st* node, key_iterator_st* it);
    void go_bottom(index_node_st* node, key_iterator_st* it);
    void go_next(index_node_st* node, key_iterator_st* it);
    void go_prev(index_node_st* node, key_iterator_st* it);
    SeekResult seek(uint8_t const* key, size_t length, index_node_st* node, key_iterator_st* it,
                    SeekDir direction, int acceptance);
    SeekResult seek_record(uint8_t const* key, uint64_t record, index_node_st* node,
                           key_iterator_st* it);
    // The key of `record`'s entry into `key`, found by walking the whole
    // tag; false when no entry names the record. For a key that cannot be
    // built again (see DbfFile::find_stale_entry).
    bool find_record_entry(uint64_t record, uint8_t* key);

    // ---- updates (each needs the index lock) ----
    // Before a change of (key, record) writes anything, in any tag: a tag
    // found damaged since its tree was last built is refused, and so is one
    // whose nodes on the way to the entry do not hold together (see
    // index_check.cpp). `max_record` bounds the record numbers the nodes
    // may name; `present`: the entry must be there (a delete, a bit
    // rewrite), else it must not (an insert). Damage raises
    // dbf_index_file_corrupted. Returns the way down it kept for the
    // change of that entry. The check of a delete may take the way the
    // entry's insert returned (`inserted`) instead of going down.
    index_way_st check_update(uint8_t const* key, uint64_t record, uint64_t max_record,
                              bool present, index_way_st const& inserted = {});
    // Whether a read or write found this tag's tree damaged: until the
    // tree is built again (its root or version changes) no change of the
    // tag is written.
    bool damage_seen() const noexcept {
        return damage_seen_ && damaged_root_ == header_.root && damaged_version_ == header_.version;
    }
    // Each change below writes along `checked`, the way its check returned,
    // while that stands, and else goes down again.
    // Inserts the entry; an entry of this key and record already present
    // is damage. Returns the way the insert left, for the check of the
    // same entry's delete (none in a leaf other than a compact one).
    index_way_st insert_key(uint8_t const* key, uint64_t record, index_way_st const& checked = {});
    // False when there was no such entry.
    bool delete_key(uint8_t const* key, uint64_t record, index_way_st const& checked = {});
    // Sets (key "T") or clears the record's bit in a binary tag.
    void replace_bit(uint64_t record, uint8_t const* key, index_way_st const& checked = {});
    // Writes a tag over the sorter's entries (no record above
    // `max_record`): full leaves left to right, interior levels above
    // them, the header once. The tag must be empty; a candidate tag throws
    // dbf_unique_key_violation on equal keys.
    void build_sorted(KeySorter* entries, uint64_t max_record);
    // The empty root a tag starts with (and returns to when emptied).
    void init_empty_root(index_node_st* node, uint64_t max_record) const;
    // Starts the tag over with an empty root at the end of the file and a
    // header that points at it; the old tree is abandoned. Needs the lock.
    void start_over(uint64_t max_record);

    // ---- the tag of a table ----
    String const& name() const noexcept { return name_; }
    void set_name(String name) { name_ = std::move(name); }
    uint64_t number() const noexcept { return number_; }
    void set_number(uint64_t n) noexcept { number_ = n; }
    // Record maintenance: the keys of the new and the old image and what
    // is to be done with them.
    uint8_t new_key[idx_key_capacity] = {};
    uint8_t old_key[idx_key_capacity] = {};
    bool insert_mark = false;
    bool delete_mark = false;
    // The ways the checks of a commit found for its insert and its delete,
    // handed to them when written; the way the record's last insert left,
    // for the check of its delete in a later commit (new_way when that
    // insert was the last change of the tag).
    index_way_st new_way;
    index_way_st old_way;
    index_way_st inserted_way;
    // Whether new_key is the key of the record as the commit under way
    // writes it (built while its keys were planned), so that the record's
    // entry is found again after the commit without building it anew.
    bool new_key_current = false;
    // The tag's entry for the record the table last committed, as that
    // commit left it: whether there is one and its key (kept_valid false:
    // unknown). kept_now is what the commit under way will leave, when
    // kept_pending; a commit that leaves the entry as it was keeps it.
    uint8_t kept_key[idx_key_capacity] = {};
    bool kept_in_tag = false;
    bool kept_valid = false;
    bool kept_pending = false;
    bool kept_now = false;

    // ---- an entry held back ----
    // In a file no other process opens, whose run of changes stays in
    // memory until it ends, the new record's entry of a plain tag (not
    // binary, candidate or unique) is held back instead of inserted: the
    // blank key APPEND BLANK gives the record, which the record's next
    // change of the key would delete again at once. That change takes the
    // entry back (take_held) and inserts only its new key. Anything else
    // puts the entry in first: every descent of the tag (check_version,
    // where each one starts) and the end of the run (IndexFile); a scope
    // that fails after its first write drops it with the rest of the run,
    // whose tags are then built again. A held entry counts as a change of
    // the tag (changes()), so positions taken before it are found again.
    bool may_hold() const noexcept;
    // The entry (checked with check_update as for an insert) held back.
    void hold_entry(uint8_t const* key, uint64_t record);
    // Whether the held entry is (key, record); it is then no longer held.
    bool take_held(uint8_t const* key, uint64_t record) noexcept;
    bool holds_entry() const noexcept { return held_.valid; }
    // Inserts the held entry now (under the index lock and in a deferred
    // scope, taken here when the caller holds neither). A failure spoils
    // the run: the mark stays and the next writer builds the tags again.
    void put_held();
    // Forgets the held entry: the tree it was kept for is abandoned.
    void drop_held() noexcept;
    // Set by a commit that took back the held entry, until it is written.
    bool held_taken = false;

    // Re-reads the header of a shared file when another process may have
    // changed the tag, and empties the node cache when it did. A held
    // entry goes in first.
    void check_version() {
        if (held_.valid) put_held();
        check_shared_version();
    }
    // Re-reads the header whatever it says (after waiting out a writer).
    void reload_header();
    // Counts the changes of the tag this object wrote or saw another process
    // make: a position taken at one count is stale at another.
    uint64_t changes() const noexcept { return changes_; }
    void read_node(uint64_t offset, index_node_st* node) const;
    // Raises dbf_index_file_corrupted for damage found in this tag, which
    // is remembered (damage_seen).
    [[noreturn]] void corrupted() const;

private:
    Index(IndexFile* file, uint64_t header_offset, bool refused) noexcept
        : file_(file), header_offset_(header_offset), refused_(refused) {}
    static size_t nullable_key(Index* tag, Variant const* value, bool full, uint8_t* out,
                               size_t length);
    // The key of a collated character tag (not nullable) from `size` bytes
    // of text in `charset`: what its builder makes of the same text as a
    // value.
    size_t collated_text_key(char const* text, size_t size, Charset const* charset, uint8_t* out);
    // The compiled FOR on the current (old) record (eval_filter).
    bool eval_for(TagRecords* table, bool old) const;
    void decode(index_node_st const* node, key_iterator_st* it) const;
    void decode_compact_from_start(index_node_st const* node, key_iterator_st* it, int32_t n) const;
    // From an iterator holding the whole key of entry `decoded` (-1: none),
    // the last entry of a compact leaf.
    void finish_last_compact_entry(index_node_st const* node, key_iterator_st* it,
                                   int32_t decoded) const;
    template <bool by_record>
    SeekResult seek_compact_leaf(index_node_st const* node, key_iterator_st* it, uint8_t const* key,
                                 size_t length, uint64_t record) const;
    template <bool by_record>
    int32_t basic_lower_bound(index_node_st const* node, uint8_t const* key, size_t length,
                              uint64_t record) const;
    SeekResult seek_first_key(index_node_st const* node, key_iterator_st* it, uint8_t const* key,
                              size_t length) const;
    SeekResult seek_entry(index_node_st const* node, key_iterator_st* it, uint8_t const* key,
                          uint64_t record) const;
    SeekResult seek_bitmap_entry(index_node_st const* node, key_iterator_st* it,
                                 uint64_t record) const;
    int32_t interior_entry(index_node_st const* node, uint8_t const* key, size_t length) const;
    SeekResult internal_seek(uint8_t const* key, size_t length, index_node_st* node,
                             key_iterator_st* it);
    SeekResult internal_seek_record(uint8_t const* key, uint64_t record, index_node_st* node,
                                    key_iterator_st* it);
    void cross_to_sibling(index_node_st* node, key_iterator_st* it, bool right, uint64_t* steps);
    void descend_to_edge(index_node_st* node, key_iterator_st* it, bool last);

    // `way`: a descent a check kept for this change, or with `inserted`
    // the one the entry's own insert kept (for the check of its delete).
    SeekResult descend_for_update(uint8_t const* key, uint64_t record, index_way_st const& way,
                                  bool inserted);
    SeekResult descend_from_root(uint8_t const* key, uint64_t record, bool shortcuts);
    // Debug builds (TARVOKIT_INDEX_RECHECK): goes down again from the root
    // without any shortcut and fails (assert_failed_exception) unless the
    // descent just made agrees: the same nodes and entries on the way, the
    // same leaf, bytes for bytes, and the same entry, key and result.
    void recheck_descent(uint8_t const* key, uint64_t record, SeekResult result);
    index_way_st keep_checked_descent(uint8_t const* key, uint64_t record, SeekResult result);
    bool take_checked_descent(index_way_st const& way, uint8_t const* key, uint64_t record,
                              SeekResult* result);
    void park_checked_descent();
    bool take_parked_descent(index_way_st const& way, uint8_t const* key, uint64_t record,
                             SeekResult* result);
    index_way_st keep_inserted_descent(uint8_t const* key, uint64_t record);
    bool take_inserted_descent(index_way_st const& way, uint8_t const* key, uint64_t record);
    // The cached node of waypoint `depth`, read again when the cache has
    // moved since its view was taken; good until the cache's next change.
    index_node_st const* waypoint_node(size_t depth);
    bool past_remembered_end(index_node_st const* node, uint8_t const* key, uint64_t record,
                             key_iterator_st* it) const;
    void remember_end(index_node_st const* node, key_iterator_st const* it);
    index_node_st const* follow_known_way(uint8_t const* key, uint64_t record);
    void keep_way();
    bool insert_leaf_key(index_node_st* node, key_iterator_st* it, uint8_t const* key,
                         uint64_t record);
    bool insert_compact_key(index_node_st* node, key_iterator_st* it, uint8_t const* key,
                            uint64_t record);
    bool append_compact_key(index_node_st* node, key_iterator_st* it, uint8_t const* key,
                            uint64_t record);
    bool insert_bitmap_entry(index_node_st* node, key_iterator_st* it, uint8_t const* key,
                             uint64_t record) const;
    bool insert_basic_key(index_node_st* node, int32_t at, uint8_t const* key, uint64_t record,
                          uint64_t pointer) const;
    void delete_compact_key(index_node_st* node, key_iterator_st* it);
    void delete_basic_key(index_node_st* node, key_iterator_st* it) const;
    // Re-encodes a compact leaf from the scratch entries; false when they
    // do not fit (the node is then unchanged).
    bool rebuild_compact(index_node_st* node, size_t count, uint64_t max_record);
    // The node's entries into the scratch arrays from entry `from` on,
    // with room for one more after them; returns their count.
    size_t decode_to_scratch(index_node_st const* node, size_t from = 0);
    size_t split_node_recursive(size_t depth, index_node_st* node, key_iterator_st* it);
    void split_halves(index_node_st const* node, index_node_st* left, index_node_st* right);
    void last_entry_of(index_node_st const* node, uint8_t* key, uint64_t* record) const;
    void parent_nodes_fixup(size_t depth, index_node_st* node, key_iterator_st* it);
    void unlink_child_node_recursive(size_t depth, index_node_st* node, key_iterator_st* it);
    // Nodes left nearly empty, and full ones that share (node_merge.cpp).
    bool merge_leaf_right(size_t depth, index_node_st* node);
    void leave_parent(size_t depth, index_node_st const* node);
    void gather_on_path(size_t depth, index_node_st* node);
    void gather_lone_entry(size_t depth, index_node_st* node);
    bool gather_under_parent(size_t depth, index_node_st* node);
    void move_lone_entry_right(size_t depth, index_node_st* node);
    bool insert_beside_full(size_t depth, index_node_st* node, int32_t* at, bool after, uint8_t const* key,
                            uint64_t record, uint64_t child);
    bool room_in_child(index_node_st* parent, int32_t i, index_node_st const* node, index_node_st* sibling);
    bool insert_sharing_leaf(size_t depth, index_node_st* node, key_iterator_st* it, uint8_t const* key,
                             uint64_t record);
    bool leaf_with_room(index_node_st* parent, int32_t i, index_node_st const* node, index_node_st* sibling);
    bool share_leaves(index_node_st* left, index_node_st* right, int32_t at, uint8_t const* key,
                      uint64_t record, int32_t lo, int32_t hi, int32_t* placed);
    void lower_root(index_node_st* root);
    void relink(uint64_t offset, bool set_right, uint64_t value);
    uint64_t alloc(uint64_t size);
    void check_path_node(index_node_st const* node, uint64_t max_record) const;
    void check_child(index_node_st const* parent, int32_t entry, index_node_st const* child) const;
    void check_child_copy(size_t depth);
    void mark_checked(index_node_st const* node, size_t depth) const;
    // The cached node leaf_ was copied from (as it now is in the cache).
    index_node_st const* cached_leaf();
    void check_siblings(index_node_st const* node) const;
    void need_lock() const;
    void bump_version();
    void check_shared_version();

    IndexFile* file_;
    uint64_t header_offset_;
    idx_header_st header_;
    uint64_t lock_counter_seen_ = 0;
    uint64_t epoch_seen_ = 0;  // the file's epoch when the header was last checked
    uint64_t changes_ = 0;
    // The fields a change moves (root, free list, version) as this tag last
    // wrote its header; `valid` false before the first write and after a
    // reload.
    struct written_header_st {
        bool valid = false;
        uint64_t root = 0;
        uint64_t free_list = 0;
        uint64_t version = 0;
    };
    written_header_st written_header_;
    uint8_t pad_ = 0;
    Collation* collation_ = nullptr;
    key_builder builder_ = nullptr;
    key_builder inner_builder_ = nullptr;  // of a nullable tag
    bool collated_text_ = false;           // builder_ is the collated character one
    size_t field_ = 0;
    bool field_bound_ = false;
    bool field_key_proven_ = false;    // see field_key_proven
    uint64_t proven_key_length_ = 0;
    Program const* key_program_ = nullptr;  // owned
    Program const* for_program_ = nullptr;  // owned
    ExpressionReads key_reads_;
    ExpressionReads for_reads_;
    bool refused_ = false;
    // The tree in which damage was seen: its root and version then.
    mutable bool damage_seen_ = false;
    mutable uint64_t damaged_root_ = 0;
    mutable uint64_t damaged_version_ = 0;
    String name_;
    uint64_t number_ = 0;
    // The descent of the current update: the interior nodes root first,
    // and a copy of the leaf with the iterator on the entry, which the
    // update changes and writes (in one of three places: the others hold a
    // parked descent's, see parked_, and an insert's, see inserted_).
    struct descent_leaf_st {
        index_node_st node;
        key_iterator_st it;
    };
    std::vector<index_waypoint_st> path_;
    descent_leaf_st leaves_[3];
    descent_leaf_st* leaf_ = &leaves_[0];
    // The cached leaf leaf_ was copied from, as a waypoint's view is kept.
    index_node_st const* leaf_view_ = nullptr;
    uint64_t leaf_generation_ = 0;
    // The compact leaf an insert last left its entry at the end of, as it
    // was cached (its serial) with that entry (offset idx_no_sibling: none).
    struct remembered_end_st {
        uint64_t offset = idx_no_sibling;
        uint64_t serial = 0;
        key_iterator_st last;
    };
    remembered_end_st remembered_end_;
    // The ways down the last descents took, as the node offset and entry
    // chosen at each interior level: a tag's changes come back to a few
    // places (the end where growing keys go, the start where blank keys
    // go), and a descent tries the entry a known way chose before it
    // searches the node (follow_known_way). `used`: the count of descents
    // when the way was last taken or made, the least recent replaced first.
    struct way_step_st {
        uint64_t offset;
        int32_t entry;
        index_node_st const* view;  // as a waypoint's
        uint64_t generation;
    };
    struct known_way_st {
        uint64_t used = 0;
        std::vector<way_step_st> steps;
    };
    known_way_st known_ways_[2];
    uint64_t descents_ = 0;
    // Whether the descent above is the last check_update's: the change
    // given its value (index_way_st, the same serial) takes it over instead
    // of going down again, as long as the tag is as the check saw it (no
    // change of it since, the same root, version and hold of the lock) and
    // the change is of the same key and record. Any other descent drops it.
    struct checked_descent_st {
        bool valid = false;
        uint64_t serial = 0;
        uint64_t record = 0;
        uint64_t changes = 0;
        uint64_t root = 0;
        uint64_t version = 0;
        uint64_t lock_count = 0;
        SeekResult result = seek_none;
        uint8_t key[idx_key_capacity];
    };
    checked_descent_st checked_descent_;
    uint64_t way_serial_ = 0;  // the last serial given to a kept descent
    // A changed key is checked twice, the new entry's insert, then the old
    // one's delete, and written in the other order: the insert's checked
    // descent is parked while the delete's is checked and written, and the
    // insert takes it back when the delete wrote one leaf only, not the
    // insert's (see take_parked_descent).
    checked_descent_st parked_;
    std::vector<index_waypoint_st> parked_path_;
    descent_leaf_st* parked_leaf_ = &leaves_[1];
    // The last delete that wrote one leaf and nothing else: the count of
    // changes it ended at, the version before and after it, the root and
    // the leaf (valid false: none).
    struct leaf_change_st {
        bool valid = false;
        uint64_t changes = 0;
        uint64_t version_before = 0;
        uint64_t version_after = 0;
        uint64_t root = 0;
        uint64_t leaf = 0;
    };
    leaf_change_st leaf_change_;
    // Set by a delete whose leaf merged into its neighbour.
    bool merged_leaf_ = false;
    // The last insert: its record and the version it left (valid false:
    // none since the last delete). A delete of that record at that version
    // undoes it and merges no leaf, so that the tree is as before the
    // insert, as a held entry (never put in) leaves it.
    struct last_insert_st {
        bool valid = false;
        uint64_t record = 0;
        uint64_t version = 0;
    };
    last_insert_st last_insert_;
    bool merge_leaves_ = true;
    // The way down the last insert wrote its entry along (path and leaf as
    // it left them, the entry under the iterator), kept for the check of
    // that entry's delete, in this statement or a later one: the blank key
    // APPEND BLANK puts in, which the REPLACE after it moves. It stands
    // while the tag is as the insert left it: no change of it since (the
    // same count of changes, root and version, the version read again
    // under the lock held now, as every descent does first), whichever
    // process would have made it. Its lock count is not used.
    checked_descent_st inserted_;
    std::vector<index_waypoint_st> inserted_path_;
    descent_leaf_st* inserted_leaf_ = &leaves_[2];
    // A compact leaf's entries while it is re-encoded.
    std::vector<uint8_t> scratch_keys_;
    std::vector<uint64_t> scratch_records_;
    // The entry held back (see hold_entry), last: its key's room is seldom
    // read.
    struct held_entry_st {
        bool valid = false;
        uint64_t record = 0;
        uint8_t key[idx_key_capacity];
    };
    held_entry_st held_;
};

// Appends (key, record) after the last entry of a compact leaf, whose full
// key is `prev` (null in an empty leaf); false when it does not fit.
bool compact_append(index_node_st* node, uint8_t const* prev, uint8_t const* key, uint64_t record,
                    uint8_t pad);

}  // namespace tarvokit
