// Where the test programs find files outside the build tree: the checkout,
// the tables other programs wrote, and the SQLite ODBC driver.
//
// The paths are compiled into one small library (source_paths.cpp) and not
// into every test source, so that the compiler cache keys the test sources
// on their text alone and a clone in another folder reuses them.
#pragma once

#include <string>

namespace tarvokit::test {

// The checkout's root folder.
char const* source_dir();
// ../shared/fixtures/tables beside the checkout (it may be absent).
char const* fixtures_dir();
// The driver's shared library, or "" where the package is not installed.
char const* sqlite_odbc_driver();

// A path under the checkout's root, e.g. in_source("tests/builtins/data").
inline std::string in_source(char const* relative) {
    return std::string(source_dir()) + "/" + relative;
}

}  // namespace tarvokit::test
