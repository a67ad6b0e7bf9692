// The exported syntax-classification pair for editors: classify a text on a
// private stack, then copy the result into the host's arrays.
//
// A handle is a number naming a result held for the host between the two
// calls; the fetch takes the result out and frees it, so each handle is good
// for one fetch, and a number never handed out, or already fetched, names
// nothing.
#include "tarvokit/syntax.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>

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

using Result = std::unique_ptr<SyntaxClassification, void (*)(SyntaxClassification*) noexcept>;

// The results not fetched yet, by handle; hosts may classify on several
// threads.
struct HeldResults {
    std::mutex lock;
    int64_t last_handle = 0;
    std::unordered_map<int64_t, SyntaxClassification*> results;
};

HeldResults& held_results() {
    static auto* held = new HeldResults();
    return *held;
}

int64_t hold_result(Result result) {
    HeldResults& held = held_results();
    std::lock_guard<std::mutex> hold(held.lock);
    int64_t handle = ++held.last_handle;
    held.results.emplace(handle, result.get());
    result.release();
    return handle;
}

// The result of the handle, no longer held; null for a handle that holds
// none.
Result take_result(int64_t handle) {
    HeldResults& held = held_results();
    std::lock_guard<std::mutex> hold(held.lock);
    Result taken(nullptr, delete_syntax_classification);
    auto it = held.results.find(handle);
    if (it == held.results.end()) return taken;
    taken.reset(it->second);
    held.results.erase(it);
    return taken;
}

}  // namespace

int SyntaxClassifyString(Runtime* runtime, char const* text, size_t length, Charset const* charset,
                         int64_t* handle, unsigned* span_count, unsigned* location_count,
                         unsigned* error_count) {
    // No runtime is allowed: the parse then knows no module's definitions.
    if ((text == nullptr && length != 0) || handle == nullptr || span_count == nullptr ||
        location_count == nullptr || error_count == nullptr)
        return error_invalid_argument;
    Result result(nullptr, delete_syntax_classification);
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
    *handle = hold_result(std::move(result));
    return 0;
}

int SyntaxFetchClassifications(int64_t handle, syntax_info_st* spans,
                               document_location_st* locations, error_location_st* errors) {
    Result result = take_result(handle);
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
