// The two-pointer wildcard match behind ADIR()'s skeletons.
#include "builtins/wildcard.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace tarvokit {

// Turns names and skeletons into code points and matches one against the other. Both sides should
// go through skeleton_text with the same `fold`, since wildcard_match compares code points
// exactly.
std::u32string skeleton_text(std::string_view s, bool fold) {
    std::u32string out;
    out.reserve(s.size());
    int32_t i = 0, n = static_cast<int32_t>(s.size());
    while (i < n) {
        int32_t start = i;
        UChar32 c;
        U8_NEXT(s.data(), i, n, c);
        if (c < 0) {
            // U8_NEXT may have moved past several bytes of a bad sequence. Going back to start + 1
            // gives each bad byte its own element, for example 0xFF becomes 0x1100FF.
            i = start + 1;
            out += static_cast<char32_t>(0x110000 + static_cast<unsigned char>(s[static_cast<size_t>(start)]));
            continue;
        }
        out += static_cast<char32_t>(fold ? u_foldCase(c, U_FOLD_CASE_DEFAULT) : c);
    }
    return out;
}

bool wildcard_match(std::u32string_view pattern, std::u32string_view name) {
    constexpr size_t none = std::u32string_view::npos;
    size_t p = 0, n = 0;
    size_t star = none, resume = 0;  // the last "*" and where its run would end
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == U'*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() && (pattern[p] == U'?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (star != none) {
            // Let the last "*" take one more character and try again.
            p = star + 1;
            // For "*ab" and "aab" the first try fails at the second "a"; resume becomes 1 and "ab"
            // then matches.
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == U'*') ++p;
    return p == pattern.size();
}

}  // namespace tarvokit
