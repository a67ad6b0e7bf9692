// A screen that drops all output: the runtimes the fuzzing entries and the
// seed makers create print nothing.
#pragma once

#include "tarvokit/screen.h"
#include "tarvokit/string.h"

namespace tarvokit::fuzz {

class QuietScreen : public Screen {
public:
    void internal_out(String const&) override {}
    void internal_err(String const&) override {}
};

}  // namespace tarvokit::fuzz
