// File lookup: names of programs, tables and other files relative to the
// current directory and the SET PATH list, in canonical form.
#pragma once

#include <filesystem>
#include <system_error>

#include "tarvokit/files.h"

namespace tarvokit {

// Whether `path` names an existing file or directory, its components
// matched without regard to case when they do not exist as written; `found`
// is the path that exists. A missing file clears `error`; other failures
// keep the system error. A path without a file name or a parent answers
// false with operation_not_supported. The flags change nothing.
bool exists_ci(std::filesystem::path const& path, bool flag1, bool flag2, std::error_code& error,
               std::filesystem::path& found);

}  // namespace tarvokit
