// RuntimeData: the private state a Runtime owns.
#pragma once

#include <filesystem>
#include <vector>

#include "runtime/date_formats.h"

namespace tarvokit {

struct RuntimeData {
    DateFormatCache date_formats;          // Runtime::dateFormat
    DateTimeFormatCache datetime_formats;  // Runtime::dateTimeFormat
    // SET PATH: the entries as the user wrote them, in order; searched by
    // Runtime::find_file after the current directory.
    std::vector<std::filesystem::path> search_path;
};

}  // namespace tarvokit
