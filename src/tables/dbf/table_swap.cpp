// Table swap: the moves that put a rebuilt table in place of the old one,
// recorded first in an intent file so that the next open can finish them
// after a kill (see table_swap.h for the protocol).
#include "tables/dbf/table_swap.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <sstream>
#include <vector>

namespace tarvokit {

namespace {

constexpr char const* intent_mark = "tarvokit table swap 1";

// The path with its extension replaced ("t.dbf", "fpt" -> "t.fpt").
std::string with_extension(std::string path, std::string const& ext) {
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    return path + "." + ext;
}

std::string directory_of(std::string const& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The name without directory and extension.
std::string stem_of(std::string const& path) {
    size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

bool exists(std::string const& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// What an intent file records: the rebuilt table, the name the old files
// go aside to (both as .dbf paths beside the table), the extensions of the
// old files in the order they go aside and of the new ones in the order
// they come in.
struct SwapPlan {
    std::string rebuilt;
    std::string aside;
    std::vector<std::string> old_files;
    std::vector<std::string> new_files;
};

// A table that is not there yet (the target of a copy) has no old files.
SwapPlan plan_for(std::string const& table, std::string const& rebuilt, std::string const& aside) {
    SwapPlan plan{rebuilt, aside, {}, {}};
    if (exists(table)) plan.old_files.push_back("dbf");
    for (char const* ext : {"fpt", "cdx"}) {
        if (exists(with_extension(table, ext))) plan.old_files.push_back(ext);
        if (exists(with_extension(rebuilt, ext))) plan.new_files.push_back(ext);
    }
    plan.new_files.push_back("dbf");
    return plan;
}

std::string intent_text(SwapPlan const& plan) {
    std::string s = std::string(intent_mark) + "\nrebuilt " + stem_of(plan.rebuilt) +
                    "\naside " + stem_of(plan.aside) + "\nold";
    for (auto const& ext : plan.old_files) s += " " + ext;
    s += "\nnew";
    for (auto const& ext : plan.new_files) s += " " + ext;
    return s + "\n";
}

// A name or extension of an intent file: letters, digits and the tilde of
// made names only, so no intent file can name a file outside the table's
// directory.
bool plain_word(std::string const& w) {
    if (w.empty() || w.size() > 64) return false;
    for (unsigned char c : w)
        if (!std::isalnum(c) && c != '~') return false;
    return true;
}

bool parse_intent(std::string const& table, std::string const& text, SwapPlan* plan) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != intent_mark) return false;
    std::string dir = directory_of(table);
    auto words_after = [&](char const* key, std::vector<std::string>* out) {
        if (!std::getline(in, line)) return false;
        std::istringstream words(line);
        std::string word;
        if (!(words >> word) || word != key) return false;
        while (words >> word) {
            if (!plain_word(word)) return false;
            out->push_back(word);
        }
        return true;
    };
    std::vector<std::string> rebuilt, aside;
    if (!words_after("rebuilt", &rebuilt) || rebuilt.size() != 1) return false;
    if (!words_after("aside", &aside) || aside.size() != 1) return false;
    if (!words_after("old", &plan->old_files) || !words_after("new", &plan->new_files)) return false;
    plan->rebuilt = dir + rebuilt[0] + ".dbf";
    plan->aside = dir + aside[0] + ".dbf";
    return true;
}

bool write_all(int fd, std::string const& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string read_all(int fd) {
    std::string text;
    char buf[512];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        text.append(buf, static_cast<size_t>(n));
        if (text.size() > 4096) return text;  // no intent file is that long
    }
}

void lock_exclusive(int fd) {
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
}

// Writes the intent file under a made name, locks it and renames it into
// place. Returns its descriptor (holding the lock), or -1.
int write_intent(std::string const& table, SwapPlan const& plan, SwapRename move) {
    std::string made = with_extension(plan.aside, "swap");
    int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    lock_exclusive(fd);
    if (!write_all(fd, intent_text(plan)) || move(made.c_str(), table_swap_intent(table).c_str()) != 0) {
        ::unlink(made.c_str());
        ::close(fd);
        return -1;
    }
    return fd;
}

// Moves done so far, to be undone in reverse when a later one fails.
class Moves {
public:
    explicit Moves(SwapRename move) : move_(move) {}
    bool move(std::string const& from, std::string const& to) {
        if (move_(from.c_str(), to.c_str()) != 0) return false;
        done_.push_back({from, to});
        return true;
    }
    void undo() noexcept {
        for (auto it = done_.rbegin(); it != done_.rend(); ++it)
            move_(it->second.c_str(), it->first.c_str());
        done_.clear();
    }

private:
    SwapRename move_;
    std::vector<std::pair<std::string, std::string>> done_;
};

// The old files go aside, the new ones come in. Returns the file that could
// not be moved, after undoing the moves made; "" when all are made.
std::string make_moves(std::string const& table, SwapPlan const& plan, Moves& moves) {
    for (auto const& ext : plan.old_files) {
        std::string from = with_extension(table, ext);
        if (!moves.move(from, with_extension(plan.aside, ext))) return from;
    }
    for (auto const& ext : plan.new_files) {
        std::string from = with_extension(plan.rebuilt, ext);
        if (!moves.move(from, with_extension(table, ext))) return from;
    }
    return std::string();
}

void remove_files(std::string const& dbf, std::vector<std::string> const& exts) {
    for (auto const& ext : exts) ::unlink(with_extension(dbf, ext).c_str());
}

// Moves each file of `exts` that is still under `from` (a .dbf path) to
// `to`. False when a move fails.
bool move_present(std::string const& from, std::string const& to,
                  std::vector<std::string> const& exts) {
    for (auto const& ext : exts) {
        std::string source = with_extension(from, ext);
        if (exists(source) && std::rename(source.c_str(), with_extension(to, ext).c_str()) != 0)
            return false;
    }
    return true;
}

// A kill left `plan` half done: back to the old files while the new ones
// are all still under the rebuilt name, else on to the new ones. False when
// a move failed.
bool complete(std::string const& table, SwapPlan const& plan) {
    bool began_moving_in = false;
    for (auto const& ext : plan.new_files)
        if (!exists(with_extension(plan.rebuilt, ext))) began_moving_in = true;
    if (!began_moving_in) {
        if (!move_present(plan.aside, table, plan.old_files)) return false;
        remove_files(plan.rebuilt, plan.new_files);
        return true;
    }
    if (!move_present(plan.rebuilt, table, plan.new_files)) return false;
    remove_files(plan.aside, plan.old_files);
    return true;
}

}  // namespace

std::string table_swap_intent(std::string const& table) { return table + ".swap"; }

std::string swap_in_rebuilt_table(std::string const& table, std::string const& rebuilt,
                                  std::string const& aside, SwapRename move) {
    // A swap a killed process left on this name (a copy or create target
    // is not opened first) is finished before its intent file is replaced.
    finish_table_swap(table);
    SwapPlan plan = plan_for(table, rebuilt, aside);
    int intent = write_intent(table, plan, move);
    if (intent < 0) return table_swap_intent(table);
    Moves moves(move);
    std::string failed = make_moves(table, plan, moves);
    if (!failed.empty()) moves.undo();
    else remove_files(plan.aside, plan.old_files);
    ::unlink(table_swap_intent(table).c_str());
    ::close(intent);
    return failed;
}

std::vector<std::string> swap_intent_names(std::string const& intent) {
    int fd = ::open(intent.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return {};
    SwapPlan plan;
    std::string table = intent.substr(0, intent.size() - 5);  // less ".swap"
    bool read = parse_intent(table, read_all(fd), &plan);
    ::close(fd);
    if (!read) return {};
    return {stem_of(plan.rebuilt), stem_of(plan.aside)};
}

void finish_table_swap(std::string const& table) {
    std::string path = table_swap_intent(table);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    lock_exclusive(fd);  // a live swap ends first
    struct stat st;
    SwapPlan plan;
    // Once unlinked, the swap was finished by its writer or another open.
    if (::fstat(fd, &st) == 0 && st.st_nlink > 0 && parse_intent(table, read_all(fd), &plan) &&
        complete(table, plan))
        ::unlink(path.c_str());
    ::close(fd);
}

}  // namespace tarvokit
