// Unicode regular expressions: UMATCH() and UREPLACE() through ICU's
// RegexMatcher on UTF-16.
//
// Pattern, text and replacement are converted to UTF-16LE first and every
// text returned is UTF-16LE. Each search is bounded in time and by ICU's
// backtracking stack, so a pattern that backtracks without end fails with
// 9007 instead of running for hours. Any ICU error (pattern, replacement,
// time-out) raises 9007 before a variable is touched.
#include "builtins/regex.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <atomic>
#include <memory>
#include <vector>

#include "builtins/null_argument.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

std::atomic<int32_t> time_limit{default_regex_time_limit};

// Flag bits of the language and ICU's flags, in order.
constexpr uint32_t flag_map[][2] = {
    {1, UREGEX_CASE_INSENSITIVE},
    {2, UREGEX_DOTALL},
    {4, UREGEX_MULTILINE},
};

void check(UErrorCode status) {
    if (U_FAILURE(status))
        throw RuntimeError(error_pattern_syntax);
}

// The argument as UTF-16 (invalid input becomes U+FFFD on conversion).
icu::UnicodeString utf16_argument(VmStack* stack, size_t i) {
    String text = VarGetString(Param(stack, i));
    text.convert(Charset::utf16le);
    return icu::UnicodeString(reinterpret_cast<UChar const*>(text.read()),
                              static_cast<int32_t>(text.size() / 2));
}

String utf16_string(icu::UnicodeString const& s) {
    return String::fromBytes(reinterpret_cast<char const*>(s.getBuffer()),
                             static_cast<size_t>(s.length()) * 2, Charset::utf16le);
}

uint32_t icu_flags(VmStack* stack, uint64_t argc, size_t i) {
    uint32_t flags = UREGEX_ERROR_ON_UNKNOWN_ESCAPES;
    if (argc < i || is_null_argument(Param(stack, i)))
        return flags;
    auto given = static_cast<uint32_t>(VarGetInt64(Param(stack, i))) & 0xFF;
    for (auto const& [bit, icu] : flag_map)
        if (given & bit) flags |= icu;
    return flags;
}

// A matcher over `text` (which must outlive it) with the time bound set.
std::unique_ptr<icu::RegexMatcher> make_matcher(icu::UnicodeString const& pattern,
                                                icu::UnicodeString const& text, uint32_t flags) {
    UErrorCode status = U_ZERO_ERROR;
    auto matcher = std::make_unique<icu::RegexMatcher>(pattern, text, flags, status);
    check(status);
    matcher->setTimeLimit(time_limit.load(std::memory_order_relaxed), status);
    check(status);
    return matcher;
}

// The variable behind argument i when it was passed by reference; null
// otherwise.
Variant* reference(VmStack* stack, uint64_t argc, size_t i) {
    if (argc < i || Param(stack, i)->type != type_pointer)
        return nullptr;
    return Pointer(stack, i);
}

}  // namespace

int32_t regex_time_limit() { return time_limit.load(std::memory_order_relaxed); }
void set_regex_time_limit(int32_t steps) { time_limit.store(steps, std::memory_order_relaxed); }

// UMATCH(pattern, text [, @groups [, flags [, @rest]]]): .T. at the first
// match, with the match and its groups, and the text after it, stored.
void umatch(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (is_null_argument(Param(stack, 1)) || is_null_argument(Param(stack, 2))) {
        VarSetNull(result);
        return;
    }
    icu::UnicodeString pattern = utf16_argument(stack, 1);
    icu::UnicodeString text = utf16_argument(stack, 2);
    auto matcher = make_matcher(pattern, text, icu_flags(stack, argc, 4));
    UErrorCode status = U_ZERO_ERROR;
    bool found = matcher->find(status);
    check(status);
    if (!found) {
        VarSetFalse(result);
        return;
    }
    std::vector<icu::UnicodeString> groups(static_cast<size_t>(matcher->groupCount()) + 1);
    for (size_t k = 0; k < groups.size(); ++k) {
        if (matcher->start(static_cast<int32_t>(k), status) >= 0)
            groups[k] = matcher->group(static_cast<int32_t>(k), status);
        check(status);
    }
    int32_t end = matcher->end(status);
    check(status);

    if (argc >= 3 && !is_null_argument(Param(stack, 3))) {
        Array* a = VarDimArray(stack, Param(stack, 3), groups.size());
        for (size_t k = 0; k < groups.size(); ++k)
            VarSetString(WriteArrayItem(stack, a, k + 1, 0), utf16_string(groups[k]));
    }
    if (Variant* rest = reference(stack, argc, 5)) {
        ReleaseVar(stack, rest);
        VarSetString(rest, utf16_string(icu::UnicodeString(text, end)));
    }
    VarSetTrue(result);
}

// UREPLACE(pattern, text, replacement [, flags [, @count]]): every match
// replaced ("$n" inserts group n); the number of replacements into count.
void ureplace(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    for (size_t i = 1; i <= 3; ++i)
        if (is_null_argument(Param(stack, i))) {
            VarSetNull(result);
            return;
        }
    icu::UnicodeString pattern = utf16_argument(stack, 1);
    icu::UnicodeString text = utf16_argument(stack, 2);
    icu::UnicodeString replacement = utf16_argument(stack, 3);
    auto matcher = make_matcher(pattern, text, icu_flags(stack, argc, 4));
    icu::UnicodeString out;
    UErrorCode status = U_ZERO_ERROR;
    int64_t count = 0;
    while (matcher->find(status)) {
        check(status);
        matcher->appendReplacement(out, replacement, status);
        check(status);
        ++count;
    }
    check(status);
    matcher->appendTail(out);
    if (Variant* target = reference(stack, argc, 5)) {
        ReleaseVar(stack, target);
        target->set_integer(count);
    }
    VarSetString(result, utf16_string(out));
}

}  // namespace tarvokit
