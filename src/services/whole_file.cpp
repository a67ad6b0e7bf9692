// Whole files as Strings, and the runtime errors of failed file operations.
#include "services/whole_file.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/value_limits.h"
#include "platform/file_io.h"
#include "services/file.h"
#include "services/service_state.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/string_path.h"
#include "text/charset_detect.h"
#include "text/value_size.h"

namespace tarvokit {

namespace {

std::string path_or_raise(String const& name) {
    std::string path;
    if (!file_path_of(name, &path)) raise_file_error(ENOENT, name);
    return path;
}

bool begins_with_mark(String const& text, Charset const* cs) {
    charset_st const& row = cs->get_row();
    return row.bom_length > 0 && text.size() >= row.bom_length &&
           std::memcmp(text.read(), row.bom, row.bom_length) == 0;
}

String relabel(String const& text, Charset const* cs) {
    return String::fromBytes(text.read(), text.size(), cs);
}

// What the descriptor holds past the `before` bytes already read, into
// *blocks; answers its size. A small read on the stack usually finds the
// end; whatever it finds is read on in blocks that grow with what was read.
// Each block is a value of its own, so memory the system refuses raises
// error 43 as for any value, and past the value limit the source is refused
// with 43 too, having taken no more than that.
size_t read_rest(int fd, String const& name, size_t before, std::vector<String>* blocks) {
    constexpr size_t first_block = 65536, largest_block = size_t{8} << 20;
    char probe[4096];
    int64_t got = os_read(fd, probe, sizeof probe);
    if (got < 0) raise_file_error(static_cast<int>(-got), name);
    size_t total = static_cast<size_t>(got);
    if (total == 0) return 0;
    blocks->push_back(String::fromBytes(probe, total, Charset::binary));
    for (size_t want = sizeof probe; static_cast<size_t>(got) == want;) {
        want = std::min(std::max(first_block, total), largest_block);
        String block(want, Charset::binary);
        got = os_read(fd, block.write(), want);
        if (got < 0) raise_file_error(static_cast<int>(-got), name);
        block.resize(static_cast<size_t>(got));
        total += static_cast<size_t>(got);
        refuse_past_value_limit(before + total);
        blocks->push_back(std::move(block));
    }
    refuse_past_value_limit(before + total);
    return total;
}

// Reads the whole descriptor to its end. The size it reports sizes the
// first read; files that report less than they hold (those of /proc say 0)
// or that grow meanwhile are read on in blocks until a read gives nothing.
// A source that holds more than one value may (/dev/zero, a pipe whose
// writer never stops) raises error 43 once it passes that limit, as
// SPACE() and REPLICATE() do, instead of growing until the process dies.
String read_all(int fd, String const& name, Charset const* cs) {
    os_file_stat info;
    if (int r = os_file_info(fd, &info); r < 0) raise_file_error(-r, name);
    size_t reported = static_cast<size_t>(info.size);
    String text(reported, cs);  // 43 for a reported size past the limit
    int64_t n = reported > 0 ? os_read(fd, text.write(), reported) : 0;
    if (n < 0) raise_file_error(static_cast<int>(-n), name);
    if (static_cast<size_t>(n) < reported) {
        text.resize(static_cast<size_t>(n));
        return text;
    }
    std::vector<String> blocks;
    size_t rest = read_rest(fd, name, reported, &blocks);
    if (rest == 0) return text;
    String whole(reported + rest, cs);
    char* out = whole.write();
    std::memcpy(out, text.read(), reported);
    out += reported;
    for (String const& block : blocks) {
        std::memcpy(out, block.read(), block.size());
        out += block.size();
    }
    return whole;
}

std::string_view mark_of(Charset const* cs) {
    charset_st const& row = cs->get_row();
    return {reinterpret_cast<char const*>(row.bom), row.bom_length};
}

// The set flag 2 (UTF-16LE) or flag 4 (UTF-8) names for the file; null
// when neither is given.
Charset const* flagged_charset(int flags) {
    if (flags & StrToFileUtf16) return Charset::utf16le;
    if (flags & StrToFileUtf8) return Charset::utf8;
    return nullptr;
}

// The text in the set the flags name, so that the bytes after the mark are
// what the mark says. Text already in that set (or its untranslated twin)
// and binary text, whose bytes the program vouches for, stay as they are.
String in_flagged_charset(String const& text, Charset const* target) {
    Charset const* own = text.get_charset();
    if (target == nullptr || own == Charset::binary || own->get_row().csid == target->get_row().csid)
        return text;
    String converted = text;
    converted.convert(target);
    return converted;
}

// Closes the descriptor on every way out.
struct Descriptor {
    int fd;
    ~Descriptor() { os_close(fd); }
};

}  // namespace

void raise_file_error(int error, String name) {
    int number = error_file_does_not_exist;
    if (error == ENOENT || error == ENOTDIR)
        number = error_cannot_create_file;
    else if (error == EACCES || error == EPERM)
        number = error_file_access_denied;
    throw RuntimeError(number, std::move(name));
}

String FileToString(String const& name, Charset const* charset, bool detect) {
    if (!charset) charset = Charset::binary;
    int fd = os_open(path_or_raise(name).c_str(), O_RDONLY);
    if (fd < 0) raise_file_error(-fd, name);
    Descriptor closer{fd};
    String text = read_all(fd, name, charset);

    if (detect) {
        if (Charset const* found = detect_charset(&text, DetectCharsetICU, nullptr))
            text = relabel(text, found);
    } else if (Charset const* twin = charset->bom_variant()) {
        if (text.size() > twin->get_row().bom_length && begins_with_mark(text, twin))
            text = relabel(text, twin);
    }
    size_t mark = text.get_charset()->get_row().bom_length;
    if (mark > 0) {
        if (!begins_with_mark(text, text.get_charset())) throw RuntimeError(error_file_bom_missing_or_invalid);
        text = String(text, text.read() + mark, text.end());
    }
    return text;
}

size_t StrToFile(String const& text, String const& name, int flags) {
    if ((flags & StrToFileUtf16) && (flags & StrToFileUtf8)) throw RuntimeError(error_invalid_argument);
    bool append = (flags & StrToFileAppend) != 0;
    // A set with a mark of its own writes that mark and keeps its bytes;
    // else flag 2 or 4 names the file's set, and its mark goes first.
    Charset const* own = text.get_charset();
    Charset const* target = own->get_row().bom_length > 0 ? nullptr : flagged_charset(flags);
    std::string_view mark;
    if (!append) mark = mark_of(target ? target->bom_variant() : own);
    String body = in_flagged_charset(text, target);

    int oflags = O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC);
    int fd = os_open(path_or_raise(name).c_str(), oflags);
    if (fd < 0) raise_file_error(-fd, name);
    Descriptor closer{fd};
    for (std::string_view part : {mark, std::string_view(body.read(), body.size())}) {
        if (part.empty()) continue;
        int64_t r = os_write(fd, part.data(), part.size());
        if (r < 0) raise_file_error(static_cast<int>(-r), name);
    }
    return mark.size() + body.size();
}

String filetostr(ServiceState* services, String name, Charset const* charset, bool detect) {
    std::filesystem::path found;
    if (!services->find_file(std::filesystem::path(name.u8str()), found, false, false))
        throw RuntimeError(error_file_does_not_exist, std::move(name));
    return FileToString(string_from_path(found), charset, detect);
}

}  // namespace tarvokit
