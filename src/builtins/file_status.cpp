// Shared helpers of the file and directory built-ins.
#include "builtins/file_status.h"

#include <sys/stat.h>

#include <cerrno>

#include "tarvokit/runtime_error.h"

namespace tarvokit {

bool means_missing(int error) {
    // ENOTDIR covers a path that runs through a plain file, and ELOOP a chain of links that never
    // resolves.
    return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP;
}

void raise_file_system_error(int error, String const& name) {
    if (error == EACCES || error == EPERM) throw RuntimeError(error_file_access_denied, name);
    throw RuntimeError(error_generic_filesystem);
}

bool last_write_time(char const* path, std::time_t* out) {
    struct stat st;
    bool have = ::lstat(path, &st) == 0;
    // For a link the second query replaces the link's own time with its target's; a dangling link
    // therefore yields false.
    if (!have || S_ISLNK(st.st_mode)) have = ::stat(path, &st) == 0;
    if (have) *out = st.st_mtim.tv_sec;
    return have;
}

void local_time(std::time_t t, std::tm* out) {
    // A time that cannot be converted gives all-zero fields, including day 0.
    if (!::localtime_r(&t, out)) *out = std::tm{};
}

}  // namespace tarvokit
