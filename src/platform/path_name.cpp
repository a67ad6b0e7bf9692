// Names written in programs, as the paths the system takes.
#include "platform/path_name.h"

#include <algorithm>

namespace tarvokit {

void os_path_name(std::string* path) { std::replace(path->begin(), path->end(), '\\', '/'); }

}  // namespace tarvokit
