// MemoryFile: a File held in 4096-byte pages.
//
// Only pages that were written exist; gaps read as zeros, so a sparse file
// costs memory in proportion to what it holds. There is no registry: the
// file lives and dies with its object, whose address makes its name unique.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>

#include "services/file.h"
#include "tarvokit/charset.h"
#include "tarvokit/trace.h"

namespace tarvokit {

MemoryFile::MemoryFile(int flags) : File(String(), flags | FileRead | FileWrite) {}

MemoryFile::~MemoryFile() = default;

File* MemoryFile::create(String name, int flags) {
    auto* file = new MemoryFile(flags);
    try {
        file->name = make_name(std::move(name), file);
    } catch (...) {
        delete file;
        throw;
    }
    return file;
}

String MemoryFile::make_name(String name, MemoryFile const* file) {
    std::string text = name.u8str();
    size_t base = text.find_last_of("/\\");
    base = base == std::string::npos ? 0 : base + 1;
    // The file name, up to a ':' in it.
    std::string leaf = text.substr(base);
    leaf = leaf.substr(0, leaf.find(':'));
    std::string extension;
    if (leaf != "." && leaf != "..") {
        size_t dot = leaf.rfind('.');
        if (dot != std::string::npos) extension = leaf.substr(dot);
    }
    char address[24];
    std::snprintf(address, sizeof address, "%llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(file)));
    std::string made = text.substr(0, base) + address + extension;
    return String::fromBytes(made.data(), made.size(), Charset::utf8);
}

int64_t MemoryFile::seek(int64_t offset) { return seek(offset, 0); }

// Sums wrap instead of overflowing; a position that ends up negative makes
// the next transfer fail.
int64_t MemoryFile::seek(int64_t offset, int origin) {
    auto wrapped = [](int64_t a, int64_t b) {
        return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
    };
    switch (origin) {
    case 0: position = offset; break;
    case 1: position = wrapped(position, offset); break;
    case 2: position = wrapped(file_size, offset); break;
    default: throw assert_failed_exception();
    }
    return tell();
}

void MemoryFile::write(void const* data, size_t size) {
    writeex(position, data, size);
    position += static_cast<int64_t>(size);
}

void MemoryFile::writeex(int64_t at, void const* data, size_t size) {
    if (at < 0 || size > static_cast<uint64_t>(std::numeric_limits<int64_t>::max() - at))
        throw file_write_failed();
    auto const* from = static_cast<unsigned char const*>(data);
    uint64_t pos = static_cast<uint64_t>(at);
    while (size > 0) {
        uint64_t number = pos / page_size, offset = pos % page_size;
        auto& page = pages[number];
        if (!page) page.reset(new unsigned char[page_size]());
        size_t chunk = std::min<uint64_t>(page_size - offset, size);
        std::memcpy(page.get() + offset, from, chunk);
        pos += chunk;
        from += chunk;
        size -= chunk;
        if (static_cast<int64_t>(pos) > file_size) file_size = static_cast<int64_t>(pos);
    }
}

size_t MemoryFile::read(void* buffer, size_t size) {
    size_t n = readex(position, buffer, size);
    position += static_cast<int64_t>(n);
    return n;
}

size_t MemoryFile::readex(int64_t at, void* buffer, size_t size) {
    if (at < 0) throw file_read_failed();
    auto* to = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (at < file_size && done < size) {
        uint64_t pos = static_cast<uint64_t>(at);
        uint64_t number = pos / page_size, offset = pos % page_size;
        size_t chunk = std::min<uint64_t>(
            {static_cast<uint64_t>(file_size - at), page_size - offset, size - done});
        auto found = pages.find(number);
        if (found != pages.end())
            std::memcpy(to + done, found->second.get() + offset, chunk);
        else
            std::memset(to + done, 0, chunk);
        at += static_cast<int64_t>(chunk);
        done += chunk;
    }
    return done;
}

int64_t MemoryFile::tell() { return position; }
void MemoryFile::close() {}
void MemoryFile::remove() {}

// Pages past the new end go; the cut page's tail is zeroed, so that a
// later extension reads zeros there as it would on disk.
void MemoryFile::truncate(int64_t size) {
    if (size < 0) throw file_write_failed();
    uint64_t end = static_cast<uint64_t>(size);
    uint64_t first_gone = (end + page_size - 1) / page_size;
    pages.erase(pages.lower_bound(first_gone), pages.end());
    if (end % page_size != 0) {
        auto cut = pages.find(end / page_size);
        if (cut != pages.end())
            std::memset(cut->second.get() + end % page_size, 0, page_size - end % page_size);
    }
    file_size = size;
}
bool MemoryFile::lock(int64_t, int64_t) { return true; }
bool MemoryFile::unlock(int64_t, int64_t) { return true; }
int64_t MemoryFile::size() { return file_size; }
int64_t MemoryFile::last_write_time() { return 0; }
int64_t MemoryFile::creation_time() { return 0; }

}  // namespace tarvokit
