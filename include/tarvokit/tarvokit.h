// The exported interface of the tarvokit engine library.
#pragma once

#include "tarvokit/export.h"
#include "tarvokit/trace.h"
#include "tarvokit/error_table.h"
#include "tarvokit/string.h"
#include "tarvokit/charset.h"
#include "tarvokit/collation.h"
#include "tarvokit/concat.h"
#include "tarvokit/string_util.h"
#include "tarvokit/value_types.h"
#include "tarvokit/wide_integer.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/variant.h"
#include "tarvokit/error_record.h"
#include "tarvokit/array.h"
#include "tarvokit/value_interface.h"
#include "tarvokit/runtime.h"
