// String construction, sharing, copy on write and resizing.
//
// A buffer's record and bytes are one allocation (or none: each thread
// keeps one freed buffer of a short text for the next text of its
// capacity, see below). Buffers are counted
// atomically so that strings sharing one buffer may live
// on different threads. The shared empty buffer is constant-initialised,
// never counted and never freed: every empty String made by the default or
// sized constructor points at it, and its constant count above 1 makes any
// write copy it first.
#include "tarvokit/string.h"

#include <climits>
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/allocator.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "text/value_size.h"
#include "text/required_pointer.h"

namespace tarvokit {
namespace {
char empty_block[1];
}  // namespace

constinit StringBuffer string_empty_buffer{empty_block, 0, INT64_MAX / 2};

namespace {

// ---- the spare buffer of each thread ----
//
// A loop that reads a text and drops it (a field read on every record, its
// UPPER() compared and dropped) frees a buffer and makes one of the same
// size again at every turn. Each thread keeps the last buffer of a short
// text it freed (the one kept before goes back to the allocator), and a
// new text of exactly that capacity takes it with no call to the
// allocator. The thread's exit gives the spare back and closes the slot
// (`closed`, whose capacity no text has), so a text freed after that goes
// straight to the allocator.
constexpr size_t spare_capacity_max = 256;  // every character field fits

constinit StringBuffer closed{empty_block, ~uint64_t{0}, 0};

constinit thread_local StringBuffer* spare __attribute__((tls_model("initial-exec"))) = nullptr;

// The thread's exit step: its first use on a thread registers it, once
// (`spare_closer_armed`: the closer itself is reached through a slower
// kind of thread-local access).
struct SpareCloser {
    bool armed = false;
    ~SpareCloser() {
        if (spare != &closed && spare != nullptr) mem_free(spare);
        spare = &closed;
    }
};
thread_local SpareCloser spare_closer;
constinit thread_local bool spare_closer_armed __attribute__((tls_model("initial-exec"))) = false;

// Whether b may become the spare once the thread's closer is armed.
bool may_keep(StringBuffer const* b) noexcept {
    return allocator_blocks_may_be_kept && b->capacity <= spare_capacity_max && spare != &closed;
}

// The first buffer a thread may keep arms its closer; any other buffer
// goes back to the allocator.
[[gnu::noinline]] void keep_first_or_free(StringBuffer* b) noexcept {
    if (!may_keep(b)) return mem_free(b);
    spare_closer.armed = true;
    spare_closer_armed = true;
    if (spare != nullptr) mem_free(spare);
    spare = b;
}

// A buffer made by the allocator, `capacity` bytes after its record.
[[gnu::noinline]] StringBuffer* allocate_buffer(size_t capacity) {
    refuse_past_value_limit(capacity);
    return static_cast<StringBuffer*>(mem_alloc(sizeof(StringBuffer) + capacity));
}

// The record and its bytes in one block: one allocation per new text, none
// when the thread's spare has the capacity.
inline StringBuffer* new_buffer(size_t capacity) {
    StringBuffer* record = spare;
    if (record != nullptr && record->capacity == capacity)
        spare = nullptr;
    else
        record = allocate_buffer(capacity);
    return new (record) StringBuffer{reinterpret_cast<char*>(record + 1), capacity, 1};
}

template <typename Unit>
size_t units_until_zero(Unit const* text) {
    size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

}  // namespace

void copy_bytes_checked(void* dst, size_t dst_size, void const* src, size_t n) {
    required_run(dst, n);
    required_run(src, n);
    if (n > dst_size) throw copy_buffer_too_small();
    if (n > 0) std::memcpy(dst, src, n);
}

void copy_cstring_checked(char* dst, size_t dst_size, char const* src) {
    size_t need = std::strlen(required(src)) + 1;
    required_run(dst, dst_size);
    if (need > dst_size) {
        if (dst_size > 0) std::memcpy(dst, src, dst_size);
        throw copy_buffer_too_small();
    }
    std::memcpy(dst, src, need);
}

// A short buffer becomes the thread's spare, the one kept before going
// back to the allocator.
void String::free_buffer(StringBuffer* b) noexcept {
    b->~StringBuffer();
    if (!spare_closer_armed || !may_keep(b)) return keep_first_or_free(b);
    StringBuffer* before = spare;
    spare = b;
    if (before != nullptr) mem_free(before);
}

String::String() noexcept
    : data_(string_empty_buffer.bytes),
      charset_(Charset::binary),
      buffer_(&string_empty_buffer),
      size_(0) {}

String::String(size_t n, Charset const* cs) : charset_(cs), size_(n) {
    if (n == 0) {
        buffer_ = &string_empty_buffer;
    } else {
        buffer_ = new_buffer(n);
    }
    data_ = buffer_->bytes;
}

String::String(char const* bytes, size_t n, Charset const* cs)
    : charset_(cs), buffer_(new_buffer(n)), size_(n) {
    if (n > 0) std::memcpy(buffer_->bytes, bytes, n);
    data_ = buffer_->bytes;
}

String::String(char const* text) : String(text, std::strlen(text), Charset::utf8) {}

String::String(char32_t const* text)
    : String(reinterpret_cast<char const*>(text), units_until_zero(text) * 4, Charset::utf32le) {}

String::String(char16_t const* text)
    : String(reinterpret_cast<char const*>(text), units_until_zero(text) * 2, Charset::utf16le) {}

String::String(wchar_t const* text)
    : String(reinterpret_cast<char const*>(text), units_until_zero(text) * sizeof(wchar_t),
             Charset::utf32le) {
    static_assert(sizeof(wchar_t) == 4, "wchar_t text is read as UTF-32LE");
}

String::String(String const& s, char const* begin, char const* end) noexcept
    : data_(begin), charset_(s.charset_), buffer_(s.buffer_),
      size_(static_cast<uint64_t>(end - begin)) {
    acquire_buffer(buffer_);
}

String& String::operator=(String const& s) noexcept {
    acquire_buffer(s.buffer_);
    release();
    data_ = s.data_;
    charset_ = s.charset_;
    buffer_ = s.buffer_;
    size_ = s.size_;
    return *this;
}

String String::with_capacity(size_t capacity, Charset const* cs) {
    StringBuffer* fresh = new_buffer(capacity);
    String s;
    s.release();
    s.buffer_ = fresh;
    s.data_ = fresh->bytes;
    s.charset_ = cs;
    return s;
}

String String::fromBytes(char const* text, Charset const* cs) {
    return String(text, std::strlen(text), cs);
}

String String::fromBytes(char const* bytes, size_t n, Charset const* cs) {
    return String(bytes, n, cs);
}

void String::do_copy_on_write() {
    if (buffer_->refs.load() <= 1) return;
    StringBuffer* fresh = new_buffer(buffer_->capacity);
    if (buffer_->capacity > 0) std::memcpy(fresh->bytes, buffer_->bytes, buffer_->capacity);
    data_ = fresh->bytes + (data_ - buffer_->bytes);
    release();
    buffer_ = fresh;
}

void String::resize(size_t n) {
    size_t room = buffer_->capacity - static_cast<size_t>(data_ - buffer_->bytes);
    if (n > room)
        throw std::runtime_error("string resize heap overflow");
    size_ = n;
}

}  // namespace tarvokit
