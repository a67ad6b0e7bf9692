// RuntimeData: the private state a Runtime owns.
#pragma once

#include "runtime/date_formats.h"

namespace tarvokit {

struct RuntimeData {
    DateFormatCache date_formats;          // Runtime::dateFormat
    DateTimeFormatCache datetime_formats;  // Runtime::dateTimeFormat
};

}  // namespace tarvokit
