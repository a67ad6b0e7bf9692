// The index steps of a commit: locking the structural index (with its
// change mark), computing and checking the keys of a new record, inserting
// them, and replacing the keys of a changed record.
//
// Candidate keys are checked under the index lock and before anything is
// written, so a duplicate leaves the record and every tag unchanged.
#include <cstring>

#include "tables/dbf/dbf_exception.h"
#include "tables/dbf/dbf_file.h"
#include "tables/index/index.h"
#include "tables/index/index_file.h"

namespace tarvokit {

// Whether an index file was locked (and must be unlocked after the write).
bool DbfFile::LockAllIndizes() {
    if (!cdx_) return false;
    if (cdx_->damaged() || directory_unreadable_) throw dbf_index_file_corrupted(cdx_.get());
    for (auto const& t : tags_)
        if (t->refused()) throw dbf_index_file_corrupted(cdx_.get());
    cdx_->lock();
    if (cdx_->damaged()) {
        cdx_->unlock();
        throw dbf_index_file_corrupted(cdx_.get());
    }
    cdx_->begin_changes();
    return true;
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

void DbfFile::prepare_insert_keys() {
    for (auto const& t : tags_) {
        Index* tag = t.get();
        tag->insert_mark = tag->header().binary || tag->eval_filter(this);
        if (!tag->insert_mark) continue;
        tag->eval_key(this, tag->new_key);
        check_candidate(tag, tag->new_key);
    }
    if (cdx_) cdx_->mark_changing();
}

void DbfFile::insert_keys() {
    for (auto const& t : tags_)
        if (t->insert_mark) t->insert_key(t->new_key, recno_);
}

void DbfFile::update_keys() {
    for (auto const& t : tags_) {
        Index* tag = t.get();
        size_t kl = tag->key_length();
        if (tag->header().binary) {
            tag->eval_key(this, tag->new_key);
            tag->insert_mark = true;
            continue;
        }
        bool now = tag->eval_filter(this, false), before = tag->eval_filter(this, true);
        if (now) tag->eval_key(this, tag->new_key, false);
        if (before) tag->eval_key(this, tag->old_key, true);
        bool same = now && before && std::memcmp(tag->new_key, tag->old_key, kl) == 0;
        tag->delete_mark = before && !same;
        tag->insert_mark = now && !same;
        if (tag->insert_mark) check_candidate(tag, tag->new_key);
    }
    for (auto const& t : tags_) {
        Index* tag = t.get();
        if (tag->header().binary) {
            tag->replace_bit(recno_, tag->new_key);
            continue;
        }
        if (tag->delete_mark && !tag->delete_key(tag->old_key, recno_))
            throw dbf_index_file_corrupted(cdx_.get());
        if (tag->insert_mark) tag->insert_key(tag->new_key, recno_);
    }
}

// After a commit the controlling tag's leaf is read again at the record.
void DbfFile::sync_order() {
    if (order_ != nullptr && !eof_ && !bof_) go_to_in_index(nullptr);
}

}  // namespace tarvokit
