// The identity and version of a file on disk: what a cache compares to
// decide whether a file it loaded earlier is still the same.
//
// The modification time alone misses a rewrite within one timestamp tick
// and a file replaced by another of the same time, so size, inode and
// device take part as well.
#pragma once

#include <cstdint>
#include <string>

namespace tarvokit {

struct os_file_stamp {
    int64_t mtime_sec;
    int64_t mtime_nsec;
    int64_t size;
    uint64_t inode;
    uint64_t device;

    bool operator==(os_file_stamp const&) const = default;
};

// stat(2) of the path (links followed); 0 or -errno.
int os_file_stamp_of(std::string const& path, os_file_stamp* out);

}  // namespace tarvokit
