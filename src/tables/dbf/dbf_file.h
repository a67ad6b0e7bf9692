// DbfFile: one open .dbf table, with its fields, record images, read-ahead
// window and memo file.
//
// DbfFile::open builds the object around an opened File, reads and checks
// the header and descriptors, binds every field's codecs and sets up the
// record buffers; DbfFile::create writes a new empty table first. The table
// always has a position (record number, beginning- and end-of-file marks)
// whose record is held in the current image; the old image keeps it as last
// read. Field values are read from and written to the images through the
// fields' bindings; update commits the current image (appending a new
// record under the append lock, or rewriting the current one under its
// record lock). Operations that must not interleave take the busy mark and
// refuse re-entry with dbf_illegal_recursion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "tables/dbf/dbf_tags.h"
#include "tables/dbf/record_image.h"
#include "tables/dbf/record_map.h"
#include "tables/dbf/redo_slot.h"
#include "tables/fields/dbf_field.h"
#include "tables/fields/field_setup.h"
#include "tables/format/dbf_format.h"
#include "tables/index/index.h"
#include "tables/index/key_sorter.h"
#include "tables/index/tag_records.h"
#include "tarvokit/string.h"
#include "tarvokit/value_types.h"

namespace tarvokit {

class Charset;
class File;
class FptFile;
class IndexFile;
class Variant;
class VmStack;
struct createopts_st;
struct fielddef_st;

class ExpressionHost;
class Program;

class DbfFile final : public TagRecords {
public:
    // Owns `file` from the start; when a step fails the object (and with it
    // the file) is destroyed and the exception passes on.
    static DbfFile* open(File* file);
    static DbfFile* create(File* file, createopts_st const* options, fielddef_st* fields,
                           size_t count);

    explicit DbfFile(File* file) noexcept;
    ~DbfFile();
    DbfFile(DbfFile const&) = delete;
    DbfFile& operator=(DbfFile const&) = delete;

    // Closes the table and memo files; memory stays.
    void close();
    // A table written through its mapping has its file grown ahead of its
    // records: this cuts it to its true length (close does it too), for
    // whatever reads or measures the file by name while it stays open.
    void settle_file() noexcept;
    // Back to the constructed state, keeping the files.
    void free();
    // Deletes the table and memo files by name (neither closed nor checked).
    void remove();
    // The table file (and its memo file) were moved, open, to `table_path`
    // (a .dbf path): their names follow.
    void moved_to(std::string const& table_path);

    // ---- accessors ----
    uint8_t get_version() const noexcept { return version_; }
    size_t cnt_fields() const noexcept { return visible_.size(); }
    DbfField* get_field(size_t n) const noexcept { return visible_[n]; }
    size_t cnt_all_fields() const noexcept { return field_count_; }
    DbfField* get_any_field(size_t n) const noexcept { return &fields_[n]; }
    DbfField const* nullflags_field() const noexcept { return setup_.nullflags; }
    Charset const* get_charset() const noexcept { return ctx_.charset; }
    int codepage() const;
    File* get_file() const noexcept { return file_; }
    FptFile* get_fpt() const noexcept { return fpt_; }
    bool is_in_database() const noexcept { return backlink_[0] != 0; }
    bool has_memo() const noexcept { return has_memo_; }
    bool has_structural_index() const noexcept { return has_index_; }
    uint64_t header_length() const noexcept { return header_length_; }
    uint64_t record_length() const noexcept { return record_length_; }
    uint64_t lock_base() const noexcept { return lock_base_; }
    uint64_t readahead_capacity() const noexcept { return window_capacity_; }
    uint64_t header_kept() const noexcept { return header_kept_; }
    void last_modified(int* year, int* month, int* day) const;
    bool deleted() const noexcept { return current_[0] == '*'; }

    // ---- navigation in file order ----
    bool bof() const noexcept { return bof_; }
    bool eof() const noexcept { return eof_; }
    uint64_t recno() const noexcept { return recno_; }
    uint64_t reccount();
    void go_top();
    void go_bottom();
    void go_next();
    void go_prev();
    void go_to(VmStack* stack, uint64_t recno);
    void go_eof();

