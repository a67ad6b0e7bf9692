// RuntimeData: the private state a Runtime owns.
#pragma once

#include "objects/class_registry.h"
#include "runtime/date_formats.h"
#include "text/symtable.h"

namespace tarvokit {

struct RuntimeData {
    Symtable symbols;                      // shared by every stack and thread
    DateFormatCache date_formats;          // Runtime::dateFormat
    DateTimeFormatCache datetime_formats;  // Runtime::dateTimeFormat
    ClassRegistry classes;                 // classes by name symbol
};

}  // namespace tarvokit
