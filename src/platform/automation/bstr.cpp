// The length-prefixed UTF-16 strings of the automation layer.
#include "platform/automation/bstr.h"

#include <cstdlib>
#include <cstring>

namespace tarvokit::automation {

namespace {
constexpr size_t prefix = sizeof(uint32_t);
// The byte length must fit the 32-bit prefix.
constexpr uint32_t max_length = (0xFFFFFFFFu - prefix - sizeof(char16_t)) / sizeof(char16_t);
}  // namespace

// Null when the text is too long or memory runs out. With null units the string is filled with
// zeros for the caller to write into.
bstr alloc_string(char16_t const* units, uint32_t length) {
    if (length > max_length) return nullptr;
    size_t bytes = size_t{length} * sizeof(char16_t);
    // Prefix, units and terminator share one block: 3 units take 4 + 6 + 2 = 12 bytes, and the
    // prefix holds 6, leaving out the terminator.
    auto* block = static_cast<unsigned char*>(std::malloc(prefix + bytes + sizeof(char16_t)));
    if (block == nullptr) return nullptr;
    uint32_t byte_length = static_cast<uint32_t>(bytes);
    std::memcpy(block, &byte_length, prefix);
    auto* text = reinterpret_cast<char16_t*>(block + prefix);
    if (units != nullptr)
        std::memcpy(text, units, bytes);
    else
        std::memset(text, 0, bytes);
    text[length] = u'\0';
    return text;
}

uint32_t string_length(bstr const s) {
    if (s == nullptr) return 0;
    uint32_t byte_length;
    // The length comes from the prefix, so zero units inside the text count.
    std::memcpy(&byte_length, reinterpret_cast<unsigned char const*>(s) - prefix, prefix);
    return byte_length / sizeof(char16_t);
}

void free_string(bstr s) {
    // Steps back to the address malloc returned; null is ignored.
    if (s != nullptr) std::free(reinterpret_cast<unsigned char*>(s) - prefix);
}

}  // namespace tarvokit::automation
