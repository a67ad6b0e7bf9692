// The identity and version of a file, read with stat(2).
#include "platform/file_stamp.h"

#include <sys/stat.h>

#include <cerrno>

namespace tarvokit {

int os_file_stamp_of(std::string const& path, os_file_stamp* out) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) return -errno;
    out->mtime_sec = static_cast<int64_t>(info.st_mtim.tv_sec);
    out->mtime_nsec = static_cast<int64_t>(info.st_mtim.tv_nsec);
    out->size = static_cast<int64_t>(info.st_size);
    out->inode = static_cast<uint64_t>(info.st_ino);
    out->device = static_cast<uint64_t>(info.st_dev);
    return 0;
}

}  // namespace tarvokit
