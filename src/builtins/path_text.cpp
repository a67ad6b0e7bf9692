// The path grammar: root names, decomposition, joining and extensions.
#include "builtins/path_text.h"

#include "tarvokit/charset.h"

namespace tarvokit {

namespace {

bool is_ascii_letter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Offsets must satisfy begin <= end and begin <= path.size(): a larger begin makes substr throw,
// and a smaller end wraps the length round and returns everything from begin on.
std::u16string_view slice(std::u16string_view path, size_t begin, size_t end) {
    return path.substr(begin, end - begin);
}

// The separator the path already uses (its last one), else "/".
char16_t separator_of(std::u16string_view path) {
    for (size_t i = path.size(); i > 0; --i)
        if (is_path_separator(path[i - 1])) return path[i - 1];
    return u'/';
}

// The String's text as path units, and a slice of them back as a String.
String part_of(String const& path, size_t (*begin)(PathParts const&),
                size_t (*end)(PathParts const&)) {
    // The offsets count UTF-16 units, so they index this converted copy and not the String's own
    // bytes. The copy has to live until from_units has read the slice, which is only a view.
    std::u16string units = path_units(path);
    PathParts parts = decompose(units);
    return from_units(slice(units, begin(parts), end(parts)), path.get_charset());
}

}  // namespace

// "C:\x" gives 2 and "\\srv\share" gives 5. A lone leading separator gives 0, because decompose
// counts it as the root directory.
size_t root_name_end(std::u16string_view p) {
    size_t n = p.size();
    if (n < 2) return 0;
    if (is_ascii_letter(p[0]) && p[1] == u':') return 2;
    if (!is_path_separator(p[0])) return 0;
    // Device prefixes: "\\?\", "\\.\" and "\??\".
    if (n >= 4 && is_path_separator(p[3]) && (n == 4 || !is_path_separator(p[4])) &&
        ((is_path_separator(p[1]) && (p[2] == u'?' || p[2] == u'.')) ||
         (p[1] == u'?' && p[2] == u'?')))
        return 3;
    // A server name after two separators runs to the next separator.
    if (n >= 3 && is_path_separator(p[1]) && !is_path_separator(p[2])) {
        // Starts at 3 because p[2] is already known to be no separator, so a server root is at
        // least three units long. join_path relies on that.
        size_t i = 3;
        while (i < n && !is_path_separator(p[i])) ++i;
        return i;
    }
    return 0;
}

// "C:\dir\a.tar.gz:s" gives root_name_end 2, relative_begin 3, name_begin 7, ext_begin 12 (the
// last dot), stream_begin 15 and size 17. The offsets never decrease in that order, which the
// slices taken from them need.
PathParts decompose(std::u16string_view p) {
    PathParts parts{};
    parts.size = p.size();
    parts.root_name_end = root_name_end(p);
    size_t i = parts.root_name_end;
    while (i < p.size() && is_path_separator(p[i])) ++i;
    parts.relative_begin = i;

    parts.name_begin = parts.relative_begin;
    // Stops at relative_begin so that separators of the root are not searched again. In "C:\dir\"
    // the last separator ends the path, so name_begin equals size and the file name is empty.
    for (size_t j = p.size(); j > parts.relative_begin; --j)
        if (is_path_separator(p[j - 1])) {
            parts.name_begin = j;
            break;
        }

    // Searching from name_begin keeps the colon of a drive such as "C:" from being taken for the
    // start of a stream suffix.
    parts.stream_begin = p.find(u':', parts.name_begin);
    if (parts.stream_begin == std::u16string_view::npos) parts.stream_begin = p.size();

    std::u16string_view name = slice(p, parts.name_begin, parts.stream_begin);
    parts.ext_begin = parts.stream_begin;
    // Without this test ".." would have its second dot taken as an extension. The dot > 0 test
    // below does the same for names such as ".profile", whose only dot is the first character,
    // while "a." keeps a lone dot as its extension.
    if (name != u"." && name != u"..") {
        size_t dot = name.rfind(u'.');
        if (dot != std::u16string_view::npos && dot > 0) parts.ext_begin = parts.name_begin + dot;
    }
    return parts;
}

std::u16string path_units(String const& text) {
    // convert works in place, hence the copy. The view below points into it.
    String utf8(text);
    utf8.convert(Charset::utf8);
    std::string_view bytes(utf8.read(), utf8.size());
    bytes = bytes.substr(0, bytes.find('\0'));
    return String::fromBytes(bytes.data(), bytes.size(), Charset::utf8).u16str();
}

String from_units(std::u16string_view units, Charset const* charset) {
    // The units' memory is read as little-endian bytes, which matches char16_t on a little-endian
    // machine. With a null charset the result stays UTF-16LE.
    String text = String::fromBytes(reinterpret_cast<char const*>(units.data()),
                                    units.size() * sizeof(char16_t), Charset::utf16le);
    if (charset && charset != Charset::utf16le) text.convert(charset);
    return text;
}

// Runs to size and not to stream_begin, so "a.txt:s" keeps its suffix here, while justext gives
// "txt" and juststem "a".
String justfname(String const& path) {
    return part_of(path, [](PathParts const& p) { return p.name_begin; },
                    [](PathParts const& p) { return p.size; });
}

String justext(String const& path) {
    // The dot stays out; a lone dot gives the empty text.
    return part_of(
        path, [](PathParts const& p) { return p.has_extension() ? p.ext_begin + 1 : p.stream_begin; },
        [](PathParts const& p) { return p.stream_begin; });
}

// Without an extension ext_begin equals stream_begin, so "a:s" still gives "a".
String juststem(String const& path) {
    return part_of(path, [](PathParts const& p) { return p.name_begin; },
                    [](PathParts const& p) { return p.ext_begin; });
}

// "C:\dir\\a" gives "C:\dir", but "C:\a" gives "C:\", since the loop may not go below
// relative_begin.
String justpath(String const& path) {
    std::u16string units = path_units(path);
    PathParts parts = decompose(units);
    // Separators that end the relative path go; the root directory's stay.
    size_t end = parts.name_begin;
    while (end > parts.relative_begin && is_path_separator(units[end - 1])) --end;
    return from_units(slice(units, 0, end), path.get_charset());
}

String add_trailing_separator(String const& path) {
    std::u16string units = path_units(path);
    PathParts parts = decompose(units);
    // "C:\dir" becomes "C:\dir\". "C:\dir\" and the bare drive "C:" have an empty file name and
    // stay as they are.
    if (parts.name_begin < parts.size) units += separator_of(units);
    return from_units(units, path.get_charset());
}

std::u16string join_path(std::u16string_view directory, std::u16string_view name) {
    std::u16string joined(directory);
    size_t root = root_name_end(directory);
    // When the directory is nothing but a root name, its length decides: 0 is empty and 2 is a
    // drive, so "C:" and "a" give "C:a", while "\\srv" (5) gets a separator. The empty case ends
    // here too, so back() is not called on an empty view.
    bool separator = root == directory.size() ? root >= 3
                                              : !is_path_separator(directory.back());
    if (separator) joined += separator_of(directory);
    joined += name;
    return joined;
}

std::u16string replace_extension(std::u16string_view path, std::u16string_view extension) {
    // With no extension ext_begin is stream_begin, so the new one goes after the name. "a.txt:s"
    // with "bak" or ".bak" gives "a.bak", and with empty text "a".
    std::u16string result(path.substr(0, decompose(path).ext_begin));
    if (!extension.empty()) {
        if (extension.front() != u'.') result += u'.';
        result += extension;
    }
    return result;
}

}  // namespace tarvokit
