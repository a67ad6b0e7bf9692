// Binary search of the built-in library's sorted names; see
// builtin_name_index.h.
#include "vm/builtin_name_index.h"

#include "tarvokit/charset.h"
#include "text/utf8_steps.h"

namespace tarvokit {
namespace {

unsigned char upper_ascii(char c) {
    auto b = static_cast<unsigned char>(c);
    return b >= 'a' && b <= 'z' ? static_cast<unsigned char>(b - 'a' + 'A') : b;
}

// <0, 0 or >0 as the key sorts before, with or after the name in upper case.
int compare_key(char const* key, char const* name, size_t size) {
    for (size_t i = 0; i < size; ++i, ++key) {
        auto k = static_cast<unsigned char>(*key);
        if (k == 0) return -1;  // the key is a proper prefix of the name
        unsigned char n = upper_ascii(name[i]);
        if (k != n) return k < n ? -1 : 1;
    }
    return *key == 0 ? 0 : 1;
}

}  // namespace

bool indexable_name(String const& name) {
    return name.get_charset()->keeps_ascii() && ascii_only(name.read(), name.end());
}

int64_t find_name_row(NameIndex const& index, String const& name) {
    size_t low = 0, high = index.count;
    while (low < high) {
        size_t middle = low + (high - low) / 2;
        int order = compare_key(index.names[middle].name, name.read(), name.size());
        if (order == 0) return index.names[middle].row;
        if (order < 0) low = middle + 1;
        else high = middle;
    }
    return -1;
}

}  // namespace tarvokit
