// 16-byte GUIDs of the automation layer (class ids, interface ids) and
// their braced text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#pragma once

#include <cstdint>
#include <string>

namespace tarvokit::automation {

struct Guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];

    bool operator==(Guid const& other) const;
};

struct GuidHash {
    size_t operator()(Guid const& g) const;
};

// The dispatch interface id {00020400-0000-0000-C000-000000000046}.
extern Guid const iid_dispatch;

// Upper-case hexadecimal in braces.
std::string guid_to_text(Guid const& g);
// Parses the braced form (either case); false for anything else.
bool guid_from_text(std::string const& text, Guid* out);

}  // namespace tarvokit::automation
