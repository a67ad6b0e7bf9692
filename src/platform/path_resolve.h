// File names that ignore letter case, over a file system that does not.
//
// Programs written where names ignore case name "Defs.h" or "Orders.DBF"
// while the files on disk are defs.h and orders.dbf. The resolver tries the
// name exactly as written; only a component that does not exist as written
// is matched against its directory's entries without regard to case (the
// lowest in code-point order when several match).
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace tarvokit {

// The path of an existing file or directory named `path`, components that
// exist as written kept, missing ones replaced by their case-insensitive
// match. 0 and *out, or -errno (ENOENT when a component has no match).
int os_resolve_ci(std::string const& path, std::string* out);

// realpath(3): absolute, without "." and "..", links resolved; asked of
// the kernel for the opened file where /proc allows, in three calls at any
// depth.
int os_canonical(std::string const& path, std::string* out);

// os_resolve_ci then os_canonical. An empty path gives an empty path and no
// error; a failure gives an empty path and the system error.
std::filesystem::path canonical_path_ci(std::filesystem::path const& path,
                                        std::error_code& error);

// Equal names when letter case is ignored (full Unicode case folding of
// UTF-8 text; bytes that are not UTF-8 compare exactly).
bool same_name_ci(std::string_view a, std::string_view b);

}  // namespace tarvokit
