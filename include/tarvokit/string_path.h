// Conversions between String and file-system paths.
//
// Kept apart from string.h so that only the code that handles paths pays
// for <filesystem>. Paths are UTF-8 on this platform.
#pragma once

#include <filesystem>

#include "tarvokit/export.h"
#include "tarvokit/string.h"

namespace tarvokit {

// The path's bytes as UTF-8 text.
TARVOKIT_API String string_from_path(std::filesystem::path const& p);
// The path's bytes, labelled with `cs` (nothing is re-encoded); a null `cs`
// raises RuntimeError 11.
TARVOKIT_API String string_from_path(std::filesystem::path const& p, Charset const* cs);
// A path from the text converted to UTF-8 (unconvertible characters
// substituted).
TARVOKIT_API std::filesystem::path to_path(String const& text);

}  // namespace tarvokit
