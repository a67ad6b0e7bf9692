// Starting console programs: RUN shares the console, SYSTEM() and EXEC()
// read the child's output through a pipe.
//
// Each start has its own argument vector and environment block, freed when
// the call ends; every descriptor is closed and every child waited for on
// all paths, errors included.
#include "services/console_command.h"

#include <cstdlib>
#include <cstring>
#include <shared_mutex>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/process.h"
#include "services/file_handle.h"
#include "services/service_state.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/screen.h"

namespace tarvokit {

namespace {

// The arguments as UTF-8 texts and the null-terminated vector over them.
struct ArgumentVector {
    explicit ArgumentVector(String const& command) {
        std::list<String> args;
        argvify(command, &args, Charset::utf8);
        for (String const& a : args) texts.emplace_back(a.read(), a.size());
        for (std::string const& t : texts) pointers.push_back(t.c_str());
        pointers.push_back(nullptr);
    }
    std::vector<std::string> texts;
    std::vector<char const*> pointers;
};

// The runtime's environment as the block of create_envp in UTF-8 and the
// null-terminated pointers into it.
struct EnvironmentBlock {
    explicit EnvironmentBlock(ServiceState* services) {
        size_t size = create_envp(services, Charset::utf8, &block);
        for (size_t at = 0; at < size && block[at] != 0;) {
            pointers.push_back(block + at);
            at += std::strlen(block + at) + 1;
        }
        pointers.push_back(nullptr);
    }
    ~EnvironmentBlock() { std::free(block); }
    EnvironmentBlock(EnvironmentBlock const&) = delete;
    EnvironmentBlock& operator=(EnvironmentBlock const&) = delete;

    char* block = nullptr;
    std::vector<char const*> pointers;
};

// A text holding a NUL cannot reach the system unchanged.
void refuse_nul(String const& command) {
    String utf8 = command;
    utf8.convert(Charset::utf8);
    if (std::memchr(utf8.read(), 0, utf8.size())) throw RuntimeError(error_invalid_argument);
}

// One converted text of the environment, its bytes counted in `cs`.
String in_charset(String text, Charset const* cs) {
    text.convert(cs);
    return text;
}

// Closes a descriptor when the scope ends unless it was closed already.
struct Descriptor {
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() { close(); }
    void close() {
        if (fd >= 0) os_close(fd);
        fd = -1;
    }
    int fd;
};

}  // namespace

size_t create_envp(ServiceState* services, Charset const* charset, char** out) {
    size_t unit = charset->get_row().min_bytes ? charset->get_row().min_bytes : 1;
    String equals = in_charset(String("="), charset);
    std::vector<String> parts;
    size_t size = unit;
    {
        std::shared_lock lock(services->environment_lock);
        for (auto const& [name, value] : services->environment) {
            parts.push_back(in_charset(name, charset));
            parts.push_back(in_charset(value, charset));
            size += parts[parts.size() - 2].size() + equals.size() + parts.back().size() + unit;
        }
    }
    char* block = static_cast<char*>(std::calloc(size, 1));
    if (!block) throw std::bad_alloc();
    char* at = block;
    for (size_t i = 0; i < parts.size(); i += 2) {
        for (String const* part : {&parts[i], &equals, &parts[i + 1]}) {
            std::memcpy(at, part->read(), part->size());
            at += part->size();
        }
        at += unit;  // the terminator, zero from calloc
    }
    *out = block;
    return size;
}

int run_console_command(ServiceState* services, Screen* screen, String command) {
    return run_console_command_passthrough(services, screen, command);
}

int run_console_command_passthrough(ServiceState* services, Screen* screen, String command) {
    refuse_nul(command);
    ArgumentVector argv(command);
    // Output the engine still holds goes out before the child writes.
    if (screen) screen->flush();
    EnvironmentBlock env(services);
    pid_t pid = 0;
    int r = os_spawn(argv.pointers.data(), env.pointers.data(), os_spawn_io{}, &pid);
    if (r == ENOENT)
        throw RuntimeError(error_file_does_not_exist,
                           String::fromBytes(argv.texts[0].data(), argv.texts[0].size(), Charset::utf8));
    if (r != 0) {
        char text[256];
        os_error_text(r, text, sizeof text);
        throw RuntimeError(error_user_defined, String::fromBytes(text, Charset::utf8));
    }
    return os_wait_child(pid);
}

int run_capture_console_command(ServiceState* services, Screen* screen, String command,
                                std::list<String>& lines, int flags, Charset const* charset) {
    return run_console_command_sync_direct(services, screen, command, lines, flags, charset);
}

int run_console_command_sync_direct(ServiceState* services, Screen* screen, String command,
                                    std::list<String>& lines, int flags, Charset const* charset) {
    refuse_nul(command);
    ArgumentVector argv(command);
    int fds[2];
    if (os_pipe(fds) != 0) throw RuntimeError(error_user_defined, String("StdoutRd CreatePipe"));
    Descriptor read_end(fds[0]);
    Descriptor write_end(fds[1]);
    pid_t pid = 0;
    int r;
    {
        EnvironmentBlock env(services);
        os_spawn_io io;
        io.output_fd = write_end.fd;
        r = os_spawn(argv.pointers.data(), env.pointers.data(), io, &pid);
    }
    // The pipe ends when the child and whatever it started have closed it.
    write_end.close();
    if (r != 0) throw RuntimeError(error_file_does_not_exist, command);
    WinFileHandle handle(charset ? charset : Charset::utf8, read_end.fd);
    try {
        read_from_handle_line_by_line(&handle, charset, flags, &lines, screen);
    } catch (...) {
        read_end.close();  // a child still writing ends on the broken pipe
        os_wait_child(pid);
        throw;
    }
    read_end.close();
    return os_wait_child(pid);
}

}  // namespace tarvokit
