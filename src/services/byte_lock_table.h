// The byte ranges this process holds locked in disk files, and which
// thread took each one through which File.
//
// Open-file-description locks exclude every other open of a file, also in
// this process, and wait without end. A thread that asks through one File
// for a byte it already holds through another would wait for itself; the
// table lets DiskFile::lock refuse that request at once instead. A byte
// held by another thread is left to the kernel, which waits for it.
#pragma once

#include <cstdint>

namespace tarvokit {

// A file by device and inode: every open of it has the same identity.
struct file_identity_st {
    uint64_t device;
    uint64_t inode;
};

// What claiming a range before its wait found.
enum class ByteClaim {
    refused,  // the calling thread holds part of it through another owner
    claimed,  // recorded as held by `owner` and the calling thread
    held,     // `owner` held the range already: nothing changed
};

// Records [position, position + size) of the file as held by `owner` and
// the calling thread before the kernel's wait for it, unless the wait
// could never end. Only the calling thread's own ranges decide a refusal,
// so a claim is nothing to other threads while its wait is under way (a
// File is used by one thread at a time). A wait that fails withdraws it.
ByteClaim byte_locks_claim(file_identity_st const& file, int64_t position, int64_t size,
                           void const* owner);
// Forgets the range a claim recorded, and nothing else of `owner`'s.
void byte_locks_withdraw(file_identity_st const& file, int64_t position, int64_t size,
                         void const* owner);
// Forgets the part of `owner`'s ranges that lies in [position, position + size).
void byte_locks_remove(file_identity_st const& file, int64_t position, int64_t size,
                       void const* owner);
// Forgets every range of `owner` (its descriptor was closed).
void byte_locks_drop_owner(void const* owner);

}  // namespace tarvokit
