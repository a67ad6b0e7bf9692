// File lookup over the current directory and SET PATH.
//
// Only a leading "/" makes a name or an entry absolute; a drive letter
// means nothing here, so "D:/x" is a relative entry.
#include "services/file_lookup.h"

#include <cerrno>

#include "platform/path_resolve.h"
#include "services/service_state.h"
#include "tarvokit/charset.h"

namespace tarvokit {

namespace {

// The errors that mean "no such file" rather than a failure to look.
bool means_missing(int err) { return err == ENOENT || err == ENOTDIR || err == ENAMETOOLONG; }

bool is_absolute(std::filesystem::path const& p) {
    return !p.native().empty() && p.native().front() == '/';
}

// The canonical path of a candidate that exists, empty when there is none.
bool try_candidate(std::filesystem::path const& candidate, std::filesystem::path& result) {
    std::error_code error;
    std::filesystem::path found;
    if (!exists_ci(candidate, false, false, error, found) || error) return false;
    std::string canonical;
    if (os_canonical(found.native(), &canonical) < 0) {
        result.clear();
        return false;
    }
    result = canonical;
    return true;
}

}  // namespace

bool exists_ci(std::filesystem::path const& path, bool, bool, std::error_code& error,
               std::filesystem::path& found) {
    if (!path.has_filename() || !path.has_parent_path()) {
        error = std::make_error_code(std::errc::operation_not_supported);
        return false;
    }
    found = path;
    std::string resolved;
    int r = os_resolve_ci(path.native(), &resolved);
    if (r < 0) {
        if (means_missing(-r))
            error.clear();
        else
            error = std::error_code(-r, std::generic_category());
        return false;
    }
    found = resolved;
    error.clear();
    return true;
}

bool ServiceState::find_file(std::filesystem::path const& name, std::filesystem::path& result, bool,
                        bool) {
    // No path holds a zero byte; a name cut short there would find another file.
    if (name.native().find('\0') != std::string::npos) return false;
    std::error_code ec;
    std::filesystem::path here = std::filesystem::current_path(ec);
    if (ec) return false;
    // An absolute name replaces the directory it is joined to.
    if (try_candidate(here / name, result)) return true;
    for (auto const& entry : search_path_entries()) {
        if (entry.native().find('\0') != std::string::npos) continue;
        std::filesystem::path dir = is_absolute(entry) ? entry : here / entry;
        if (try_candidate(dir / name, result)) return true;
    }
    return false;
}

}  // namespace tarvokit
