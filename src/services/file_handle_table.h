// The low-level file-handle tables of the runtimes, and the last file error
// of each stack (FERROR).
//
// A process-wide registry maps each Runtime to its table under one
// reader/writer lock. The built-in library's attach hook enters a runtime's
// table and its detach hook removes it. Handle numbers and the handles they
// stand for belong to the low-level file functions; this layer keeps the
// map and the last-error record.
#pragma once

#include <cstdint>
#include <map>
#include <shared_mutex>
#include <unordered_map>

namespace tarvokit {

class FileHandle;
class Runtime;
class VmStack;

struct FileHandleTable {
    FileHandleTable() = default;
    ~FileHandleTable();  // closes the handles still open
    FileHandleTable(FileHandleTable const&) = delete;
    FileHandleTable& operator=(FileHandleTable const&) = delete;

    std::map<int64_t, FileHandle*> handles;  // by handle number, from 1
    std::unordered_map<VmStack*, int32_t> last_error;
    std::shared_mutex last_error_lock;       // guards last_error
    // Guards handles and next_handle. Never held during a file operation:
    // a user takes the handle's own lock, then lets this one go.
    std::shared_mutex handles_lock;
    int64_t next_handle = 1;  // numbers are never reused
};

// Creates the runtime's table and enters it (the one already entered, if
// any, is kept and answered).
FileHandleTable* enter_file_handle_table(Runtime* runtime);
// Removes the runtime's table and frees it; nothing when none is entered.
void remove_file_handle_table(Runtime* runtime);
// The runtime's table, null when none is entered.
FileHandleTable* file_handle_table_of(Runtime* runtime);

// Records `code` as the last low-level file error of `stack`.
void set_last_file_error(FileHandleTable* table, VmStack* stack, int code);
// The last recorded error of `stack`, 0 when none was recorded.
int last_file_error(FileHandleTable* table, VmStack* stack);
// Drops the record of a stack being released, so that a later stack at the
// same address starts without one; nothing when the runtime has no table.
void forget_last_file_error(Runtime* runtime, VmStack* stack);

}  // namespace tarvokit
