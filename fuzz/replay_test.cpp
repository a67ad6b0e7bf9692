// Every input kept under fuzz/regressions/<harness>/ goes through its
// harness's entry again: the reproducers of faults once found, so that none
// comes back. A harness's folder must exist and hold at least one input.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "entries/entries.h"
#include "support/source_paths.h"

namespace tarvokit::fuzz {
void PrintTo(Entry const& entry, std::ostream* os) { *os << entry.name; }
}  // namespace tarvokit::fuzz

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputs_of(char const* harness) {
    std::vector<fs::path> files;
    fs::path dir = fs::path(tarvokit::test::in_source("fuzz/regressions")) / harness;
    std::error_code ec;
    for (auto const& entry : fs::directory_iterator(dir, ec))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

class FuzzRegressions : public ::testing::TestWithParam<tarvokit::fuzz::Entry> {};

TEST_P(FuzzRegressions, ReplayCleanly) {
    auto const& entry = GetParam();
    std::vector<fs::path> files = inputs_of(entry.name);
    ASSERT_FALSE(files.empty()) << "no inputs in fuzz/regressions/" << entry.name;
    for (auto const& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::ifstream in(file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        entry.run(reinterpret_cast<uint8_t const*>(bytes.data()), bytes.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Harnesses, FuzzRegressions, ::testing::ValuesIn(tarvokit::fuzz::entries),
                         [](auto const& info) { return std::string(info.param.name); });

}  // namespace
