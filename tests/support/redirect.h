// Puts another file or pipe behind a standard descriptor for a scope, and
// helpers to feed standard input and collect standard output and error.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace tarvokit::test {

// dup2(replacement, fd) for the life of the object; the old one comes back.
class Redirect {
public:
    Redirect(int fd, int replacement) : fd_(fd), saved_(dup(fd)) {
        fflush(nullptr);
        dup2(replacement, fd);
    }
    ~Redirect() {
        fflush(nullptr);
        dup2(saved_, fd_);
        close(saved_);
    }
    Redirect(Redirect const&) = delete;
    Redirect& operator=(Redirect const&) = delete;

private:
    int fd_;
    int saved_;
};

// An unnamed temporary file that collects what is written to `fd`.
class Capture {
public:
    explicit Capture(int fd) : file_(tmpfile()), redirect_(fd, fileno(file_)) {}
    ~Capture() { fclose(file_); }
    std::string text() const {
        std::string all;
        char buffer[4096];
        ssize_t n;
        off_t at = 0;
        while ((n = pread(fileno(file_), buffer, sizeof buffer, at)) > 0) {
            all.append(buffer, static_cast<size_t>(n));
            at += n;
        }
        return all;
    }

private:
    FILE* file_;
    Redirect redirect_;
};

// Standard input from an unnamed temporary file holding `bytes`.
class Feed {
public:
    explicit Feed(std::string const& bytes) : file_(make(bytes)), redirect_(0, fileno(file_)) {}
    ~Feed() { fclose(file_); }

private:
    static FILE* make(std::string const& bytes) {
        FILE* f = tmpfile();
        if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
        fflush(f);
        rewind(f);
        return f;
    }
    FILE* file_;
    Redirect redirect_;
};

// Standard input from a pipe that already holds `bytes` (at most a pipe's
// buffer) and whose writing end is closed.
class PipeFeed {
public:
    explicit PipeFeed(std::string const& bytes) : read_end_(make(bytes)), redirect_(0, read_end_) {}
    ~PipeFeed() { close(read_end_); }

private:
    static int make(std::string const& bytes) {
        int fds[2];
        if (pipe(fds) != 0) return -1;
        if (!bytes.empty()) (void)!write(fds[1], bytes.data(), bytes.size());
        close(fds[1]);
        return fds[0];
    }
    int read_end_;
    Redirect redirect_;
};

}  // namespace tarvokit::test
