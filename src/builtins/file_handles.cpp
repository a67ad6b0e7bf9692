// Low-level file functions: FOPEN(), FCLOSE(), FREAD(), FGETS(), FSEEK(),
// FTELL(), FEOF() and FERROR().
//
// Programs see integer handles; the runtime's file-handle table maps them to
// the readers it owns (closed when the runtime is released) and keeps each
// stack's last error. Every handle reads; none writes. Lock order: the
// table's handle lock, shared for a lookup, is held only until the reader's
// own lock is taken, so no file operation runs under it and two operations
// on one reader never overlap; the last-error lock comes last.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "platform/path_resolve.h"
#include "services/canonical_path.h"
#include "services/file_handle.h"
#include "services/file_handle_table.h"
#include "services/service_state.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/string_path.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "text/value_size.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

// FERROR() codes.
enum FileErrorCode : int {
    FileOk = 0,
    FileNotFound = 2,
    FileAccessDenied = 5,
    FileBadHandle = 6,
};

FileHandleTable* table_of(VmStack* stack) {
    FileHandleTable* table = file_handle_table_of(runtime_handle(stack));
    if (!table) throw RuntimeError(error_feature_not_available, String("file handles"));
    return table;
}

Charset const* default_charset(VmStack* stack) {
    Charset const* cs = stack->services->default_charset;
    return cs ? cs : Charset::utf8;
}

// The reader registered under a number, its own lock held for the caller;
// null (and the stack's error set to 6) when the number is not registered.
class LockedHandle {
public:
    LockedHandle(VmStack* stack, int64_t number) : table_(table_of(stack)) {
        std::shared_lock map_lock(table_->handles_lock);
        auto at = table_->handles.find(number);
        if (at != table_->handles.end()) {
            handle_ = at->second;
            handle_->lock.lock();
        }
        map_lock.unlock();
        if (!handle_) set_last_file_error(table_, stack, FileBadHandle);
    }
    ~LockedHandle() {
        if (handle_) handle_->lock.unlock();
    }
    LockedHandle(LockedHandle const&) = delete;
    LockedHandle& operator=(LockedHandle const&) = delete;

    FileHandle* operator->() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    FileHandleTable* table() const { return table_; }

private:
    FileHandleTable* table_;
    FileHandle* handle_ = nullptr;
};

int64_t handle_argument(VmStack* stack) { return VarGetInt64(Param(stack, 1)); }

void set_empty_text(VmStack* stack, Variant* result) {
    VarSetString(result, String::fromBytes("", 0, default_charset(stack)));
}

// Opens a reader for the name; the FERROR() code when there is none. A
// file that exists but cannot be read, a directory among them, is 5.
int open_reader(String const& name, Screen* screen, int mode, Charset const* charset,
                FileHandle** out) {
    std::string utf8 = name.u8str();
    if (utf8.rfind("tarvo://", 0) == 0) return __fopen(name, screen, mode, charset, out);
    std::string path;
    if (!file_system_name(name, &path) || path.empty()) return FileNotFound;
    std::error_code error;
    std::filesystem::path canonical = canonical_path_ci(path, error);
    if (error)
        return error.value() == EACCES || error.value() == EPERM ? FileAccessDenied
                                                                   : FileNotFound;
    struct stat st;
    if (::stat(canonical.c_str(), &st) != 0) return FileNotFound;
    if (S_ISDIR(st.st_mode)) return FileAccessDenied;
    *out = nullptr;
    int code = __fopen(string_from_path(canonical), screen, mode, charset, out);
    if (code == 0 && !*out) return FileAccessDenied;
    return code;
}

}  // namespace

// FOPEN(name [, mode [, charset]]): the new handle's number, or -1.
void _fopen(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    FileHandleTable* table = table_of(stack);
    int mode = 0;
    if (argc >= 2) {
        int64_t m = VarGetInt64(Param(stack, 2));
        if (m < INT32_MIN || m > INT32_MAX) throw RuntimeError(error_numeric_overflow);
        mode = static_cast<int>(m);
    }
    Charset const* charset = default_charset(stack);
    if (argc >= 3) {
        String name = VarGetString(Param(stack, 3));
        name.convert(Charset::utf8);
        charset = get_charset_by_name(name);
        if (!charset) throw RuntimeError(error_charset_not_supported, name);
    }
    FileHandle* handle = nullptr;
    int code = open_reader(VarGetString(Param(stack, 1)), stack->screen(), mode, charset, &handle);
    if (!handle) {
        set_last_file_error(table, stack, code ? code : FileAccessDenied);
        result->set_integer(int64_t{-1});
        return;
    }
    int64_t number;
    {
        std::unique_lock lock(table->handles_lock);
        number = table->next_handle++;
        try {
            table->handles.emplace(number, handle);
        } catch (...) {
            __fclose(handle);
            throw;
        }
    }
    set_last_file_error(table, stack, FileOk);
    result->set_integer(number);
}