    // ---- order of a tag ----
    // The controlling tag (null: record order). Selecting one places the
    // iterator on the current record's entry, or after the last key at EOF.
    void set_order(Index* tag);
    Index* get_order() const noexcept { return order_; }
    // Whether the controlling tag is travelled from its last key to its
    // first (a descending tag, or any tag selected DESCENDING).
    bool travels_descending() const noexcept { return order_ != nullptr && descending_travel_; }
    bool seek(uint8_t const* key, size_t length, int acceptance, SeekDir direction, bool near);
    bool seek_unique(uint8_t const* key, uint64_t record);
    // The controlling tag's key of the current record.
    size_t eval_key(VmStack* stack, uint8_t* out);
    // The current key and leaf; each needs a controlling tag.
    size_t get_current_key(uint8_t* out, size_t size) const;
    int32_t get_current_key_num() const;
    double get_current_key_pos() const;
    int32_t get_current_num_keys() const;
    uint32_t get_compact_max_prefix() const;
    uint32_t get_compact_max_suffix() const;
    int64_t get_idx_leaf_offset() const;

    // ---- tags of the structural index ----
    // Opens the structural index when the table header says there is one.
    // A file whose last change a dead process cut short is repaired by an
    // open for writing (every tag built again from its description); until
    // some writer does, its tags stay listed and every use of them raises
    // dbf_index_file_corrupted.
    void open_compound_auto_open_index_file(VmStack* stack);
    void create_compound_auto_open_index_file(VmStack* stack);
    // Needs the table opened exclusively and for writing.
    void create_index_tag(VmStack* stack, createopts_st const* options,
                          internal_indexdef_st const* def);
    void delete_index_tag(String const& name);
    void delete_all_index_tags();
    // Builds every tag again in a new index file.
    void reindex(VmStack* stack);
    void select_index(VmStack* stack, String const& name, SeekDir direction);
    void select_index(VmStack* stack, size_t number, SeekDir direction);
    void unselect_index();
    size_t cnt_tags() const noexcept { return tags_.size(); }
    // The compiler and runner of key and FOR expressions (the cursor over
    // this table); null leaves such tags unable to build keys.
    void set_expression_host(ExpressionHost* host) noexcept { host_ = host; }
    ExpressionHost* expression_host() const noexcept { return host_; }
    // Runs a tag's program on the current record, or with `old` on the
    // record as it was last read.
    void run_tag_expression(Program const* program, Variant* out, bool old) override;
    // What its tags read of it (see tag_records.h).
    size_t tag_field_count() const noexcept override { return cnt_fields(); }
    DbfField const* tag_field(size_t n) const noexcept override { return get_field(n); }
    void tag_field_value(size_t n, Variant* out, bool old) override {
        if (old) get_old_value(n, out);
        else get_variant(n, out);
    }
    char const* tag_field_text(size_t n, bool old, size_t* size, Charset const** charset) override;
    bool tag_records_at_eof() const noexcept override { return eof(); }
    uint64_t tag_records_recno() const noexcept override { return recno(); }
    void tag_records_go_to(uint64_t recno) override { go_to(nullptr, recno); }
    void tag_records_go_eof() override { go_eof(); }
    Index* get_tag(size_t n) const noexcept { return tags_[n].get(); }
    Index* find_tag(String const& name) const;
    IndexFile* get_index_file() const noexcept { return cdx_.get(); }
    void describe_tag(Index const* tag, internal_indexdef_st* out) const;
    // The memory a tag build sorts its keys in; beyond it the keys are
    // sorted in runs on a scratch file and merged.
    void set_sort_budget(size_t bytes) noexcept { sort_budget_ = bytes; }
    size_t sort_budget() const noexcept { return sort_budget_; }
    // The tags as the index file described them when opened (kept when a
    // change mark leaves the table without usable tags), for a rebuild.
    std::vector<internal_indexdef_st> const& tag_descriptions() const noexcept { return tag_defs_; }
    // The tag directory of the opened index file, or a tag header it names,
    // could not be read: the tags cannot be rebuilt from their descriptions.
    bool tag_directory_unreadable() const noexcept { return directory_unreadable_; }

