// JSON benchmark: json_decode and json_encode on a runtime's stack against
// python3's json.loads and json.dumps(..., ensure_ascii=False,
// separators=(",", ":")) on the same four documents in the same run.
//
//   records   objects of 12 members of every kind
//   numbers   integers and decimals
//   strings   long strings with escapes, non-ASCII text and characters
//             beyond the BMP
//   nested    trees 20 deep
//
// gen_documents.py writes the documents (fixed seed, 2-4 MB each) beside
// this program the first time. Each direction runs warm, best of N (5);
// the table gives MB/s of the document's size and python's time divided by
// ours (above 1: faster than python3).
//
//   bench_json [--runs N] [--only records|numbers|strings|nested]
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "builtins/json.h"
#include "tarvokit/runtime.h"
#include "tarvokit/charset.h"
#include "tarvokit/screen.h"

using namespace tarvokit;
namespace fs = std::filesystem;

namespace {

class QuietScreen : public Screen {
public:
    void internal_out(String const&) override {}
    void internal_err(String const&) override {}
};

char const* const documents[] = {"records.json", "numbers.json", "strings.json", "nested.json"};

double cpu_seconds() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The best wall time and the best processor time of the runs.
struct Best {
    double wall = 1e30;
    double cpu = 1e30;
};

template <typename F>
Best best_of(int runs, F&& f) {
    Best best;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        double start_cpu = cpu_seconds();
        f();
        std::chrono::duration<double> d = std::chrono::steady_clock::now() - start;
        best.wall = std::min(best.wall, d.count());
        best.cpu = std::min(best.cpu, cpu_seconds() - start_cpu);
    }
    return best;
}

std::string read_file(fs::path const& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string run_command(std::string const& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    std::string only;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--only") == 0) only = std::string(argv[i + 1]) + ".json";
    }

    fs::path folder = fs::read_symlink("/proc/self/exe").parent_path() / "json";
    std::string bench_dir = TARVOKIT_BENCH_DIR;
    if (!fs::exists(folder / "nested.json")) {
        std::string gen = "python3 '" + bench_dir + "/gen_documents.py' '" + folder.string() + "'";
        if (std::system(gen.c_str()) != 0) {
            std::fprintf(stderr, "cannot write the documents\n");
            return 1;
        }
    }

    // python3 first, on an otherwise idle process.
    std::string command = "python3 '" + bench_dir + "/python_json.py' " + std::to_string(runs);
    for (char const* d : documents)
        if (only.empty() || only == d) command += " '" + (folder / d).string() + "'";
    std::string python_out = run_command(command);
    std::map<std::string, std::vector<double>> python;  // loads, dumps, their processor times
    std::string python_version = "?";
    {
        char name[128];
        double loads, dumps, loads_cpu, dumps_cpu;
        char const* p = python_out.c_str();
        char version[64];
        if (std::sscanf(p, "python %63s", version) == 1) python_version = version;
        for (char const* line = std::strchr(p, '\n'); line && line[1]; line = std::strchr(line + 1, '\n'))
            if (std::sscanf(line + 1, "%127s %lf %lf %lf %lf", name, &loads, &dumps, &loads_cpu,
                            &dumps_cpu) == 5)
                python[name] = {loads, dumps, loads_cpu, dumps_cpu};
    }

    QuietScreen screen;
    Runtime* rt = Runtime::create_instance(&screen);
    VmStack* stack = rt->get_main_stack();

    std::printf("JSON benchmark: best of %d, %u cores, python3 %s\n", runs,
                std::thread::hardware_concurrency(), python_version.c_str());
    std::printf("%-10s %6s | %9s %9s %6s %6s | %9s %9s %6s %6s\n", "document", "MB", "decode", "loads",
                "ratio", "cpu", "encode", "dumps", "ratio", "cpu");
    int status = 0;
    for (char const* d : documents) {
        if (!only.empty() && only != d) continue;
        std::string bytes = read_file(folder / d);
        String text = String::fromBytes(bytes.data(), bytes.size(), Charset::utf8);
        double mb = static_cast<double>(bytes.size()) / 1e6;
        Variant value;
        if (!json_decode(stack, text, &value)) {
            std::fprintf(stderr, "%s does not decode\n", d);
            status = 1;
            continue;
        }
        Best decode = best_of(runs, [&] {
            Variant v;
            json_decode(stack, text, &v);
            v.release(stack);
        });
        size_t encoded_size = 0;
        Best encode = best_of(runs, [&] { encoded_size = json_encode(stack, &value).size(); });
        value.release(stack);
        auto found = python.find(d);
        std::vector<double> peer = found != python.end() ? found->second : std::vector<double>(4, 0.0);
        std::printf("%-10.*s %6.2f | %7.1f/s %7.1f/s %6.2f %6.2f | %7.1f/s %7.1f/s %6.2f %6.2f   (encoded %zu bytes)\n",
                    static_cast<int>(std::strlen(d) - 5), d, mb, mb / decode.wall,
                    peer[0] > 0 ? mb / peer[0] : 0, peer[0] / decode.wall, peer[2] / decode.cpu,
                    mb / encode.wall, peer[1] > 0 ? mb / peer[1] : 0, peer[1] / encode.wall,
                    peer[3] / encode.cpu, encoded_size);
    }
    std::printf("MB/s of the document's size (wall time); ratio = python3's time / ours (above 1:\n"
                "faster), cpu = the same ratio of processor times, which a busy machine disturbs less\n");
    rt->shutdown();
    delete rt;
    return status;
}
