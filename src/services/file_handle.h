// FileHandle: a source of characters in a stated charset, read line by line.
//
// FileBuffer reads a disk file, ScreenInputHandle the screen's input (the
// stream name "tarvo://stdin"), WinFileHandle a child's output pipe. The
// language's low-level file functions, the shell and the console message
// box read through them; __fopen and __fclose make and destroy them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <list>
#include <shared_mutex>
#include <system_error>

#include "tarvokit/string.h"

namespace tarvokit {

class Charset;
class Screen;

class FileHandle {
public:
    explicit FileHandle(Charset const* charset) : charset(charset) {}
    virtual ~FileHandle() = default;
    FileHandle(FileHandle const&) = delete;
    FileHandle& operator=(FileHandle const&) = delete;

    virtual int64_t tell() = 0;
    // Up to `count` characters into buffer (room for `size` bytes); a null
    // *charset is first replaced by the handle's; answers the bytes stored.
    virtual size_t read(char* buffer, size_t size, size_t count, Charset const** charset) = 0;
    // The next byte without taking it; -1 at the end.
    virtual int peek() = 0;
    virtual void seek(int64_t offset, int origin) = 0;
    virtual bool failed() = 0;
    virtual bool eof() = 0;

    // One line into *line (its end removed); answers the characters
    // consumed, the line end included.
    size_t fgets(String* line);

    std::shared_mutex lock;  // held exclusively by the file functions around each use
    Charset const* charset;  // of the text read; null leaves it to the source
};

// A disk file read in binary, other openers free to read and write it.
class FileBuffer final : public FileHandle {
public:
    FileBuffer(Charset const* charset, char const* path);
    bool is_open() const { return stream.is_open(); }

    int64_t tell() override;
    size_t read(char* buffer, size_t size, size_t count, Charset const** charset) override;
    int peek() override;
    void seek(int64_t offset, int origin) override;
    bool failed() override;
    bool eof() override;

private:
    std::ifstream stream;
};

// The screen's input; the screen must outlive the handle.
class ScreenInputHandle final : public FileHandle {
public:
    ScreenInputHandle(Charset const* charset, Screen* screen)
        : FileHandle(charset), screen(screen) {}

    int64_t tell() override;
    size_t read(char* buffer, size_t size, size_t count, Charset const** charset) override;
    int peek() override;
    void seek(int64_t offset, int origin) override;
    bool failed() override;
    bool eof() override;

private:
    Screen* screen;
    bool ended = false;  // set by the first read that yields nothing
};

// The read end of a child's output pipe; the descriptor is not owned.
class WinFileHandle final : public FileHandle {
public:
    WinFileHandle(Charset const* charset, int fd) : FileHandle(charset), fd(fd) {}

    int64_t tell() override;
    size_t read(char* buffer, size_t size, size_t count, Charset const** charset) override;
    int peek() override;
    void seek(int64_t offset, int origin) override;
    bool failed() override;
    bool eof() override;

private:
    static size_t buffered_source(void* self, char* dst, size_t n);

    int fd;
    bool ended = false;  // set by a read that yields fewer characters than asked
    size_t begin = 0, end = 0;  // the unread bytes of buffer
    char buffer[4096];
};

// Opens a handle for reading. "tarvo://stdin" (exact bytes) gives the
// screen's input; "tarvo://stdout" and "tarvo://stderr" answer 2, as does a
// name that cannot be made canonical, with *out untouched. A file that
// exists but cannot be opened answers 0 with a null *out. `mode` changes
// nothing: every handle reads, none writes.
int __fopen(String name, Screen* screen, int mode, Charset const* charset, FileHandle** out);
void __fclose(FileHandle* handle);

// Bits of read_from_handle_line_by_line.
enum LineByLineFlags : int {
    LinesSkipEmpty = 1,  // keep no empty line
    LinesKeepLast = 2,   // keep only the last line
    LinesNoEcho = 4,     // do not write the lines to the screen
};

// Reads lines until the handle fails; echoes each to the screen (one output
// lock per line) and keeps them in *lines as the flags say. The handle's own
// charset decides; `charset` changes nothing.
void read_from_handle_line_by_line(FileHandle* handle, Charset const* charset, int flags,
                                   std::list<String>* lines, Screen* screen);

// The canonical path of an existing file named by `text` (components
// matched without regard to case when missing as written). Empty text: an
// empty path, no error. Otherwise failure: an empty path and the error.
std::filesystem::path sanitize_path(String text, std::error_code& error);

}  // namespace tarvokit
