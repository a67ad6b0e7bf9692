// DbfAppendLock: holds a table's append lock for a scope.
//
// The constructor takes the lock (lock_for_append); release() gives it
// back and reports a failure; the destructor gives back a lock still held
// and swallows a failure there, since it runs while an exception unwinds.
#pragma once

#include "tables/dbf/dbf_file.h"

namespace tarvokit {

class DbfAppendLock {
public:
    explicit DbfAppendLock(DbfFile* table) : table_(table) { table_->lock_for_append(); }
    ~DbfAppendLock() {
        if (table_ == nullptr) return;
        try {
            table_->release_append_lock();
        } catch (...) {
        }
    }
    DbfAppendLock(DbfAppendLock const&) = delete;
    DbfAppendLock& operator=(DbfAppendLock const&) = delete;

    void release() {
        DbfFile* table = table_;
        table_ = nullptr;
        table->release_append_lock();
    }

private:
    DbfFile* table_;
};

}  // namespace tarvokit
