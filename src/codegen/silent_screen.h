// SilentScreen: a Screen that discards all text. Compile-time evaluation
// installs it on the compiling stack so that nothing it runs is printed.
#pragma once

#include "tarvokit/screen.h"

namespace tarvokit {

class SilentScreen : public Screen {
public:
    void internal_out(String const&) override {}
    void internal_err(String const&) override {}
};

}  // namespace tarvokit
