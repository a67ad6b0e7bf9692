// IncreaseRawKey and ShrinkRawKey: the byte steps that turn a strictly
// greater or strictly smaller seek into an inclusive one.
#include "tarvokit/raw_key.h"

#include "text/required_pointer.h"

namespace tarvokit {

bool IncreaseRawKey(char* key, size_t length) {
    required_run(key, length);
    for (size_t i = length; i-- > 0;) {
        unsigned char b = static_cast<unsigned char>(key[i]);
        if (b != 0xFF) {
            key[i] = static_cast<char>(b + 1);
            return true;
        }
        key[i] = 0;
    }
    return false;
}

bool ShrinkRawKey(char* key, size_t length) {
    required_run(key, length);
    for (size_t i = length; i-- > 0;) {
        unsigned char b = static_cast<unsigned char>(key[i]);
        if (b != 0) {
            key[i] = static_cast<char>(b - 1);
            return true;
        }
        key[i] = static_cast<char>(0xFF);
    }
    return false;
}

}  // namespace tarvokit
