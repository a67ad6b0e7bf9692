// ResponseWriter: the CGI answer's output block and its writes.
#include "response_writer.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>

#include "tarvokit/trace.h"

namespace tarvokit {
namespace {

// The coarse clock: read without a system call, and a hold limit of a
// second needs no finer one.
int64_t now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// All of `size` bytes; a failing write (the server has gone, the client
// left) drops the rest, as the answer can no longer arrive.
void write_all(int fd, char const* data, size_t size) noexcept {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace

ResponseWriter::ResponseWriter(int fd) : fd(fd), block(new char[first_capacity]) {}

void ResponseWriter::grow() {
    char* larger = new char[capacity];
    std::memcpy(larger, block.get(), used);
    // The crash handlers write from whichever block they see: both hold
    // the same bytes until the old one is freed.
    std::atomic_signal_fence(std::memory_order_release);
    block.reset(larger);
    block_size = capacity;
}

void ResponseWriter::append(char const* data, size_t size) {
    if (size == 0) return;
    if (used + size > block_size && used + size <= capacity && block_size < capacity) grow();
    if (used + size > block_size) {
        flush();
        // Text larger than a block goes out as it is: copying it would
        // cost more than the write it saves.
        if (size >= capacity) {
            write_all(fd, data, size);
            return;
        }
    }
    if (used == 0) held_since_ms = now_ms();
    std::memcpy(block.get() + used, data, size);
    // Written after the bytes, so a crash handler never sends bytes that
    // were not copied yet.
    std::atomic_signal_fence(std::memory_order_release);
    used += size;
}

void ResponseWriter::flush() {
    write_held();
}

void ResponseWriter::flush_if_held_long() {
    if (used != 0 && now_ms() - held_since_ms >= hold_limit_ms) flush();
}

void ResponseWriter::write_held() noexcept {
    size_t n = used;
    used = 0;
    write_all(fd, block.get(), n);
}

namespace {

ResponseWriter* crash_writer = nullptr;

void write_out_then(void (*report)(int), int signal) {
    if (crash_writer != nullptr) crash_writer->write_held();
    report(signal);
}

void on_segv(int signal) { write_out_then(sig_SEGV_handler, signal); }
void on_abrt(int signal) { write_out_then(sig_ABRT_handler, signal); }

void on_terminate() {
    if (crash_writer != nullptr) crash_writer->flush();
    terminate_handler();
}

}  // namespace

void write_out_on_crash(ResponseWriter* writer) {
    crash_writer = writer;
    if (writer == nullptr) return;
    std::signal(SIGSEGV, on_segv);
    std::signal(SIGABRT, on_abrt);
    std::set_terminate(on_terminate);
}

}  // namespace tarvokit
