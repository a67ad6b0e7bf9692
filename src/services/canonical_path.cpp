// File-system names of program text, and canonical paths.
#include "services/canonical_path.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/path_name.h"
#include "platform/path_resolve.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/string_path.h"

namespace tarvokit {

// Turns program text into UTF-8 file-system names and resolves those to canonical paths. Both name
// functions leave the rewriting to os_path_name, which file_name_text calls only when there is a
// backslash. canonical_path builds on file_system_name and raises the same RuntimeError for a
// refused name as for a failed resolution.
String file_name_text(String const& text) {
    String utf8(text);
    utf8.convert(Charset::utf8);
    if (std::memchr(utf8.read(), '\\', utf8.size()) == nullptr) return utf8;
    std::string path(utf8.read(), utf8.size());
    os_path_name(&path);
    return String::fromBytes(path.data(), path.size(), Charset::utf8);
}

bool file_system_name(String text, std::string* out) {
    text.convert(Charset::utf8);
    std::string path(text.read(), text.size());
    // A C string would end at the zero byte and name another file; `*out` stays unchanged.
    if (path.find('\0') != std::string::npos) return false;
    os_path_name(&path);
    *out = std::move(path);
    return true;
}

String canonical_path(String const& path) {
    std::string name;
    if (!file_system_name(path, &name)) throw RuntimeError(error_file_does_not_exist, path);
    // An empty name is answered as empty, without asking the file system.
    if (name.empty()) return String::fromBytes("", 0, Charset::utf8);
    std::error_code error;
    std::filesystem::path found = canonical_path_ci(name, error);
    if (error) throw RuntimeError(error_file_does_not_exist, path);
    return string_from_path(found, Charset::utf8);
}

}  // namespace tarvokit
