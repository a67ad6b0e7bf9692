// tarvocgi: runs the program a web server names in PATH_TRANSLATED and sends
// its output behind an HTTP header block (CGI/1.1).
//
// Exit status 1 when the program ended with an error, else 0; errors go to
// standard error, which servers write to their error log.
#include <unistd.h>

#include <csignal>
#include <exception>
#include <string>

#include "cgi_screen.h"
#include "tarvokit/tarvokit.h"

namespace {

std::string host_path() {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

void install_crash_handlers() {
    using namespace tarvokit;
    old_sig_ABRT_handler = std::signal(SIGABRT, sig_ABRT_handler);
    old_sig_SEGV_handler = std::signal(SIGSEGV, sig_SEGV_handler);
    old_terminate_handler = std::set_terminate(terminate_handler);
}

}  // namespace

int main(int argc, char** argv, char** envp) {
    using namespace tarvokit;
    install_crash_handlers();
    int result = -1;
    {
        CgiScreen screen;
        Runtime* runtime = CreateRuntime(&screen);
        runtime->set_module_file_name(host_path().c_str());
        runtime->pass_environment(envp);
        runtime->pass_arguments(argc, argv);
        String path;
        if (runtime->getenv(String("PATH_TRANSLATED"), &path))
            result = runtime->run_program(path, 0, nullptr);
        ReleaseRuntime(runtime);
    }
    return result > 0 ? 1 : 0;
}
