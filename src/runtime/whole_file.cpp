// Whole files as Strings, and the runtime errors of failed file operations.
#include "runtime/whole_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/file_io.h"
#include "runtime/file.h"
#include "runtime/runtime.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/string_path.h"
#include "text/charset_detect.h"

namespace tarvokit {

namespace {

// Reads and writes files in one piece, turning the negative error results of the os_ calls into
// RuntimeErrors through raise_file_error. Reading loads the bytes, settles which charset they are
// labelled with, and only then demands and strips that charset's mark. Writing puts a mark, if one
// is due, ahead of the text. filetostr adds a search for the file before the same reading.
std::string path_or_raise(String const& name) {
    std::string path;
    if (!file_path_of(name, &path)) raise_file_error(ENOENT, name);
    return path;
}

// False for a charset without a mark and for a text shorter than the mark.
bool begins_with_mark(String const& text, Charset const* cs) {
    charset_st const& row = cs->get_row();
    return row.bom_length > 0 && text.size() >= row.bom_length &&
           std::memcmp(text.read(), row.bom, row.bom_length) == 0;
}

// Changes the label only; the bytes are not converted.
String relabel(String const& text, Charset const* cs) {
    return String::fromBytes(text.read(), text.size(), cs);
}

// Reads the whole descriptor: as many bytes as its size says.
String read_all(int fd, String const& name, Charset const* cs) {
    os_file_stat info;
    if (int r = os_file_info(fd, &info); r < 0) raise_file_error(-r, name);
    String text(static_cast<size_t>(info.size), cs);
    if (info.size == 0) return text;
    int64_t n = os_pread(fd, text.write(), text.size(), 0);
    if (n < 0) raise_file_error(static_cast<int>(-n), name);
    // The read can bring less than the size reported earlier, for instance when the file shrank in
    // between.
    if (static_cast<size_t>(n) < text.size()) text.resize(static_cast<size_t>(n));
    return text;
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

    // Detection replaces the twin check: when it finds nothing, the text keeps the label it was
    // read with.
    if (detect) {
        if (Charset const* found = detect_charset(&text, DetectCharsetICU, nullptr))
            text = relabel(text, found);
    } else if (Charset const* twin = charset->bom_variant()) {
        // The strict comparison leaves a file that holds nothing but the mark under the charset
        // asked for.
        if (text.size() > twin->get_row().bom_length && begins_with_mark(text, twin))
            text = relabel(text, twin);
    }
    // Asks the text, not `charset`, because the label may have changed above.
    size_t mark = text.get_charset()->get_row().bom_length;
    if (mark > 0) {
        // An empty file fails here too when its charset has a mark.
        if (!begins_with_mark(text, text.get_charset())) throw RuntimeError(error_file_bom_missing_or_invalid);
        text = String(text, text.read() + mark, text.end());
    }
    return text;
}

size_t StrToFile(String const& text, String const& name, int flags) {
    // Checked before the open, since O_TRUNC would already have emptied the file.
    if ((flags & StrToFileUtf16) && (flags & StrToFileUtf8)) throw RuntimeError(error_invalid_argument);
    bool append = (flags & StrToFileAppend) != 0;
    int oflags = O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC);
    int fd = os_open(path_or_raise(name).c_str(), oflags);
    if (fd < 0) raise_file_error(-fd, name);
    Descriptor closer{fd};

    std::string_view mark;
    if (!append) {
        // The mark of the text's own charset wins over the flags.
        charset_st const& row = text.get_charset()->get_row();
        if (row.bom_length > 0)
            mark = {reinterpret_cast<char const*>(row.bom), row.bom_length};
        else if (flags & StrToFileUtf16)
            mark = "\xFF\xFE";
        else if (flags & StrToFileUtf8)
            mark = "\xEF\xBB\xBF";
    }
    // With no mark and no text nothing is written, but the open has still created or emptied the
    // file.
    for (std::string_view part : {mark, std::string_view(text.read(), text.size())}) {
        if (part.empty()) continue;
        int64_t r = os_write(fd, part.data(), part.size());
        if (r < 0) raise_file_error(static_cast<int>(-r), name);
    }
    // For example, "ab" in a charset without a mark, written with StrToFileUtf8, answers 3 + 2 =
    // 5.
    return mark.size() + text.size();
}

String filetostr(Runtime* runtime, String name, Charset const* charset, bool detect) {
    std::filesystem::path found;
    if (!runtime->find_file(std::filesystem::path(name.u8str()), found, false, false))
        throw RuntimeError(error_file_does_not_exist, std::move(name));
    // Errors from here on name the path that was found, not the name passed in.
    return FileToString(string_from_path(found), charset, detect);
}

}  // namespace tarvokit
