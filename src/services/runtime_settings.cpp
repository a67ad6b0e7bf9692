// Settings kept by the runtime: the default character set and SET PATH.
#include <string>

#include "services/service_state.h"
#include "tarvokit/charset.h"

namespace tarvokit {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The path without trailing separators, except one that is all there is
// (the root "/").
std::filesystem::path without_trailing_separators(String const& text) {
    std::string s = text.u8str();
    while (s.size() > 1 && is_separator(s.back()))
        s.pop_back();
    return std::filesystem::path(s);
}

}  // namespace

bool ServiceState::set_codepage_by_id(int code_page) {
    Charset const* cs = get_charset_by_codepage(code_page, false);
    if (!cs)
        return false;
    default_charset = cs;
    return true;
}

bool ServiceState::set_codepage_by_name(char const* name) {
    Charset const* cs = name ? get_charset_by_name(name) : nullptr;
    if (!cs)
        return false;
    default_charset = cs;
    return true;
}

void ServiceState::set_path_to(String path, bool additive) {
    std::filesystem::path entry = without_trailing_separators(path);
    std::unique_lock lock(lists_lock);
    if (!additive)
        search_path.clear();
    for (auto const& existing : search_path) {
        if (existing == entry)
            return;
    }
    search_path.push_back(std::move(entry));
}

void ServiceState::set_path_to_null() {
    std::unique_lock lock(lists_lock);
    search_path.clear();
}

}  // namespace tarvokit
