// tarvocgi: runs the program file a web server names and sends its output
// behind an HTTP header block (CGI/1.1).
//
// The program is the file the server names, exactly as named (no search
// path, no other letter case: the server's access rules hold for that file
// alone), and only a program file (".prg" in any case). A refused, missing
// (or not named at all) or failing page is answered with 403, 404 or 500
// and a short plain-text body while no output has been sent; the full
// report goes to standard error, which servers write to their error log.
//
// Exit status 1 when the program did not run or ended with an error, else 0.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <string>
#include <strings.h>

#include "cgi_screen.h"
#include "tarvokit/tarvokit.h"

namespace {

using tarvokit::String;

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
    // A write past the file-size limit fails with EFBIG, which the table
    // reports as an error, instead of ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
}

// CONTENT_LENGTH as a byte count: no more of standard input is the request
// body. Without it the input is read to its end; a value that is not a
// plain decimal number allows no body at all.
uint64_t body_limit() {
    char const* text = std::getenv("CONTENT_LENGTH");
    if (text == nullptr)
        return tarvokit::CgiScreen::unlimited_body;
    uint64_t n = 0;
    for (char const* p = text; *p; ++p) {
        if (*p < '0' || *p > '9' || n > (UINT64_MAX - 9) / 10)
            return 0;
        n = n * 10 + static_cast<uint64_t>(*p - '0');
    }
    return *text ? n : 0;
}

bool is_program_name(std::string const& path) {
    static char const extension[] = ".prg";
    size_t n = sizeof extension - 1;
    size_t slash = path.rfind('/');
    size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    return path.size() - name_start > n && strcasecmp(path.c_str() + path.size() - n, extension) == 0;
}

// The program file the request names. A server that runs the host for the
// program extension (lighttpd's cgi.assign by suffix) names the program in
// SCRIPT_FILENAME, and PATH_TRANSLATED is then only the URL's extra path
// mapped onto the document root, a file the server never checked. A server
// that runs the host itself as the CGI program names the host in
// SCRIPT_FILENAME and the program in PATH_TRANSLATED.
bool requested_program(tarvokit::Runtime* runtime, String* path) {
    String script;
    if (runtime->getenv(String("SCRIPT_FILENAME"), &script) && is_program_name(script.u8str())) {
        *path = script;
        return true;
    }
    return runtime->getenv(String("PATH_TRANSLATED"), path);
}

// 0 when the file may run, else the status that refuses it: 403 for a file
// that is not a program file (or no plain file), 404 for a missing one.
int refusal_of(std::string const& path) {
    if (!is_program_name(path))
        return 403;
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? 404 : 403;
    return S_ISREG(info.st_mode) ? 0 : 403;
}

void report_refusal(tarvokit::Screen* screen, String const& path, int status) {
    std::string reason(status == 404 ? "Program not found: " : "Not a program file, refused: ");
    screen->errendl(String((reason + path.u8str()).c_str()));
}

}  // namespace

int main(int argc, char** argv, char** envp) {
    using namespace tarvokit;
    install_crash_handlers();
    int result = -1;
    {
        CgiScreen screen(STDOUT_FILENO, stderr, 0, body_limit());
        write_out_on_crash(screen.response());
        Runtime* runtime = CreateRuntime(&screen);
        runtime->set_module_file_name(host_path().c_str());
        runtime->pass_environment(envp);
        runtime->pass_arguments(argc, argv);
        String path;
        if (!requested_program(runtime, &path)) {
            // A request that names no program ran nothing: not found.
            screen.errendl(String("No program named: neither SCRIPT_FILENAME nor PATH_TRANSLATED"));
            screen.fail(404);
            result = 1;
        } else if (int status = refusal_of(path.u8str())) {
            report_refusal(&screen, path, status);
            screen.fail(status);
            result = 1;
        } else {
            result = RunProgramFile(runtime, path);
            if (result > 0)
                screen.fail(500);
        }
        ReleaseRuntime(runtime);
        write_out_on_crash(nullptr);
    }
    return result > 0 ? 1 : 0;
}
