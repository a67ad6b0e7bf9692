// ADIR(): the entries of a directory that match a skeleton, as an array of
// name, size, date, time and attributes.
//
// On this system an entry is hidden when its name starts with a dot (the
// directory's own "." and ".." excepted), read-only when the process may not
// write it, and never a system or archive entry.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "builtins/file_status.h"
#include "builtins/path_text.h"
#include "builtins/wildcard.h"
#include "platform/path_name.h"
#include "platform/path_resolve.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "values/date.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

// Bits of ADIR()'s flags.
enum : int64_t {
    // Bits 1 and 4 exclude each other, as do 8 and 16, so flags 5 or 24 raise an error while 12 is
    // accepted. Leaving out both bits of a pair behaves like 1 or 8.
    AdirNamesAsStored = 1,
    AdirNamesUpper = 4,
    AdirIgnoreCase = 8,
    AdirMatchCase = 16,
};

struct Wanted {
    bool directories = false;
    bool hidden = false;
};

// The attribute letters D, H, S and V in either case; anything else is 11.
Wanted wanted_of(String const& letters) {
    // An empty letters string leaves both fields false, which lists plain visible files only. S
    // and V are accepted but change nothing.
    Wanted wanted;
    char const* p = letters.read();
    char const* end = letters.end();
    while (p < end) {
        switch (letters.get_charset()->next(&p, end)) {
        case U'D': case U'd': wanted.directories = true; break;
        case U'H': case U'h': wanted.hidden = true; break;
        case U'S': case U's': case U'V': case U'v': break;  // none are system entries
        default: throw RuntimeError(error_invalid_argument);
        }
    }
    return wanted;
}

std::string utf8_of_units(std::u16string_view units) {
    return from_units(units, Charset::utf8).u8str();
}

struct Entry {
    std::string name;
    int64_t size;
    std::time_t written;
    // Five letters or dots plus the terminating NUL; only the five go into the array.
    char attributes[6];
};

// Closes the directory on every way out.
struct DirCloser {
    DIR* d;
    ~DirCloser() { ::closedir(d); }
};

}  // namespace

