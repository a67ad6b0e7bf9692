// FileHandle: a source of characters in a stated charset, read line by line.
//
// FileBuffer reads a disk file, ScreenInputHandle the screen's input (the
// stream name "tarvo://stdin"); the processes layer adds a pipe handle. The
// language's low-level file functions, the shell and the console message
// box read through them; __fopen and __fclose make and destroy them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <list>
#include <shared_mutex>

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

}  // namespace tarvokit
