// GETWORDCOUNT() and GETWORDNUM(): words of a text between separators.
//
// Both scan the text once with String::scan. By default a word ends at a
// blank, a tab or a line end (CR LF counts as one separator, since the list
// tries it before CR and LF); a separator argument is one separator as a
// whole, not a set of characters. Leading, trailing and repeated separators
// never make empty words. A word is returned as a view of the text.
#include <limits>
#include <string>

#include "builtins/builtin_arguments.h"
#include "tarvokit/charset.h"
#include "tarvokit/string.h"
#include "tarvokit/trace.h"

namespace tarvokit {
namespace {

// Blank, tab, CR LF (twice, as the list has always held it), LF, CR.
struct DefaultSeparators {
    const_string_st list[6];
    DefaultSeparators() {
        static char const* const texts[6] = {" ", "\t", "\r\n", "\r\n", "\n", "\r"};
        for (int i = 0; i < 6; ++i)
            list[i] = {texts[i], texts[i] + std::char_traits<char>::length(texts[i]),
                       Charset::utf8};
    }
};

// What the scan keeps between matches.
struct WordScan {
    char const* text_begin;
    int64_t count = 0;
    char const* word_begin;
    char const* word_end = nullptr;
    char const* separator_end;  // end of the previous separator
    bool leading = false;       // the text starts with a separator
    int64_t wanted;             // the word number sought, 0 to count
    bool found = false;
};

bool count_words_callback(String const&, char const* begin, char const* end, size_t, size_t,
                          size_t, void* ctx) {
    auto* w = static_cast<WordScan*>(ctx);
    if (begin == w->text_begin) {
        // The leading separator ends a word that is not there: counted
        // here, taken back after the scan, and the wanted number moves on.
        w->leading = true;
        if (w->wanted) ++w->wanted;
    } else if (begin == w->separator_end) {
        w->separator_end = end;  // two separators in a row: no word between
        return true;
    }
    ++w->count;
    w->word_end = begin;
    if (w->count == w->wanted) {
        w->found = true;
        return false;
    }
    w->word_begin = end;
    w->separator_end = end;
    return true;
}

// Scans `text` for word `wanted` (0: counts them). Returns the count, and
// the found word into *word when there is one.
int64_t _getwordcount(String const& text, const_string_st const* separators, size_t n,
                      String* word, int64_t wanted) {
    WordScan w{};
    w.text_begin = text.read();
    w.word_begin = text.read();
    w.separator_end = text.read();
    w.wanted = wanted;
    size_t pos = 0;
    text.scan(separators, n, pos, count_words_callback, &w);
    if (w.found) {
        *word = String(text, w.word_begin, w.word_end);
        return w.count;
    }
    if (w.leading) --w.count;
    if (w.separator_end < text.end()) ++w.count;
    if (wanted > 0 && wanted == w.count) *word = String(text, w.separator_end, text.end());
    return w.count;
}

const_string_st slice(String const& s) { return {s.read(), s.end(), s.get_charset()}; }

}  // namespace

void getwordcount(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (any_null_argument(stack, argc)) return result->set_null();
    static DefaultSeparators const defaults;
    String const& text = text_argument(stack, 1);
    if (text.size() == 0) return result->set_integer(0);
    String none;
    if (argc >= 2) {
        const_string_st separator = slice(text_argument(stack, 2));
        return result->set_integer(_getwordcount(text, &separator, 1, &none, 0));
    }
    result->set_integer(_getwordcount(text, defaults.list, 6, &none, 0));
}

void getwordnum(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (any_null_argument(stack, argc)) return result->set_null();
    static DefaultSeparators const defaults;
    String const& text = text_argument(stack, 1);
    int64_t n = count_argument(stack, 2);
    if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max())
        throw RuntimeError(error_numeric_overflow);
    String word(0, Charset::ascii);
    if (n <= 0) return result->set(word);
    if (text.size() == 0) return result->set(String(0, text.get_charset()));
    word = String(0, text.get_charset());
    if (argc >= 3) {
        const_string_st separator = slice(text_argument(stack, 3));
        _getwordcount(text, &separator, 1, &word, n);
    } else {
        _getwordcount(text, defaults.list, 6, &word, n);
    }
    result->set(word);
}

}  // namespace tarvokit