    // ---- field values (visible field numbers from 0) ----
    // Inline: every field read through the cursor passes here (a program
    // decodes the fields that cannot fail itself, through the cursor layout).
    void get_variant(size_t n, Variant* out) {
        DbfField const& f = *visible_[n];
        f.get_variant(ctx_, f, current_.get(), out);
    }
    // What a reader outside the engine needs to decode fields itself: the
    // field context the decoders take, and the word holding the current
    // record's address (it follows the swap of run_tag_expression).
    field_context_st const* field_context() const noexcept { return &ctx_; }
    uint8_t* const* current_record_address() const noexcept { return current_.address(); }
    void get_old_value(size_t n, Variant* out);
    void get_blank_value(size_t n, Variant* out);
    void get_char(size_t n, char* buffer, uint64_t* length, Charset const** charset);
    uint64_t get_memo_size(size_t n);

    void set_string(size_t n, String const& value);
    void set_numeric(size_t n, numeric_type_st const& value);
    void set_integer(size_t n, integer_type_st const& value);
    void set_money(size_t n, money_type_st const& value);
    void set_date(size_t n, date_st const& value);
    void set_datetime(size_t n, datetime_st const& value);
    void set_logical(size_t n, bool value);
    void set_null(size_t n);
    void set_variant(size_t n, Variant const* value);

    // ---- read-only fields ----
    void set_field_readonly(size_t n);
    void set_field_readwrite(size_t n);
    void set_fields_readwrite();
    void set_autoinc_fields_readonly();
    void set_autoinc_fields_readwrite();

    // ---- record changes and commit ----
    void begin_append();
    void delete_record();
    void recall();
    void revert();
    void update(VmStack* stack);
    bool append_pending() const noexcept { return append_pending_; }

    // ---- record locks between processes (shared tables) ----
    bool lock();
    bool unlock_record();
    void unlock_all_records();
    bool isrlocked(uint64_t recno) const {
        return (recno != 0 && recno == statement_lock_) || locked_.count(recno) != 0;
    }
    void lock_for_append();
    void release_append_lock();

    // The record images, record length bytes each.
    uint8_t const* current_image() const noexcept { return current_.get(); }
    uint8_t const* old_image() const noexcept { return old_bytes(); }
    uint8_t const* blank_record() const noexcept { return blank_.get(); }

    // Readahead flags of go().
    enum Readahead : int { ReadaheadReset = 1, ReadaheadDirect = 2, ReadaheadWindow = 4 };

private:
    friend class BusyMark;
    friend class DbfAppendLock;

    void open();
    void create(createopts_st const* options, fielddef_st* fields, size_t count);
    void create_memo_file(createopts_st const* options);

    void read_dbf_header();
    void apply_header(uint8_t const* bytes);
    void read_dbf_field_headers();
    void read_backlink();
    void setup_record_engine();
    void check_layout();
    void check_field_names() const;
    void setup_readahead();
    void check_record_count();
    bool zero_from(uint64_t from, uint64_t end);
    // the redo slot a writer alone may leave at the file's end (redo_slot.h)
    bool find_redo_slot(uint64_t size, RedoSeal* seal, uint64_t* slot_at);
    uint64_t redo_from_slot(uint64_t size);
    void keep_torn_image(uint64_t size);
    void mend_torn(uint64_t first, uint64_t count, uint8_t* bytes);
    void map_records();
    uint64_t counted_length() const noexcept;
    // The file's length as this table leaves it: its counted records, and
    // the end-of-file byte after them while it is still there.
    uint64_t kept_length() const noexcept { return counted_length() + (end_byte_ ? 1 : 0); }
    bool end_byte_at(uint64_t offset);
    void open_memo_file();
    void refresh_dbf_header();
    bool copy_mapped(uint64_t at, uint8_t* buffer);

