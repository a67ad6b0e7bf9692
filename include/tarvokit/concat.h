// Concat and StringBuilder: joining many texts with one allocation.
//
// A Concat collects shared copies of its parts and an estimate of the joined
// size, then joins them once into a buffer sized in advance. Parts already in
// the target character set are copied byte for byte; others are converted.
// When a part cannot be held by the target, the target switches to that
// part's character set (or UTF-16LE) and the join starts again.
#pragma once

#include <cstdint>
#include <vector>

#include "tarvokit/export.h"
#include "tarvokit/string.h"

namespace tarvokit {

class TARVOKIT_API Concat {
public:
    Concat();                                 // the first part decides the target
    explicit Concat(Charset const* target);
    ~Concat();

    void append(String const& part);
    // The joined text; with `terminate`, followed by the target's minimum
    // character width of zero bytes (not when there are no parts or the one
    // part is returned shared). Throws cstran_chars_lost when not even
    // UTF-16LE can hold a part.
    String to_string(bool terminate);

    Charset const* get_target() const noexcept { return target; }
    uint64_t get_size() const noexcept { return size; }

private:
    enum class JoinResult { done, failed, too_small };
    bool join(bool terminate, String* out) const;
    JoinResult join_sized(uint64_t room, bool terminate, String* out) const;
    void retarget(Charset const* failed);

    Charset const* target;
    std::vector<String> parts;
    uint64_t size;  // estimate of the joined size in `target`
};

// A Concat fed with UTF-8 literals.
class TARVOKIT_API StringBuilder : public Concat {
public:
    StringBuilder();
    ~StringBuilder();
};

// Appends NUL-terminated UTF-8 text; a null text raises RuntimeError 11.
TARVOKIT_API StringBuilder& operator<<(StringBuilder& b, char const* text);

}  // namespace tarvokit
