// Runtime: the engine's view of the object a host holds for it.
//
// The class itself is declared for hosts in tarvokit/runtime.h; this header
// adds what engine code needs to call it (the complete formatter types) and
// the runtime's free helpers.
#pragma once

#include <cstdint>

#include "tarvokit/runtime.h"
#include "tarvokit/string.h"
#include "values/date_format.h"

namespace tarvokit {

// The display name of a table field type code ("Char", "Date", ...; "?" for
// an unknown code), stored in *out; returns out.
String* field_type_name(String* out, uint8_t code);

// The default character set the locale gives, into
// runtime->default_charset: UTF-8 when the runtime's environment names a
// UTF-8 locale (LC_ALL, else LC_CTYPE, else LANG), else the regional
// character set. At start-up and whenever the host passes an environment.
void read_locale_charset(Runtime* runtime);

// The code page of the language and country of ICU's default locale
// (windows-1252 for English in the United States), whatever the locale's
// codeset: what tables written to disk take under a UTF-8 default.
Charset const* regional_charset(Runtime const* runtime);

// The locale's first weekday, decimal point and thousands separator, into
// the runtime's SystemFormats and system_first_weekday: read on the first
// call, from any thread; later calls return at once.
void read_system_formats(Runtime* runtime);

}  // namespace tarvokit
