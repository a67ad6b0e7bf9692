// ResponseWriter: the bytes of a CGI answer on their way to the server.
//
// Output collects in one block of at most `capacity` bytes and goes out in
// a single write(2) when the block fills, when the host flushes (the end of the page,
// ob_end_flush(), before a child process that shares the output runs,
// before error output), and at the end of a print statement once the oldest
// byte held has waited `hold_limit_ms`: a page that prints a line now and
// then while it works still shows the server that it is alive. A page that
// streams a large answer never holds more than one block of it. The block
// starts at `first_capacity` bytes, which most pages never outgrow, and
// grows to `capacity` the first time it fills: a short request then never
// asks the allocator for a block of the larger sizes, each of which opens
// a region of fresh memory of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace tarvokit {

class ResponseWriter {
public:
    static constexpr size_t capacity = 64 * 1024;
    static constexpr size_t first_capacity = 16 * 1024;
    static constexpr int64_t hold_limit_ms = 1000;

    explicit ResponseWriter(int fd);
    ResponseWriter(ResponseWriter const&) = delete;
    ResponseWriter& operator=(ResponseWriter const&) = delete;

    void append(char const* data, size_t size);
    // Writes out every byte held.
    void flush();
    // flush() when the oldest byte held has waited `hold_limit_ms` or more.
    void flush_if_held_long();
    // flush() with write(2) alone: safe in a signal handler.
    void write_held() noexcept;

private:

    // Makes the block `capacity` bytes, keeping what it holds.
    void grow();

    int fd;
    std::unique_ptr<char[]> block;
    size_t block_size = first_capacity;
    size_t used = 0;
    int64_t held_since_ms = 0;  // when the first byte held arrived
};

// Makes the crash handlers (SIGSEGV, SIGABRT, std::terminate) write out what
// `writer` holds before they report, so that a page's output up to a crash
// reaches the server as it would have unbuffered, ahead of the report. Null
// turns it off again.
void write_out_on_crash(ResponseWriter* writer);

}  // namespace tarvokit
