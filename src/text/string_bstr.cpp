// String::to_bstr: the text as a string of the automation layer, for
// arguments of automation calls.
#include <cstring>
#include <string>

#include "platform/automation/bstr.h"
#include "tarvokit/string.h"
#include "tarvokit/trace.h"

namespace tarvokit {

int String::to_bstr(unsigned short** out) const {
    TARVOKIT_TRACE();
    *out = nullptr;
    std::u16string units;
    try {
        units = u16str();
    } catch (...) {
        return -1;
    }
    if (units.size() > 0xFFFFFFFFu) return -1;
    automation::bstr s = automation::alloc_string(units.data(), static_cast<uint32_t>(units.size()));
    if (s == nullptr) return -1;
    *out = reinterpret_cast<unsigned short*>(s);
    return 0;
}

}  // namespace tarvokit
