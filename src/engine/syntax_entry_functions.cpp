// The exported syntax-classification pair for editors: classify a text on a
// private stack, then copy the result into the host's arrays.
//
// The handle carries the result's address from one call to the other; the
// fetch frees the result, so each handle is good for one fetch.
#include "tarvokit/syntax.h"

#include <algorithm>
#include <memory>

#include "codegen/build_input.h"
#include "codegen/syntax_classification.h"
#include "tarvokit/charset.h"
#include "tarvokit/string.h"
#include "tarvokit/runtime.h"
#include "vm/vm_stack.h"
#include "vm/vm_state.h"

namespace tarvokit {
namespace {

// A stack for the parse alone: classification compiles and runs nothing.
constexpr size_t classify_slots = 512;
constexpr size_t classify_undo_entries = 64;

}  // namespace

int SyntaxClassifyString(Runtime* runtime, char const* text, size_t length, Charset const* charset,
                         int64_t* handle, unsigned* span_count, unsigned* location_count,
                         unsigned* error_count) {
    // No runtime is allowed: the parse then knows no module's definitions.
    if ((text == nullptr && length != 0) || handle == nullptr || span_count == nullptr ||
        location_count == nullptr || error_count == nullptr)
        return error_invalid_argument;
    std::unique_ptr<SyntaxClassification, void (*)(SyntaxClassification*) noexcept> result(
        nullptr, delete_syntax_classification);
    {
        VmState* vm = runtime != nullptr ? runtime->vm : nullptr;
        VmStack stack(vm, classify_slots, classify_undo_entries);
        String source = String::fromBytes(length ? text : "", length,
                                          charset ? charset : Charset::utf8);
        BuildInput input(&stack);
        result.reset(input.classify_syntax(source));
    }
    *span_count = static_cast<unsigned>(result->spans.size());
    *location_count = static_cast<unsigned>(result->macro_spans.size());
    *error_count = static_cast<unsigned>(result->errors.size());
    *handle = reinterpret_cast<int64_t>(result.release());
    return 0;
}

int SyntaxFetchClassifications(int64_t handle, syntax_info_st* spans,
                               document_location_st* locations, error_location_st* errors) {
    std::unique_ptr<SyntaxClassification, void (*)(SyntaxClassification*) noexcept> result(
        reinterpret_cast<SyntaxClassification*>(handle), delete_syntax_classification);
    if (result == nullptr) return error_invalid_argument;
    // A list that has entries needs room for them; the handle is released
    // either way.
    if ((spans == nullptr && !result->spans.empty()) ||
        (locations == nullptr && !result->macro_spans.empty()) ||
        (errors == nullptr && !result->errors.empty()))
        return error_invalid_argument;
    std::copy(result->spans.begin(), result->spans.end(), spans);
    std::copy(result->macro_spans.begin(), result->macro_spans.end(), locations);
    std::copy(result->errors.begin(), result->errors.end(), errors);
    return 0;
}

}  // namespace tarvokit
