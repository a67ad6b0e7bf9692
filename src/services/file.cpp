// The File base and the two factories that choose disk or memory.
#include "services/file.h"

#include <cstring>

#include "platform/path_name.h"
#include "tarvokit/charset.h"
#include "tarvokit/collation.h"

namespace tarvokit {

namespace {

constexpr char memory_prefix[] = "memory:///";

bool is_memory_name(String const& name) {
    return Collation::unicode_machine_ci->compare_exact_off(
               name.read(), name.end(), name.get_charset(), memory_prefix,
               memory_prefix + sizeof memory_prefix - 1, Charset::utf8) == 0;
}

}  // namespace

File::File(String name, int flags) : name(std::move(name)), flags(flags) {}

File::~File() = default;

void File::truncate(int64_t) { throw file_write_failed(); }

File* create_file(String name, int flags) {
    if (is_memory_name(name)) return MemoryFile::create(std::move(name), flags);
    return DiskFile::create(std::move(name), flags);
}

File* open_file(String name, int flags) { return DiskFile::open(std::move(name), flags); }

// One call: a seek answers the position it reached.
int64_t file_seek_end(File* file) {
    int64_t end = file->seek(0, 2);
    return end < 0 ? 0 : end;
}

bool file_path_of(String const& name, std::string* path) {
    *path = name.u8str();
    os_path_name(path);
    return std::memchr(path->data(), 0, path->size()) == nullptr;
}

}  // namespace tarvokit
