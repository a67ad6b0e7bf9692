// Syntax classification for editors: the exported pair of functions that
// classify a text without running any of it and hand the result over as
// arrays of records (tarvokit/source_location.h).
//
// SyntaxClassifyString makes the result and reports the sizes of its three
// lists; the host sizes three arrays accordingly and passes them, with the
// handle, to SyntaxFetchClassifications, which fills them and frees the
// result. Each handle is used by exactly one fetch.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tarvokit/export.h"
#include "tarvokit/source_location.h"

namespace tarvokit {

class Charset;
class Runtime;

// Classifies `length` bytes at `text` (in `charset`, not converted) on a
// private stack of the runtime that is gone when the call returns. Sets the
// handle and the numbers of class spans, runtime-macro spans and errors;
// returns 0, or 11 for a null out-parameter or a null text with a length
// (a null runtime is allowed). An error raised by the classification leaves as that exception
// and hands nothing over.
TARVOKIT_API int SyntaxClassifyString(Runtime* runtime, char const* text, size_t length,
                                      Charset const* charset, int64_t* handle,
                                      unsigned* span_count, unsigned* location_count,
                                      unsigned* error_count);
// Copies the three lists of the handle's result, in order, into arrays the
// caller sized with the counts of SyntaxClassifyString, then frees the
// result; returns 0, or 11 for a handle that SyntaxClassifyString did not
// hand out or that was fetched already (nothing is read or freed then), or
// for a null array whose list has entries (the result is freed all the
// same). The handle is invalid afterwards.
TARVOKIT_API int SyntaxFetchClassifications(int64_t handle, syntax_info_st* spans,
                                            document_location_st* locations,
                                            error_location_st* errors);

}  // namespace tarvokit
