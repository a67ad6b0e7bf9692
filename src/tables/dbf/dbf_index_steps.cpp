// The index steps of a commit: locking the index files, computing and
// checking the keys of a new record, inserting them, and replacing the
// keys of a changed record.
//
// Each step runs over the tags of the table. Tables do not carry tags yet
// (index files are only read so far), so every list is empty and each step
// has nothing to do; the commit calls them at the points where key
// maintenance belongs.
#include "tables/dbf/dbf_file.h"

namespace tarvokit {

// Whether an index file was locked (and must be unlocked after the write).
bool DbfFile::LockAllIndizes() { return false; }

void DbfFile::UnlockAllIndizes() {}

void DbfFile::prepare_insert_keys() {}

void DbfFile::insert_keys() {}

void DbfFile::update_keys() {}

}  // namespace tarvokit
