// File names that ignore letter case.
#include "platform/path_resolve.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tarvokit {

namespace {

// The next code point of UTF-8 text, case-folded; a byte that starts no
// valid sequence stands for itself (offset past the code-point range).
UChar32 next_folded(std::string_view s, int32_t* i) {
    int32_t start = *i;
    UChar32 c;
    U8_NEXT(s.data(), *i, static_cast<int32_t>(s.size()), c);
    if (c < 0) {
        *i = start + 1;
        return 0x110000 + static_cast<unsigned char>(s[static_cast<size_t>(start)]);
    }
    return u_foldCase(c, U_FOLD_CASE_DEFAULT);
}

bool exists(std::string const& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// The entry of `dir` equal to `name` without regard to case; the lowest in
// byte order (which is code-point order for UTF-8) when several are. The
// entries are read into a buffer on the stack, not through opendir(3),
// whose 32 KB buffer from the heap is a size a short CGI request otherwise
// never asks the allocator for.
int find_entry_ci(std::string const& dir, std::string const& name, std::string* found) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -errno;
    alignas(dirent64) char buffer[4096];
    bool any = false;
    ssize_t n;
    while ((n = ::getdents64(fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t at = 0; at < n;) {
            auto const* e = reinterpret_cast<dirent64 const*>(buffer + at);
            at += e->d_reclen;
            std::string_view entry(e->d_name);
            if (entry == "." || entry == "..") continue;
            if (!same_name_ci(entry, name)) continue;
            if (!any || entry < *found) *found = std::string(entry);
            any = true;
        }
    }
    int error = n < 0 ? errno : 0;
    ::close(fd);
    if (error != 0) return -error;
    return any ? 0 : -ENOENT;
}

}  // namespace

bool same_name_ci(std::string_view a, std::string_view b) {
    int32_t i = 0, j = 0;
    int32_t na = static_cast<int32_t>(a.size()), nb = static_cast<int32_t>(b.size());
    while (i < na && j < nb)
        if (next_folded(a, &i) != next_folded(b, &j)) return false;
    return i == na && j == nb;
}

int os_resolve_ci(std::string const& path, std::string* out) {
    if (path.empty()) return -ENOENT;
    if (exists(path)) {
        *out = path;
        return 0;
    }
    // Walk the components; the first one that is missing as written and
    // every one after it are looked up in their directory.
    std::string built = path.front() == '/' ? "/" : "";
    size_t pos = 0;
    while (pos < path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(pos, end - pos);
        pos = end + 1;
        if (part.empty()) continue;
        std::string dir = built;
        std::string next = built.empty() || built.back() == '/' ? built + part : built + "/" + part;
        struct stat st;
        if (part != "." && part != ".." && ::stat(next.c_str(), &st) != 0) {
            if (errno != ENOENT) return -errno;
            std::string match;
            if (int r = find_entry_ci(dir, part, &match); r < 0) return r;
            next = built.empty() || built.back() == '/' ? built + match : built + "/" + match;
        }
        built = next;
    }
    if (!exists(built)) return -errno;
    *out = built;
    return 0;
}

namespace {

// The kernel's name of the file open on `fd`: the path it was reached by,
// links resolved, "." and ".." gone. False without /proc, and for a name
// that is no path here: a file deleted since (" (deleted)" appended) or one
// outside the process's root (not starting with "/").
bool descriptor_path(int fd, std::string* out) {
    char link[40];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char name[PATH_MAX];
    ssize_t n = ::readlink(link, name, sizeof name);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof name || name[0] != '/') return false;
    std::string_view found(name, static_cast<size_t>(n));
    if (found.ends_with(" (deleted)")) return false;
    out->assign(found);
    return true;
}

}  // namespace

int os_canonical(std::string const& path, std::string* out) {
    // One open, one readlink and one close at any depth, where realpath(3)
    // reads every component as a possible link. The open follows links and
    // fails as realpath does (ENOENT, ENOTDIR, EACCES, ELOOP).
    int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) return -errno;
    bool named = descriptor_path(fd, out);
    ::close(fd);
    if (named) return 0;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return -errno;
    *out = resolved;
    std::free(resolved);
    return 0;
}

std::filesystem::path canonical_path_ci(std::filesystem::path const& path,
                                        std::error_code& error) {
    error.clear();
    if (path.empty()) return {};
    std::string resolved, canonical;
    int r = os_resolve_ci(path.native(), &resolved);
    if (r == 0) r = os_canonical(resolved, &canonical);
    if (r < 0) {
        error = std::error_code(-r, std::generic_category());
        return {};
    }
    return canonical;
}

}  // namespace tarvokit
