// tarsh: the console shell. Sets up the console screen and the runtime with
// this program's path, environment and command line, and lets RunTarsh run a
// script or read commands. Exit status 1 when the shell's result is
// positive (an error ended the script, an unsupported --codepage), else 0.
#include <unistd.h>

#include <csignal>

#include <string>

#include "tarvokit/tarvokit.h"

namespace {

std::string host_path() {
    char buffer[4096];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

}  // namespace

int main(int argc, char** argv, char** envp) {
    using namespace tarvokit;
    // A write past the file-size limit fails with EFBIG, which the table
    // reports as an error (1105), instead of ending the shell.
    std::signal(SIGXFSZ, SIG_IGN);
    Screen* screen = CreateScreen(1);
    Runtime* runtime = CreateRuntime(screen);
    runtime->set_module_file_name(host_path().c_str());
    runtime->pass_environment(envp);
    runtime->pass_arguments(argc, argv);
    int result = RunTarsh(runtime);
    ReleaseRuntime(runtime);
    ReleaseScreen(screen);
    return result > 0 ? 1 : 0;
}
