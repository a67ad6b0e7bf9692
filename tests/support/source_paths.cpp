// The folders and files named by the build's configuration (see
// source_paths.h for why they live in this one file).
#include "support/source_paths.h"

namespace tarvokit::test {

char const* source_dir() { return TARVOKIT_SOURCE_DIR; }
char const* fixtures_dir() { return TARVOKIT_FIXTURES_DIR; }
char const* sqlite_odbc_driver() { return TARVOKIT_SQLITE_ODBC_DRIVER; }

}  // namespace tarvokit::test
