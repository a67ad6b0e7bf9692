// The Charset base class: statics and the operations shared by every
// character set.
#include "tarvokit/charset.h"

namespace tarvokit {

Charset const* Charset::ascii = nullptr;
Charset const* Charset::binary = nullptr;
Charset const* Charset::utf8 = nullptr;
Charset const* Charset::utf16le = nullptr;
Charset const* Charset::utf32le = nullptr;

}  // namespace tarvokit
