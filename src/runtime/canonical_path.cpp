// File-system names of program text, and canonical paths.
#include "runtime/canonical_path.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/path_resolve.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/string_path.h"

namespace tarvokit {

// Answers false for a name holding a NUL, with *out left untouched; otherwise *out gets the UTF-8
// bytes with slashes for backslashes, so dir\a.txt becomes dir/a.txt.
bool file_system_name(String text, std::string* out) {
    text.convert(Charset::utf8);
    std::string path(text.read(), text.size());
    if (path.find('\0') != std::string::npos) return false;
    std::replace(path.begin(), path.end(), '\\', '/');
    *out = std::move(path);
    return true;
}

String canonical_path(String const& path) {
    std::string name;
    if (!file_system_name(path, &name)) throw RuntimeError(error_file_does_not_exist, path);
    // An empty name answers an empty path before any resolution; a NUL in the name and a failed
    // resolution raise the same error, carrying the path as given.
    if (name.empty()) return String::fromBytes("", 0, Charset::utf8);
    std::error_code error;
    std::filesystem::path found = canonical_path_ci(name, error);
    if (error) throw RuntimeError(error_file_does_not_exist, path);
    return string_from_path(found, Charset::utf8);
}

}  // namespace tarvokit
