// Unicode regular expressions: UMATCH() and UREPLACE() through ICU's
// regular expressions (its C API) on UTF-16.
//
// Pattern, text and replacement are converted to UTF-16LE first and every
// text returned is UTF-16LE. Each search is bounded in time and by ICU's
// backtracking stack, so a pattern that backtracks without end fails with
// 9007 instead of running for hours. Any ICU error (pattern, replacement,
// time-out) raises 9007 before a variable is touched.
#include "builtins/regex.h"

#include <unicode/unistr.h>
#include <unicode/utext.h>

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

String utf16_string(char16_t const* text, int32_t length) {
    return String::fromBytes(reinterpret_cast<char const*>(text), static_cast<size_t>(length) * 2,
                             Charset::utf16le);
}

String utf16_string(icu::UnicodeString const& s) { return utf16_string(s.getBuffer(), s.length()); }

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
RegexPtr make_matcher(icu::UnicodeString const& pattern, icu::UnicodeString const& text,
                      uint32_t flags) {
    UErrorCode status = U_ZERO_ERROR;
    RegexPtr matcher = compile_regex(pattern.getBuffer(), pattern.length(), flags, &status);
    check(status);
    uregex_setTimeLimit(matcher.get(), time_limit.load(std::memory_order_relaxed), &status);
    uregex_setText(matcher.get(), text.getBuffer(), text.length(), &status);
    check(status);
    return matcher;
}

// A UText over `s`, which it may write; closed when it goes.
struct UnicodeText {
    explicit UnicodeText(icu::UnicodeString* s, UErrorCode* status)
        : text(utext_openUnicodeString(nullptr, s, status)) {}
    ~UnicodeText() { utext_close(text); }
    UnicodeText(UnicodeText const&) = delete;
    UnicodeText& operator=(UnicodeText const&) = delete;
    UText* text;
};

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

RegexPtr compile_regex(char16_t const* pattern, int32_t length, uint32_t flags,
                       UErrorCode* status) {
    static char16_t const empty_group[] = u"(?:)";
    if (length == 0) {
        pattern = empty_group;
        length = 4;
    }
    UParseError where;
    RegexPtr regex(uregex_open(pattern, length, flags, &where, status));
    if (U_FAILURE(*status))
        regex.reset();
    return regex;
}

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
    RegexPtr matcher = make_matcher(pattern, text, icu_flags(stack, argc, 4));
    URegularExpression* re = matcher.get();
    UErrorCode status = U_ZERO_ERROR;
    bool found = uregex_findNext(re, &status);
    check(status);
    if (!found) {
        VarSetFalse(result);
        return;
    }
    // Each group as its span of the text; a group that took no part in the
    // match is empty.
    struct Span {
        int32_t start, end;
    };
    std::vector<Span> groups(static_cast<size_t>(uregex_groupCount(re, &status)) + 1);
    for (size_t k = 0; k < groups.size(); ++k) {
        int32_t start = uregex_start(re, static_cast<int32_t>(k), &status);
        int32_t end = uregex_end(re, static_cast<int32_t>(k), &status);
        check(status);
        groups[k] = start >= 0 ? Span{start, end} : Span{0, 0};
    }
    int32_t end = groups[0].end;

    if (argc >= 3 && !is_null_argument(Param(stack, 3))) {
        Array* a = VarDimArray(stack, Param(stack, 3), groups.size());
        for (size_t k = 0; k < groups.size(); ++k)
            VarSetString(WriteArrayItem(stack, a, k + 1, 0),
                         utf16_string(text.getBuffer() + groups[k].start,
                                      groups[k].end - groups[k].start));
    }
    if (Variant* rest = reference(stack, argc, 5)) {
        ReleaseVar(stack, rest);
        VarSetString(rest, utf16_string(text.getBuffer() + end, text.length() - end));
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
    RegexPtr matcher = make_matcher(pattern, text, icu_flags(stack, argc, 4));
    URegularExpression* re = matcher.get();
    icu::UnicodeString out;
    UErrorCode status = U_ZERO_ERROR;
    UnicodeText dest(&out, &status);
    UnicodeText with(&replacement, &status);
    check(status);
    int64_t count = 0;
    while (uregex_findNext(re, &status)) {
        check(status);
        uregex_appendReplacementUText(re, with.text, dest.text, &status);
        check(status);
        ++count;
    }
    check(status);
    uregex_appendTailUText(re, dest.text, &status);
    check(status);
    if (Variant* target = reference(stack, argc, 5)) {
        ReleaseVar(stack, target);
        target->set_integer(count);
    }
    VarSetString(result, utf16_string(out));
}

}  // namespace tarvokit