    bool go(uint64_t recno, uint8_t* buffer, int flags);
    // After a read through the file of `count` records from `first` into
    // `bytes`: a torn record among them replaced by its slot's image.
    void mend_torn_read(uint64_t first, uint64_t count, uint8_t* bytes) {
        if (torn_recno_ != 0) [[unlikely]]
            mend_torn(first, count, bytes);
    }
    bool short_read_is_end(uint64_t recno, size_t got);
    void go_top_in_file();
    void go_bottom_in_file();
    void go_next_in_file();
    void go_prev_in_file();
    void go_to_in_file(uint64_t recno);
    void update_buffer(uint64_t recno, uint8_t const* bytes);
    // The blank record into the current image, as a move puts a record
    // there: the caller then makes it the old image too, or moves on.
    void to_blank();
    // The old image is the record as last read or written. A move leaves it
    // equal to the current image without copying the record
    // (old_is_current_); the first change of the current image makes the
    // copy. So a scan copies each record once, and only a record that
    // changes is copied twice.
    void old_from_current() noexcept { old_is_current_ = true; }
    uint8_t const* old_bytes() const noexcept {
        return old_is_current_ ? current_.get() : old_.get();
    }
    // The current image, about to change: every store into it goes
    // through here, so that the old image is copied first.
    uint8_t* current_for_change() noexcept {
        if (old_is_current_) keep_old_image();
        return current_.get();
    }
    void keep_old_image() noexcept;
    void drop_change();

    DbfField& setter_field(size_t n);

    bool is_shared() const noexcept;
    bool shares_writes() const noexcept;
    void commit_new_record();
    void commit_changed_record();
    // The autoincrement fields of a new and of a changed record; a table
    // without any passes by without a call.
    void autoinc_assign() {
        if (!setup_.autoinc_fields.empty()) assign_autoinc_fields();
    }
    void autoinc_verify() {
        if (!setup_.autoinc_fields.empty()) verify_autoinc_fields();
    }
    void assign_autoinc_fields();
    void verify_autoinc_fields();
    void reread_dbf_field_header(DbfField& field);
    void write_dbf_field_header(DbfField& field);
    void store_dbf_field_header(DbfField& field, uint8_t* bytes);
    size_t append_span() const noexcept;
    void read_append_state();
    void write_append_header();
    void write_assigned_descriptors() noexcept;
    void write_record();
    void write_at(uint64_t offset, void const* data, size_t length);
    void write_through(uint64_t offset, void const* data, size_t length);
    void commit_at(uint64_t offset, uint8_t const* now, uint8_t const* before, size_t length);
    void commit_over(uint64_t offset, uint8_t const* now, size_t length);
    size_t read_at(uint64_t offset, void* out, size_t length);
    void update_dbf_header();
    void store_header(uint8_t* bytes);
    bool put_back_count(uint64_t count) noexcept;
    void put_back_record() noexcept;
    void cut_back_to(uint64_t count) noexcept;
    void check_length();

    bool internal_lock();
    bool internal_unlock();
    bool lock_and_refresh();
    void release_record_byte(uint64_t recno);
    void take_statement_lock();
    void release_statement_lock();
    void refresh();
    void merge_field(DbfField const& field);

    // The index steps of a commit, over the table's tags.
    bool LockAllIndizes();
    void refuse_unreadable_tags() const;
    bool lock_indexes_for_change();
    void lock_index_for_writing();
    // Before a read of a damaged index in a table open for writing: the
    // repair the next change would make, made now (a statement refused on
    // a full disk leaves the mark; its own process reads on).
    void repair_index_for_reading() noexcept;
    void repair_tags();
    void UnlockAllIndizes();
    void prepare_insert_keys();
    void insert_keys();
    bool plan_key_updates();
    void apply_key_updates();
    void take_held_entry(Index* tag);
    void give_back_held_entries() noexcept;

