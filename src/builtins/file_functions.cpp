// File and directory built-ins that look at or change the file system by
// name: FILE(), DIRECTORY(), FDATE(), FTIME(), STRTOFILE(), and the
// statements CD, MKDIR and DELETE FILE. ADIR() lists directories in
// file_listing.cpp.
//
// Names reach the file system as UTF-8 with "\" read as "/", and errors
// name them so. Finding and reading go through the resolver that matches a
// component without regard to case when it is missing as written; DELETE
// FILE, MKDIR and the writing of STRTOFILE() take the name exactly, so they
// never touch a file whose name differs in case.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "builtins/file_status.h"
#include "platform/path_resolve.h"
#include "services/canonical_path.h"
#include "services/service_state.h"
#include "services/whole_file.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/string_path.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "values/date.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

String argument(VmStack* stack, size_t i) { return VarGetString(Param(stack, i)); }

String utf8_text(std::string const& bytes) {
    return String::fromBytes(bytes.data(), bytes.size(), Charset::utf8);
}

// The existing entry a name's path finds, its components matched without
// regard to case when missing as written; false when there is none.
bool find_entry(String const& name, std::string const& path, std::string* found) {
    if (path.empty()) return false;
    int r = os_resolve_ci(path, found);
    if (r == 0) return true;
    if (means_missing(-r)) return false;
    raise_file_system_error(-r, name);
}

// A file whose name starts with a dot is hidden.
bool is_hidden(std::string const& path) {
    size_t slash = path.find_last_of('/');
    std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
    return !name.empty() && name.front() == '.';
}

// The last-write time of a found file; "File '<path>' does not exist." when
// it cannot be read.
std::time_t write_time_or_raise(std::string const& path) {
    std::time_t t;
    if (!last_write_time(path.c_str(), &t))
        throw RuntimeError(error_file_does_not_exist, String(path.c_str()));
    return t;
}

// The getcwd(3) text; a failure raises.
std::string current_directory() {
    std::error_code error;
    std::filesystem::path here = std::filesystem::current_path(error);
    if (error) raise_file_system_error(error.value(), String("."));
    return here.native();
}

// An integer argument that must fit in 32 bits: 39 otherwise.
int64_t int32_argument(Variant const* v) {
    int64_t x = VarGetInt64(v);
    if (x < INT32_MIN || x > INT32_MAX) throw RuntimeError(error_numeric_overflow);
    return x;
}

}  // namespace

// FILE(name [, flag]): an existing regular file, links followed; hidden ones
// count only with a non-zero flag. SET PATH is not searched.
void _file(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    String name = file_name_text(argument(stack, 1));
    std::string path, found;
    if (!file_system_name(name, &path) || path.empty()) return;
    // A name that ends with a separator names no file.
    if (path.back() == '/' || !find_entry(name, path, &found)) return;
    struct stat st;
    if (::stat(found.c_str(), &st) != 0) {
        if (means_missing(errno)) return;
        raise_file_system_error(errno, name);
    }
    if (!S_ISREG(st.st_mode)) return;
    bool attributes = argc < 2 || VarGetInt64(Param(stack, 2)) == 0;
    if (attributes && is_hidden(found)) return;
    VarSetTrue(result);
}

// DIRECTORY(path): the canonical form of the name is a directory.
void directory(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (argc >= 2) throw RuntimeError(error_feature_not_available, String("flags"));
    String name = file_name_text(argument(stack, 1));
    std::string path;
    if (!file_system_name(name, &path) || path.empty()) return;
    std::error_code error;
    std::filesystem::path canonical = canonical_path_ci(path, error);
    if (error) {
        if (means_missing(error.value())) return;
        raise_file_system_error(error.value(), name);
    }
    struct stat st;
    if (::lstat(canonical.c_str(), &st) != 0) {
        if (means_missing(errno)) return;
        raise_file_system_error(errno, name);
    }
    VarSetBool(result, S_ISDIR(st.st_mode));
}

// FDATE(name [, kind]): the last-write date (kind 0) or datetime (kind 1)
// of the file found in the current directory or along SET PATH.
void fdate(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    String name = file_name_text(argument(stack, 1));
    std::string path;
    std::filesystem::path found;
    if (!file_system_name(name, &path) ||
        !stack->services->find_file(std::filesystem::path(path), found, false, false))
        throw RuntimeError(error_file_does_not_exist, name);
    std::time_t t = write_time_or_raise(found.native());
    int64_t kind = argc >= 2 ? int32_argument(Param(stack, 2)) : 0;
    if (kind != 0 && kind != 1) throw RuntimeError(error_invalid_argument);

    std::tm local;
    local_time(t, &local);
    int year = local.tm_year + 1900;
    unsigned month = static_cast<unsigned>(local.tm_mon + 1);
    unsigned day = static_cast<unsigned>(local.tm_mday);
    if (kind == 0) {
        date_st date{};
        serial_julian_date(year, month, day, &date);
        result->set(date);
    } else {
        datetime_st datetime{};
        serial_julian_date(year, month, day, static_cast<unsigned>(local.tm_hour),
                           static_cast<unsigned>(local.tm_min),
                           static_cast<unsigned>(local.tm_sec), &datetime);
        result->set(datetime);
    }
}

