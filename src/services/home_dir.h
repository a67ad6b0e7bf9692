// How the runtime answers for the user's home directory.
#pragma once

#include "services/service_state.h"

namespace tarvokit {

// `profile` when there is one, else HOMEDRIVE followed directly by HOMEPATH
// from the environment; false, `dir` untouched, when either is missing.
bool choose_home_dir(char const* profile, NameHashMap<String> const& environment, String& dir);

}  // namespace tarvokit