    void bind_tag_expression(Index* tag);
    void learn_tag_reads(Index* tag);
    // Whether a field `reads` names (or anything) differs between the
    // current and the old image.
    bool reads_changed(ExpressionReads const& reads) const;
    bool reads_differ(ExpressionReads const& reads, uint8_t const* a, uint8_t const* b) const;
    bool old_entry_kept(Index const* tag, bool old_is_keyed) const;
    bool old_image_is_keyed() const;
    bool reads_outside_record(Index const* tag) const;
    void find_stale_entry(Index* tag);
    void keep_committed_keys();
    void read_tag_directory();
    String index_file_path(bool creating) const;
    // Whether the index is a cursor's, which only this engine reads: its
    // keys may be longer than other programs' (IndexFile).
    bool private_index() const noexcept;
    void create_index_file(String const& path);
    void replace_index_file(VmStack* stack, std::vector<internal_indexdef_st> const& defs);
    void build_tag_keys(Index* tag);
    // How a field's value is its bytes as text (tag_field_text): a field
    // the plain character decoder reads is all of its width; one of a
    // multibyte set, the characters its value holds; no other field is.
    enum class FieldText : uint8_t { none, whole, characters };
    static FieldText field_text(DbfField const& f) noexcept;
    char const* characters_text(DbfField const& f, uint8_t const* record, size_t* size) const;
    // The text of field `f` of kind `kind` (not none) in `record`: inline,
    // as a tag build takes it for every record.
    char const* text_of(DbfField const& f, FieldText kind, uint8_t const* record, size_t* size) const {
        if (kind == FieldText::characters) return characters_text(f, record, size);
        *size = f.width;
        return reinterpret_cast<char const*>(f.at(record));
    }
    void sample_expression(Program const* program, Variant* out);
    void check_candidate(Index* tag, uint8_t const* key);
    uint64_t index_record_bound();
    // Drops the blocks of a tag that failed to build, from `end` on.
    void cut_index_back(uint64_t end) noexcept;
    // Unlocks the index after a failure; the change mark stays unless the
    // file is known to be sound.
    void abandon_indexes(bool sound = false) noexcept;
    // Unlocks the index after a failure whose writes cut_index_back took
    // away: the change stamp goes back to what it was, so the file is too.
    void withdraw_index_changes() noexcept;
    void sync_order();

    void go_top_in_index();
    void go_bottom_in_index();
    void go_next_in_index();
    void go_prev_in_index();
    void go_to_in_index(VmStack* stack);
    // The controlling tag's entry of the current record, whose key is `key`.
    void place_in_order(uint8_t const* key);
    void go_to_entry();
    bool reads_shared_index() const noexcept;
    template <class Read>
    void read_tag(Read&& read);
    template <class Move>
    void move_whole(Move&& move);
    bool settle_index();
    // Where a step through the controlling tag starts: the entry's key and
    // record, or before the first key (`where` -1) or after the last (1).
    struct tag_place_st {
        uint8_t key[idx_key_capacity];
        uint64_t record;
        int where;
    };
    void place_in_tag(tag_place_st* place) const;
    void step_in_tag(tag_place_st const& from, bool up, bool again);
    void step_whole(bool up, bool forward);
    bool find_entry_again(uint8_t const* key, uint64_t record, int where, bool up);
    void to_blank_position();
    void at_both_ends();
    void off_the_end(bool travelling_forward);
    Index const* need_order() const;
    // After damage met on a move the leaf is forgotten (see read_tag).
    void forget_leaf() noexcept;
    bool leaf_known() const noexcept { return leaf_.offset != 0; }
    void find_leaf_again();

