// ServiceState: construction, and the release of the argument copies.
#include "services/service_state.h"

#include <cstdlib>

namespace tarvokit {

ServiceState::ServiceState(Screen* screen_) : screen(screen_) {}

ServiceState::~ServiceState() {
    if (argv == nullptr) return;
    for (int32_t i = 0; i < argc; ++i) std::free(argv[i]);
    std::free(argv);
}

}  // namespace tarvokit
