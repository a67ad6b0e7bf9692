// RuntimeData: the private state a Runtime owns.
#pragma once

#include <atomic>
#include <cstdint>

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
};

}  // namespace tarvokit