    // header
    uint8_t version_ = 0;
    int mark_ = 0;
    bool has_memo_ = false;
    bool has_index_ = false;
    size_t field_count_ = 0;
    std::unique_ptr<DbfField[]> fields_;
    std::vector<DbfField*> visible_;
    std::vector<DbfField*> system_;
    field_setup_st setup_;
    uint64_t terminator_position_ = 0;
    uint64_t backlink_position_ = 0;
    uint64_t data_offset_ = 0;
    uint64_t header_length_ = 0;
    uint64_t record_length_ = 0;
    uint64_t lock_base_ = 0;
    uint64_t record_count_ = 0;
    uint8_t backlink_[dbf_backlink_size + 1] = {};
    int64_t last_update_ = 0;
    // The header's date bytes (year, month, day) last_update_ was last read
    // from or written as, when header_date_known_.
    uint8_t header_date_[3] = {};
    bool header_date_known_ = false;
    uint64_t header_kept_ = 0;
    // The file held the end-of-file byte other programs write (0x1A) right
    // after its counted records when it was opened, and no append has
    // written over it since: closing leaves it there.
    bool end_byte_ = false;
    // An append's view of the header and the descriptors up to the last
    // autoincrement one: read in one call, written back in one call.
    std::vector<uint8_t> append_head_;
    bool autoinc_assigned_ = false;  // descriptors changed and not yet written

    // position
    bool bof_ = false;
    bool eof_ = false;
    bool append_pending_ = false;
    uint64_t recno_ = 0;

    // read-ahead window
    uint64_t window_first_ = 0;
    uint64_t window_count_ = 0;
    uint64_t window_capacity_ = 0;
    std::unique_ptr<uint8_t[]> window_;
    // the file mapped: records and the header read (and, for a table open
    // for writing, written) without a system call each
    RecordMap records_;
    // a read-only open's record that a killed writer alone may have left
    // half rewritten (0: none), and the image its redo slot holds for it;
    // while there is one, records are read through the file, not the
    // mapping, so that only reads through the file need mending
    uint64_t torn_recno_ = 0;
    uint64_t torn_seal_at_ = 0;
    std::unique_ptr<uint8_t[]> torn_image_;

    // files and images
    File* file_ = nullptr;
    FptFile* fpt_ = nullptr;
    field_context_st ctx_;
    std::unique_ptr<uint8_t[]> blank_;
    std::unique_ptr<uint8_t[]> disk_;
    std::vector<uint8_t> in_place_;  // commit_over's bytes as the file has them
    RecordImage old_;
    RecordImage current_;
    bool old_is_current_ = false;  // old_ not copied: the old image is current_'s bytes

    std::set<uint64_t> locked_;  // records whose lock byte this object holds
    // The record whose byte a commit holds for itself alone, kept out of
    // locked_ so that a change of an unlocked record costs no node of the
    // set (0: none). Calls that could lock or unlock meanwhile are refused
    // as recursion (BusyMark).
    uint64_t statement_lock_ = 0;

    // tag order
    using travel_fn = void (DbfFile::*)();
    Index* order_ = nullptr;
    bool descending_travel_ = false;
    travel_fn top_ = nullptr;
    travel_fn bottom_ = nullptr;
    travel_fn next_ = nullptr;
    travel_fn prev_ = nullptr;
    index_node_st leaf_;
    key_iterator_st key_it_;
    uint64_t leaf_changes_ = 0;  // the controlling tag's changes() when leaf_ was read
    // How often a read of a shared tag waits out a writer and starts over.
    static constexpr int settle_tries = 16;

    // the structural index
    std::unique_ptr<IndexFile> cdx_;
    ExpressionHost* host_ = nullptr;
    std::unique_ptr<Index> directory_;
    std::vector<std::unique_ptr<Index>> tags_;  // in tag-number order
    std::vector<internal_indexdef_st> tag_defs_;  // as read, for a rebuild
    bool directory_unreadable_ = false;
    // The record last committed and its image, which the tags' kept
    // entries are of (Index::kept_key).
    uint64_t keyed_recno_ = 0;
    std::vector<uint8_t> keyed_image_;
    size_t sort_budget_ = KeySorter::default_budget;

    bool busy_ = false;
};

}  // namespace tarvokit