void adir(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    int64_t flags = argc >= 4 ? VarGetInt64(Param(stack, 4)) : 0;
    if (((flags & AdirNamesAsStored) && (flags & AdirNamesUpper)) ||
        ((flags & AdirIgnoreCase) && (flags & AdirMatchCase)))
        throw RuntimeError(error_invalid_argument);
    Wanted wanted = argc >= 3 ? wanted_of(VarGetString(Param(stack, 3))) : Wanted{};
    // Names are matched without regard to case unless AdirMatchCase is given. The skeleton and
    // each entry name must be folded the same way, so both pass this value to skeleton_text.
    bool fold = (flags & AdirMatchCase) == 0;

    // The skeleton: a directory to list (the current one unless it has a
    // parent path) and a pattern for the names (none when empty).
    std::string dir = ".";
    std::u32string pattern;
    if (argc >= 2) {
        String skeleton = VarGetString(Param(stack, 2));
        std::u16string units = path_units(skeleton);
        PathParts parts = decompose(units);
        std::u16string_view view(units);
        size_t parent_end = parts.name_begin;
        while (parent_end > parts.relative_begin && is_path_separator(units[parent_end - 1]))
            --parent_end;
        std::u16string_view name = view;
        if (parent_end > 0) {
            dir = utf8_of_units(view.substr(0, parent_end));
            os_path_name(&dir);
            name = view.substr(parts.name_begin);
        }
        pattern = skeleton_text(utf8_of_units(name), fold);
    }

    std::string found;
    // The lookup gives the spelling found on disk, which opendir needs; errors still name the
    // directory as the caller wrote it. A missing directory is no error and returns 0.
    if (int r = os_resolve_ci(dir, &found); r < 0) {
        if (means_missing(-r)) return VarSetInt(result, 0);
        raise_file_system_error(-r, String(dir.c_str()));
    }
    DIR* d = ::opendir(found.c_str());
    if (!d) {
        if (means_missing(errno)) return VarSetInt(result, 0);
        raise_file_system_error(errno, String(dir.c_str()));
    }
    DirCloser closer{d};
    // The descriptor belongs to d and is closed with it, so it gets no close of its own. It lets
    // entries be queried by bare name, whatever the current directory is.
    int fd = ::dirfd(d);

    std::vector<Entry> kept;
    auto consider = [&](std::string const& name) {
        bool own = name == "." || name == "..";
        struct stat st;
        // Flag 0 follows links, so a link is listed with its target's type, size and time. A
        // dangling link, or an entry deleted since it was read, counts as missing and is skipped.
        if (::fstatat(fd, name.c_str(), &st, 0) != 0) {
            if (means_missing(errno)) return;
            raise_file_system_error(errno, String(name.c_str()));
        }
        bool is_dir = S_ISDIR(st.st_mode);
        // Devices, sockets and pipes are never listed; directories only when D was asked for.
        if ((is_dir && !wanted.directories) || (!is_dir && !S_ISREG(st.st_mode))) return;
        bool hidden = !own && name.front() == '.';
        if (hidden && !wanted.hidden) return;
        if (!pattern.empty() && !wildcard_match(pattern, skeleton_text(name, fold))) return;
        Entry e{name, is_dir ? 0 : static_cast<int64_t>(st.st_size), st.st_mtim.tv_sec, "....."};
        // Any failure of the write check marks the entry read-only. The check uses the real user
        // and group IDs, not the effective ones.
        if (::faccessat(fd, name.c_str(), W_OK, 0) != 0) e.attributes[0] = 'R';
        if (hidden) e.attributes[3] = 'H';
        if (is_dir) e.attributes[4] = 'D';
        kept.push_back(std::move(e));
    };
    // The directory's own entries are taken first so that they lead the array wherever readdir
    // returns them; the loop then skips them to avoid duplicates. They still need D and a matching
    // pattern.
    consider(".");
    consider("..");
    errno = 0;
    while (dirent* e = ::readdir(d)) {
        std::string name(e->d_name);
        if (name != "." && name != "..") consider(name);
    }
    if (errno != 0) raise_file_system_error(errno, String(dir.c_str()));

    // With no match the caller's array is left as it was and only the count 0 tells. Dimensioning
    // waits until the listing is complete, so an error while reading leaves the array alone too.
    if (!kept.empty()) {
        Array* a = VarDimArray(stack, Param(stack, 1), kept.size(), 5);
        for (size_t row = 1; row <= kept.size(); ++row) {
            Entry const& e = kept[row - 1];
            String name = String::fromBytes(e.name.data(), e.name.size(), Charset::utf8);
            if (flags & AdirNamesUpper) name = name.upper();
            std::tm local;
            local_time(e.written, &local);
            date_st date{};
            // std::tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 mean
            // January 2024.
            serial_julian_date(local.tm_year + 1900, static_cast<unsigned>(local.tm_mon + 1),
                               static_cast<unsigned>(local.tm_mday), &date);
            char time[16];
            int n = std::snprintf(time, sizeof time, "%02d:%02d:%02d", local.tm_hour,
                                  local.tm_min, local.tm_sec);
            VarSetString(WriteArrayItem(stack, a, row, 1), name);
            WriteArrayItem(stack, a, row, 2)->set_integer(e.size);
            WriteArrayItem(stack, a, row, 3)->set(date);
            VarSetString(WriteArrayItem(stack, a, row, 4),
                         String::fromBytes(time, static_cast<size_t>(n), Charset::ascii));
            VarSetString(WriteArrayItem(stack, a, row, 5),
                         String::fromBytes(e.attributes, 5, Charset::ascii));
        }
    }
    result->set_integer(static_cast<int64_t>(kept.size()));
}

}  // namespace tarvokit
