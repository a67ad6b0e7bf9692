// The lock that serialises the use of one shared ICU formatter.
#pragma once

#include <mutex>

namespace tarvokit {

class FormatterLock {
public:
    std::mutex mutex;
};

}  // namespace tarvokit
