// Made files: made names, the maker's claim, and the removal of what
// killed makers left (see made_files.h).
#include "tables/dbf/made_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <set>
#include <vector>

#include "services/whole_file.h"
#include "tables/dbf/table_swap.h"

namespace tarvokit {

namespace {

constexpr char const made_prefix[] = "~tvk";
constexpr char const aside_prefix[] = "~tva";
// The claimed byte: far past the record and file locks of any table.
constexpr off_t claim_byte = off_t{1} << 62;
// How long an empty unclaimed made .dbf is taken for one being made.
constexpr time_t maker_grace_seconds = 10;

std::string folder_of(std::string const& dir) {
    if (dir.empty() || dir.back() == '/') return dir;
    return dir + "/";
}

std::string random_path(std::string const& dir, char const* prefix) {
    String letters = tempname();
    return folder_of(dir) + prefix + std::string(letters.read(), letters.size()) + ".dbf";
}

bool starts_with(std::string const& s, char const* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

bool ends_with(std::string const& s, char const* suffix) {
    size_t n = std::strlen(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

bool claimed(int fd) {
    struct flock region = {};
    region.l_type = F_WRLCK;
    region.l_whence = SEEK_SET;
    region.l_start = claim_byte;
    region.l_len = 1;
    if (::fcntl(fd, F_OFD_GETLK, &region) != 0) return true;  // unknown: keep it
    return region.l_type != F_UNLCK;
}

// An empty file younger than the grace may still be in its maker's hands.
bool maybe_being_made(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return true;
    return st.st_size == 0 && std::time(nullptr) - st.st_mtime < maker_grace_seconds;
}

// The made table under `stem` (a path without extension) has no live
// maker: its .dbf is gone (the rest are strays) or unclaimed and not new.
bool abandoned_table(std::string const& stem) {
    int fd = ::open((stem + ".dbf").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT;
    bool abandoned = !claimed(fd) && !maybe_being_made(fd);
    ::close(fd);
    return abandoned;
}

// An intent file written under a made name and never renamed into place:
// its writer locks it before writing and holds the lock until it is gone.
void remove_if_abandoned_intent(std::string const& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && !maybe_being_made(fd)) ::unlink(path.c_str());
    ::close(fd);
}

// What one scan of the folder found.
struct FolderScan {
    std::set<std::string> made_stems;    // "~tvk..." without extension
    std::vector<std::string> made_intents;
    std::vector<std::string> intents;    // "<table>.dbf.swap"
};

FolderScan scan(std::string const& folder) {
    FolderScan found;
    DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
    if (d == nullptr) return found;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (starts_with(name, made_prefix)) {
            for (char const* ext : {".dbf", ".fpt", ".cdx"})
                if (ends_with(name, ext)) found.made_stems.insert(name.substr(0, name.size() - 4));
        } else if (starts_with(name, aside_prefix) && ends_with(name, ".swap") &&
                   name.find('.') == name.size() - 5) {
            found.made_intents.push_back(name);
        } else if (ends_with(name, ".dbf.swap")) {
            found.intents.push_back(name);
        }
    }
    ::closedir(d);
    return found;
}

}  // namespace

std::string made_table_path(std::string const& dir) { return random_path(dir, made_prefix); }

std::string aside_table_path(std::string const& dir) { return random_path(dir, aside_prefix); }

void MadeTableClaim::take(std::string const& dbf_path) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::open(dbf_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd_ < 0) return;
    struct flock region = {};
    region.l_type = F_RDLCK;
    region.l_whence = SEEK_SET;
    region.l_start = claim_byte;
    region.l_len = 1;
    while (::fcntl(fd_, F_OFD_SETLKW, &region) != 0 && errno == EINTR) {
    }
}

MadeTableClaim::~MadeTableClaim() {
    if (fd_ >= 0) ::close(fd_);
}

void remove_abandoned_made_files(std::string const& dir) {
    std::string folder = folder_of(dir);
    FolderScan found = scan(folder);
    for (auto const& name : found.made_intents) remove_if_abandoned_intent(folder + name);
    std::vector<std::string> abandoned;
    for (auto const& stem : found.made_stems)
        if (abandoned_table(folder + stem)) abandoned.push_back(stem);
    if (abandoned.empty()) return;
    // Looked for again after the claims were seen free: a dead maker wrote
    // its intent file while it held its claim, so it is there by now.
    std::set<std::string> named;
    for (auto const& intent : scan(folder).intents)
        for (auto& stem : swap_intent_names(folder + intent)) named.insert(std::move(stem));
    for (auto const& stem : abandoned) {
        if (named.count(stem) != 0) continue;
        for (char const* ext : {".fpt", ".cdx", ".dbf"}) ::unlink((folder + stem + ext).c_str());
    }
}

}  // namespace tarvokit
