// The home directory of the user the process runs as.
#pragma once

#include <string>

namespace tarvokit {

// The password database's home directory of the real user id; false when
// there is none (or it is empty).
bool user_home_directory(std::string* out);

// Creates the directory with mode 0700 unless it exists; true when it is
// there afterwards.
bool ensure_private_directory(std::string const& path);

}  // namespace tarvokit
