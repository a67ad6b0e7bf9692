// The index steps of a commit: locking the structural index (with its
// change mark, and the repair of a change a dead process cut short),
// computing and checking the keys of a new record, inserting them, and
// replacing the keys of a changed record.
//
// Candidate keys are checked under the index lock and before anything is
// written, so a duplicate leaves the record and every tag unchanged.
#include <algorithm>
#include <cstring>
#include <vector>

#include "services/file.h"
#include "tables/dbf/dbf_file.h"
#include "tables/format/byte_order.h"
#include "tables/format/dbf_exception.h"
#include "tables/index/index.h"
#include "tables/index/index_file.h"

namespace tarvokit {

// Whether an index file was locked (and must be unlocked after the write).
bool DbfFile::LockAllIndizes() {
    if (!cdx_) return false;
    refuse_unreadable_tags();
    lock_index_for_writing();
    cdx_->begin_changes(true);
    return true;
}

// A directory or a tag that cannot be read is refused: writes would leave
// the tags out of step.
void DbfFile::refuse_unreadable_tags() const {
    if (directory_unreadable_) throw dbf_index_file_corrupted(cdx_.get());
    for (auto const& t : tags_)
        if (t->refused()) throw dbf_index_file_corrupted(cdx_.get());
}

// The index lock for a changed record, only when the change moves a key or
// a FOR condition (or the file is known to be cut short, which the lock
// repairs): most changes leave every tag as it is and need no lock. The
// keys are planned before the lock, as they depend on the record alone.
bool DbfFile::lock_indexes_for_change() {
    if (!cdx_) return false;
    refuse_unreadable_tags();
    if (!plan_key_updates() && !cdx_->damaged()) return false;
    return LockAllIndizes();
}

// Takes the index lock. A change mark found under it was left by a process
// that died in its change (a live one would hold the lock): the tags are
// built again before anything else is written. A repair that fails leaves
// the mark and raises dbf_index_file_corrupted with the lock given back, as
// does a file whose length is not a whole number of blocks (nothing is
// written to it).
void DbfFile::lock_index_for_writing() {
    cdx_->lock_for_changes();
    if (!cdx_->damaged()) return;
    try {
        repair_tags();
    } catch (...) {
        abandon_indexes();
        throw dbf_index_file_corrupted(cdx_.get());
    }
}

// A repair that fails leaves the file damaged, and the read raises 2066.
// Never inside a change of this process (which holds the lock).
void DbfFile::repair_index_for_reading() noexcept {
    if (!cdx_ || !cdx_->damaged() || !ctx_.writable || directory_unreadable_ || cdx_->locked()) return;
    try {
        lock_index_for_writing();
        cdx_->unlock();
    } catch (...) {
    }
}

namespace {

// The table's position and record images (with whether the old image is
// the current one's bytes), put back when the scope ends.
class KeptPosition {
public:
    KeptPosition(uint8_t* current, uint8_t* old, bool* old_is_current, size_t length, uint64_t* recno,
                 bool* bof, bool* eof)
        : current_(current), old_(old), old_is_current_(old_is_current), recno_(recno), bof_(bof),
          eof_(eof), saved_current_(current, current + length), saved_old_(old, old + length),
          saved_old_is_current_(*old_is_current), saved_recno_(*recno), saved_bof_(*bof),
          saved_eof_(*eof) {}
    ~KeptPosition() {
        std::memcpy(current_, saved_current_.data(), saved_current_.size());
        std::memcpy(old_, saved_old_.data(), saved_old_.size());
        *old_is_current_ = saved_old_is_current_;
        *recno_ = saved_recno_;
        *bof_ = saved_bof_;
        *eof_ = saved_eof_;
    }
    KeptPosition(KeptPosition const&) = delete;
    KeptPosition& operator=(KeptPosition const&) = delete;

private:
    uint8_t* current_;
    uint8_t* old_;
    bool* old_is_current_;
    uint64_t* recno_;
    bool* bof_;
    bool* eof_;
    std::vector<uint8_t> saved_current_, saved_old_;
    bool saved_old_is_current_;
    uint64_t saved_recno_;
    bool saved_bof_, saved_eof_;
};

}  // namespace

// Under the index lock, after a writer died in a change: every tag is built
// again in place from the description its header keeps, over the records
// the header counts (no record is written or changed while the lock is
// held), as a new tree in the blocks of the old trees first
// (IndexFile::begin_repair), then at the end of the file; the directory
// stays, since only changes of a table opened exclusively write it. The
// mark goes when every tag is built. The position and the images of a
// change under way are kept.
void DbfFile::repair_tags() {
    if (directory_unreadable_) throw dbf_index_file_corrupted(cdx_.get());
    KeptPosition kept(current_.get(), old_.get(), &old_is_current_, record_length_, &recno_, &bof_,
                      &eof_);
    uint8_t header[dbf_header_size];
    if (file_->readex(0, header, sizeof header) < sizeof header) throw dbf_error_buffer_underrun();
    uint64_t counted = load_le32(header + 4);
    struct KeptCount {
        uint64_t& count;
        uint64_t saved;
        ~KeptCount() { count = saved; }
    } kept_count{record_count_, record_count_};
    record_count_ = counted;
    window_count_ = 0;
    std::vector<uint64_t> headers;
    for (auto const& t : tags_) headers.push_back(t->header_offset());
    cdx_->begin_repair(directory_.get(), &headers);
    try {
        for (auto const& t : tags_) {
            t->start_over(counted);
            build_tag_keys(t.get());
        }
    } catch (...) {
        cdx_->end_changes(false);
        window_count_ = 0;
        throw;
    }
    cdx_->end_changes(true);
    window_count_ = 0;
}

void DbfFile::UnlockAllIndizes() {
    if (!cdx_) return;
    cdx_->end_changes(true);
    cdx_->unlock();
}

// A candidate tag refuses a key it already holds.
void DbfFile::check_candidate(Index* tag, uint8_t const* key) {
    if (!tag->header().candidate) return;
    index_node_st node;
    key_iterator_st it;
    if (tag->seek(key, tag->key_length(), &node, &it, seek_forward, seek_exact) == seek_found)
        throw dbf_unique_key_violation(tag->name());
}

// The most records index entries may name: the count, and in a shared
// table also the records another process appended since it was read (an
// appender writes its record before its keys). Measured from the file's
// length once, then kept while the index's stamp proves that no other
// process changed it: entries added since are this process's own, below
// its count.
uint64_t DbfFile::index_record_bound() {
    if (!is_shared() || record_length_ == 0) return record_count_;
    if (uint64_t kept = cdx_->record_bound(); kept != 0) return std::max(kept, record_count_);
    int64_t size = file_seek_end(file_);
    uint64_t physical = size > 0 && static_cast<uint64_t>(size) > data_offset_
                            ? (static_cast<uint64_t>(size) - data_offset_) / record_length_
                            : 0;
    uint64_t bound = std::max(physical, record_count_);
    cdx_->prove_record_bound(bound);
    return bound;
}

// Every tag the new record goes into is checked before anything is written
// (Index::check_update): a damaged one refuses the append as a whole.
// Under the append lock the count just read is exact: every appender
// writes its header before it lets the index go, and one that died before
// that left the mark, whose repair builds the tags from the count.
void DbfFile::prepare_insert_keys() {
    uint64_t bound = record_count_;
    for (auto const& t : tags_) {
        Index* tag = t.get();
        tag->insert_mark = tag->header().binary || tag->eval_filter(this);
        tag->new_key_current = false;
        tag->kept_pending = !tag->header().binary;
        tag->kept_now = tag->insert_mark;
        if (!tag->insert_mark) continue;
        tag->eval_key(this, tag->new_key);
        tag->new_key_current = true;
        check_candidate(tag, tag->new_key);
        tag->new_way = tag->check_update(tag->new_key, recno_, bound, false);
    }
    if (cdx_) cdx_->mark_changing();
}

// In a file no other process opens, a plain tag holds the new entry back
// (Index::hold_entry): the record's next change of the key mostly moves
// it at once, and then takes it back instead of deleting it.
void DbfFile::insert_keys() {
    for (auto const& t : tags_) {
        if (!t->insert_mark) continue;
        if (t->may_hold()) t->hold_entry(t->new_key, recno_);
        else t->inserted_way = t->insert_key(t->new_key, recno_, t->new_way);
    }
}

// Marks the keys a changed record deletes and inserts, from its old and
// new images; true when some tag must be written (a binary tag always is).
// A key or FOR is built only when a field it reads differs between the
// images (expression_reads.h): otherwise its value is the same on both, so
// the entry stays and nothing is built, and a FOR whose fields are as they
// were is run once for both images, as is a key under a FOR that moved.
bool DbfFile::plan_key_updates() {
    bool any = false;
    bool const old_is_keyed = old_image_is_keyed();
    for (auto const& t : tags_) {
        Index* tag = t.get();
        size_t kl = tag->key_length();
        tag->new_key_current = false;
        tag->kept_pending = false;
        if (tag->header().binary) {
            tag->eval_key(this, tag->new_key);
            tag->insert_mark = tag->new_key_current = true;
            any = true;
            continue;
        }
        bool key_moved = reads_changed(tag->key_reads());
        bool for_moved = tag->header().has_for && reads_changed(tag->for_reads());
        if (!key_moved && !for_moved) {
            // The entry stays. The key of a field is built once all the
            // same, so that a tag whose keys cannot be built (damage)
            // refuses the change, unless a key of this field is known to
            // fit whatever it holds.
            if (tag->key_is_field() && !tag->field_key_proven()) {
                tag->eval_key(this, tag->new_key);
                tag->field_key_built(visible_[tag->key_field()]->is_nullable, ctx_.charset);
                tag->new_key_current = true;
            }
            // What the tag knew of the record stays true of the new image
            // only when the old one is the image it was known of.
            tag->kept_valid = old_entry_kept(tag, old_is_keyed);
            tag->delete_mark = tag->insert_mark = false;
            continue;
        }
        bool now = tag->eval_filter(this, false);
        if (now) tag->eval_key(this, tag->new_key, false);
        tag->new_key_current = now;
        tag->kept_pending = true;
        tag->kept_now = now;
        bool before;
        if (old_entry_kept(tag, old_is_keyed)) {
            // The old image is the one last committed as far as the tag
            // reads it: its entry is the one that commit left.
            before = tag->kept_in_tag;
            if (before) std::memcpy(tag->old_key, tag->kept_key, kl);
        } else {
            before = for_moved ? tag->eval_filter(this, true) : now;
            if (before && key_moved) tag->eval_key(this, tag->old_key, true);
            else if (before && now) std::memcpy(tag->old_key, tag->new_key, kl);
            else if (before) tag->eval_key(this, tag->old_key, false);
        }
        bool same = now && before && std::memcmp(tag->new_key, tag->old_key, kl) == 0;
        tag->delete_mark = before && !same;
        tag->insert_mark = now && !same;
        any = any || tag->delete_mark || tag->insert_mark;
    }
    return any;
}

bool DbfFile::reads_changed(ExpressionReads const& reads) const {
    return reads_differ(reads, current_.get(), old_bytes());
}

// A field out of the table's range (a program compiled against another
// layout) counts as differing.
bool DbfFile::reads_differ(ExpressionReads const& reads, uint8_t const* a, uint8_t const* b) const {
    if (reads.everything) return true;
    for (uint32_t n : reads.fields)
        if (n >= visible_.size() || field_differs(ctx_, *visible_[n], a, b)) return true;
    return false;
}

// Whether the tag's entry for the changed record is known without building
// its old key: the last commit was of this record and left an entry known
// to the tag, and the old image holds what that commit wrote in every field
// the key and FOR read (their value is that of those fields alone).
// `old_is_keyed`: the old image is that commit's whole (old_image_is_keyed),
// as it is in a run of changes of one record, and no field need be compared.
bool DbfFile::old_entry_kept(Index const* tag, bool old_is_keyed) const {
    if (!tag->kept_valid || recno_ != keyed_recno_ || keyed_image_.size() != record_length_)
        return false;
    if (old_is_keyed) return true;
    uint8_t const* kept = keyed_image_.data();
    if (reads_differ(tag->key_reads(), old_bytes(), kept)) return false;
    return !tag->header().has_for || !reads_differ(tag->for_reads(), old_bytes(), kept);
}

// Whether the old image is the record the last commit wrote, byte for byte.
bool DbfFile::old_image_is_keyed() const {
    return recno_ == keyed_recno_ && keyed_image_.size() == record_length_ &&
           std::memcmp(old_bytes(), keyed_image_.data(), record_length_) == 0;
}

// After a commit: the record written and each tag's entry for it, as far as
// known. A tag whose fields the commit left as they were keeps what its
// planning found still true (plan_key_updates).
void DbfFile::keep_committed_keys() {
    if (tags_.empty()) return;
    bool same_record = recno_ == keyed_recno_;
    keyed_image_.assign(current_.get(), current_.get() + record_length_);
    keyed_recno_ = recno_;
    for (auto const& t : tags_) {
        Index* tag = t.get();
        if (tag->kept_pending) {
            tag->kept_valid = true;
            tag->kept_in_tag = tag->kept_now;
            if (tag->kept_now) std::memcpy(tag->kept_key, tag->new_key, tag->key_length());
        } else if (!same_record || tag->header().binary) {
            tag->kept_valid = false;
        }
        tag->kept_pending = false;
    }
}

// Under the index lock, the keys plan_key_updates marked: every candidate
// key and every tag to be changed is checked before the first write, and
// the change mark goes down before the record is written (readers then
// know the statement is under way, whichever it writes first). A tag's
// delete is checked last, so that the delete, written first, goes down the
// tag along the way its check took (the insert goes down again, since the
// delete has changed the tree).
void DbfFile::apply_key_updates() {
    uint64_t bound = index_record_bound();
    try {
        for (auto const& t : tags_) {
            Index* tag = t.get();
            if (tag->header().binary) {
                tag->new_way = tag->check_update(tag->new_key, recno_, bound, true);
                continue;
            }
            take_held_entry(tag);
            if (tag->delete_mark && reads_outside_record(tag)) find_stale_entry(tag);
            if (tag->insert_mark) check_candidate(tag, tag->new_key);
            if (tag->insert_mark) tag->new_way = tag->check_update(tag->new_key, recno_, bound, false);
            if (tag->delete_mark)
                tag->old_way = tag->check_update(tag->old_key, recno_, bound, true, tag->inserted_way);
        }
    } catch (...) {
        give_back_held_entries();
        throw;
    }
    for (auto const& t : tags_) t->held_taken = false;
    cdx_->mark_changing();
    for (auto const& t : tags_) {
        Index* tag = t.get();
        if (tag->header().binary) {
            tag->replace_bit(recno_, tag->new_key, tag->new_way);
            continue;
        }
        if (tag->delete_mark && !tag->delete_key(tag->old_key, recno_, tag->old_way))
            throw dbf_index_file_corrupted(cdx_.get());
        if (tag->insert_mark) tag->inserted_way = tag->insert_key(tag->new_key, recno_, tag->new_way);
    }
}

// The old entry a change deletes may be the one the tag holds back (the
// record's blank key from its APPEND BLANK): it is taken back, and the
// delete and its check are not made. Before the tag's first descent,
// which would put the entry in.
void DbfFile::take_held_entry(Index* tag) {
    tag->held_taken = tag->delete_mark && tag->take_held(tag->old_key, recno_);
    if (tag->held_taken) tag->delete_mark = false;
}

// A change refused before its first write holds back again what it took.
// (A run spoiled meanwhile builds its tags again: nothing is held.)
void DbfFile::give_back_held_entries() noexcept {
    for (auto const& t : tags_) {
        Index* tag = t.get();
        if (!tag->held_taken) continue;
        tag->held_taken = false;
        tag->delete_mark = true;
        if (cdx_->damaged()) continue;
        try {
            tag->hold_entry(tag->old_key, recno_);
        } catch (...) {
            cdx_->spoil_run();
        }
    }
}

// Whether the tag's key or FOR condition may read something besides the
// record's fields: a variable, a property, a setting, another work area.
bool DbfFile::reads_outside_record(Index const* tag) const {
    return tag->key_reads().everything || (tag->header().has_for && tag->for_reads().everything);
}

// A key that reads outside the record was built from values that may have
// changed since: the tag then holds the record under a key that building
// it again does not give (the tag is stale, not damaged). When the old key
// built now is not there, the record's entry is found by its record number
// (a walk of the tag, paid only by a record whose entry went stale) and
// its key is the one deleted; a record with no entry has none to delete.
void DbfFile::find_stale_entry(Index* tag) {
    index_node_st node;
    key_iterator_st it;
    if (tag->seek_record(tag->old_key, recno_, &node, &it) == seek_found) return;
    if (!tag->find_record_entry(recno_, tag->old_key)) {
        tag->delete_mark = false;
        return;
    }
    if (tag->insert_mark && std::memcmp(tag->old_key, tag->new_key, tag->key_length()) == 0)
        tag->delete_mark = tag->insert_mark = false;
}

// After a commit the controlling tag's leaf is read again at the record,
// found by the key its planning built when it built one.
void DbfFile::sync_order() {
    if (order_ == nullptr || eof_ || bof_) return;
    if (order_->new_key_current) place_in_order(order_->new_key);
    else go_to_in_index(nullptr);
}

}  // namespace tarvokit
