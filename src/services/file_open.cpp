// Opening and closing file handles, and the canonical form of names.
#include <cstring>
#include <string_view>

#include "platform/path_resolve.h"
#include "services/file_handle.h"
#include "tarvokit/charset.h"

namespace tarvokit {

namespace {

// The stream names, compared byte for byte.
enum class Stream { none, input, refused };

Stream stream_of(std::string_view name) {
    if (name == "tarvo://stdin") return Stream::input;
    if (name == "tarvo://stdout" || name == "tarvo://stderr") return Stream::refused;
    return Stream::none;
}

}  // namespace

std::filesystem::path sanitize_path(String text, std::error_code& error) {
    text.convert(Charset::utf8);
    error.clear();
    std::string_view bytes(text.read(), text.size());
    if (bytes.empty()) return {};
    // A zero byte would cut the name short and reach another file.
    if (bytes.find('\0') != std::string_view::npos) {
        error = std::make_error_code(std::errc::invalid_argument);
        return {};
    }
    return canonical_path_ci(std::filesystem::path(bytes), error);
}

int __fopen(String name, Screen* screen, int, Charset const* charset, FileHandle** out) {
    std::string utf8 = name.u8str();
    switch (stream_of(utf8)) {
    case Stream::input: *out = new ScreenInputHandle(charset, screen); return 0;
    case Stream::refused: return 2;
    case Stream::none: break;
    }
    std::error_code error;
    std::filesystem::path path = sanitize_path(std::move(name), error);
    if (error) return 2;
    auto* handle = new FileBuffer(charset, path.c_str());
    if (!handle->is_open()) {
        delete handle;
        handle = nullptr;
    }
    *out = handle;
    return 0;
}

void __fclose(FileHandle* handle) { delete handle; }

}  // namespace tarvokit
