// RuntimeData: the private state a Runtime owns.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "objects/class_registry.h"
#include "runtime/date_formats.h"
#include "text/symtable.h"

namespace tarvokit {

struct RuntimeData {
    DateFormatCache date_formats;          // Runtime::dateFormat
    DateTimeFormatCache datetime_formats;  // Runtime::dateTimeFormat
    Symtable symbols;                      // names of the programs run here
    std::atomic<uint64_t> next_stack_id{1};
    ClassRegistry classes;                 // classes by the symbol of their name
    // SET PATH: the entries as the user wrote them, in order; searched by
    // Runtime::find_file after the current directory.
    std::vector<std::filesystem::path> search_path;
};

}  // namespace tarvokit