// FTIME(name): the last-write time of day as "hh:mm:ss"; no search path.
void ftime(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    String name = file_name_text(argument(stack, 1));
    std::string path, found;
    if (!file_system_name(name, &path) || !find_entry(name, path, &found))
        throw RuntimeError(error_file_does_not_exist, name);
    std::tm local;
    local_time(write_time_or_raise(found), &local);
    char text[16];
    int n = std::snprintf(text, sizeof text, "%02d:%02d:%02d", local.tm_hour, local.tm_min,
                          local.tm_sec);
    VarSetString(result, String::fromBytes(text, static_cast<size_t>(n), Charset::ascii));
}

// STRTOFILE(text, name [, additive | flags]): the bytes written, a mark
// included. The name is taken exactly as written.
void strtofile(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    int flags = 0;
    if (argc >= 3) {
        Variant const* v = Param(stack, 3);
        if (v->type == type_pointer) v = v->pointer_target();
        if (v->type == type_integer || v->type == type_numeric)
            flags = static_cast<int>(int32_argument(v));
        else if (v->type == type_true)
            flags = StrToFileAppend;
        else
            throw RuntimeError(error_invalid_argument);
    }
    if ((flags & StrToFileUtf16) && (flags & StrToFileUtf8)) throw RuntimeError(error_invalid_argument);
    String name = file_name_text(argument(stack, 2));
    std::string path;
    if (!file_system_name(name, &path)) raise_file_error(ENOENT, name);
    size_t written;
    try {
        written = StrToFile(argument(stack, 1), utf8_text(path), flags);
    } catch (RuntimeError const& e) {
        // The message names the file as the program wrote it, "\" read as "/".
        if (e.number == error_file_does_not_exist || e.number == error_cannot_create_file ||
            e.number == error_file_access_denied)
            throw RuntimeError(e.number, name);
        throw;
    }
    result->set_integer(static_cast<int64_t>(written));
}

// CD path: a relative path joins the current directory; the canonical
// result becomes the process's current directory (for every thread).
void void_stackcall_cd(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    String name = file_name_text(argument(stack, 1));
    std::string path;
    if (!file_system_name(name, &path)) throw RuntimeError(error_invalid_path, name);
    std::string candidate = !path.empty() && path.front() == '/'
                                ? path
                                : current_directory() + "/" + path;
    std::error_code error;
    std::filesystem::path canonical = canonical_path_ci(candidate, error);
    int failure = error ? error.value() : 0;
    if (!failure && ::chdir(canonical.c_str()) != 0) failure = errno;
    if (!failure) return;
    if (failure == EACCES || failure == EPERM) raise_file_system_error(failure, name);
    if (means_missing(failure)) throw RuntimeError(error_invalid_path, utf8_text(candidate));
    throw RuntimeError(error_generic_filesystem);
}

// MKDIR path: one new directory under an existing parent; a name that is
// taken, by anything, is an error.
void void_stackcall_mkdir(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    std::string path;
    if (!file_system_name(argument(stack, 1), &path)) throw RuntimeError(error_generic_filesystem);
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0) throw RuntimeError(error_generic_filesystem);
    if (::mkdir(path.c_str(), 0777) != 0) throw RuntimeError(error_generic_filesystem);
}

// DELETE FILE name: the file, the link itself (never its target) or an
// empty directory named exactly so; no wildcards.
void void_stackcall_delete_file(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    String name = argument(stack, 1);
    // A name that is not valid text in its own set is refused rather than
    // repaired: a repaired name could be another file's.
    String utf8 = name;
    try {
        utf8.convert(Charset::utf8, ConNone, CstranStop);
    } catch (string_buffer_invalid_exception const&) {
        throw RuntimeError(error_file_does_not_exist, name);
    } catch (cstran_chars_lost const&) {
        throw RuntimeError(error_file_does_not_exist, name);
    }
    name = file_name_text(utf8);
    std::string path;
    if (!file_system_name(name, &path)) throw RuntimeError(error_file_does_not_exist, name);
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) throw RuntimeError(error_file_does_not_exist, name);
    int r = S_ISDIR(st.st_mode) ? ::rmdir(path.c_str()) : ::unlink(path.c_str());
    if (r != 0) throw RuntimeError(error_file_does_not_exist, name);
}

}  // namespace tarvokit