// FCLOSE(handle): always .F.; the reader is closed once no operation on it
// is running.
void _fclose(VmStack* stack, uint64_t, Variant*) {
    TARVOKIT_TRACE();
    FileHandleTable* table = table_of(stack);
    FileHandle* handle = nullptr;
    {
        std::unique_lock lock(table->handles_lock);
        auto at = table->handles.find(handle_argument(stack));
        if (at != table->handles.end()) {
            handle = at->second;
            table->handles.erase(at);
        }
    }
    if (!handle) {
        set_last_file_error(table, stack, FileBadHandle);
        return;
    }
    { std::unique_lock wait(handle->lock); }
    __fclose(handle);
}

// FREAD(handle, n): up to n characters, read a chunk at a time. Each chunk
// is a value of its own, so memory the system refuses raises error 43 as
// for any value, and so does a read past the value limit (FREAD(h, 2^40)
// of /dev/zero); the chunks are joined once at the end.
void _fread(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    LockedHandle handle(stack, handle_argument(stack));
    int64_t wanted = VarGetInt64(Param(stack, 2));
    if (!handle || wanted <= 0) return set_empty_text(stack, result);

    constexpr size_t chunk_chars = 4096;
    Charset const* cs = nullptr;
    std::vector<String> chunks;
    size_t total = 0;
    size_t remaining = static_cast<size_t>(wanted);
    while (remaining > 0) {
        size_t count = std::min(remaining, chunk_chars);
        Charset const* width_of = cs ? cs : (handle->charset ? handle->charset : Charset::utf8);
        size_t room = count * std::max<uint64_t>(width_of->get_row().max_bytes, 1);
        String chunk(room, Charset::binary);
        size_t got = handle->read(chunk.write(), room, count, &cs);
        chunk.resize(got);
        total += got;
        refuse_past_value_limit(total);
        chunks.push_back(chunk);
        if (got == 0 || !cs) break;
        if (cs->count_chars(chunk.read(), chunk.end()) < count) break;
        remaining -= count;
    }
    String text(total, cs ? cs : default_charset(stack));
    char* out = total > 0 ? text.write() : nullptr;
    for (String const& chunk : chunks) {
        std::memcpy(out, chunk.read(), chunk.size());
        out += chunk.size();
    }
    VarSetString(result, text);
}

// FGETS(handle [, length]): one line without its end; the length changes
// nothing.
void _fgets(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    LockedHandle handle(stack, handle_argument(stack));
    if (!handle) return set_empty_text(stack, result);
    String line;
    handle->fgets(&line);
    set_last_file_error(handle.table(), stack, FileOk);
    VarSetString(result, line);
}

// FSEEK(handle, offset [, origin]): the new position, -1 when the reader
// failed. Origin 0 is the start, 1 the current position, 2 the end.
void _fseek(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    LockedHandle handle(stack, handle_argument(stack));
    if (!handle) return result->set_integer(int64_t{-1});
    int64_t origin = argc >= 3 ? VarGetInt64(Param(stack, 3)) : 0;
    if (origin < 0 || origin > 2) throw RuntimeError(error_invalid_argument);
    handle->seek(VarGetInt64(Param(stack, 2)), static_cast<int>(origin));
    result->set_integer(handle->failed() ? int64_t{-1} : handle->tell());
}

// FTELL(handle): the position, -1 when the reader failed.
void _ftell(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    LockedHandle handle(stack, handle_argument(stack));
    if (!handle) return result->set_integer(int64_t{-1});
    result->set_integer(handle->failed() ? int64_t{-1} : handle->tell());
}

// FEOF(handle): .T. at the end, and for a number that is not registered.
void _feof(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    LockedHandle handle(stack, handle_argument(stack));
    VarSetBool(result, !handle || handle->eof());
}

// FERROR(): this stack's last code; each thread has its own.
void _ferror(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    result->set_integer(static_cast<int64_t>(last_file_error(table_of(stack), stack)));
}

}  // namespace tarvokit
