// The user's home directory through getpwuid_r.
#include "platform/user_home.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace tarvokit {

bool user_home_directory(std::string* out) {
    long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when the system states no size; 1024 bytes is then only a first try.
    std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 1024);
    struct passwd entry;
    struct passwd* found = nullptr;
    for (;;) {
        int rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
        // ERANGE means the entry did not fit. The buffer doubles until it has reached 1 MiB (from
        // 1024, after ten doublings); a further ERANGE falls through to the failure below.
        if (rc == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // A user id without an entry gives rc 0 with `found` null, so both are tested.
        if (rc != 0 || !found || !found->pw_dir || !*found->pw_dir)
            return false;
        *out = found->pw_dir;
        // The path pointed into `buffer`, which dies here; the caller keeps a copy.
        return true;
    }
}

bool ensure_private_directory(std::string const& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    if (mkdir(path.c_str(), 0700) == 0)
        return true;
    // Another process may create the path between the stat and the mkdir. EEXIST therefore counts
    // as success, but only if a second look finds a directory there.
    return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace tarvokit
