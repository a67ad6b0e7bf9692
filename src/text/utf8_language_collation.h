// Utf8_Language_Collation: a language collation (GENERAL, SPANISH ...) for
// UTF-8 text, which only a cursor's private index uses.
//
// The collation table gives UTF-8 only its machine collation, since the
// weight tables are made for single-byte code pages. A cursor under a UTF-8
// default holds any text, so its tags borrow the weight table of the same
// language for a Windows code page (Mapped_Collation): each character that
// page holds is weighed as its byte there, contractions included, so a text
// that fits the page gets the very key it gets in a cursor of that page.
// Every other character (CJK, emoji, Cyrillic under GENERAL) gets the
// primary weight `escape` followed by its code point in three bytes, and no
// secondary: such texts stay told apart and sort by code point after every
// character of the page. get_key_bytes_per_char() is the most key bytes a
// character can take: the page's widest weights or the escape, whichever
// is longer (4 for every table).
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "tarvokit/collation.h"

namespace tarvokit {

class Mapped_Collation;

class Utf8_Language_Collation : public Collation {
public:
    static constexpr uint8_t escape = 0xFF;  // above every weight of the tables
    static constexpr size_t escape_bytes = 4;

    // Weighs through `page`, a language collation of a Windows code page,
    // which it keeps.
    Utf8_Language_Collation(collation_st const* row, std::unique_ptr<Mapped_Collation> page);
    ~Utf8_Language_Collation() override;

    using Collation::create_char_key;
    size_t create_char_key(char const* bytes, size_t size, bool pad, char* out,
                           size_t out_size) override;

    Mapped_Collation const& page() const noexcept { return *page_; }

private:
    // The byte of the page that holds `c`, or -1.
    int page_byte(char32_t c) const;

    std::unique_ptr<Mapped_Collation> page_;
    bool ascii_as_is_;
    // The page's byte of each code point below 0x100 (Latin-1, where most
    // accented Latin letters are), -1 where it has none; the others, sorted.
    int16_t low_bytes_[256];
    std::vector<std::pair<char32_t, uint8_t>> high_bytes_;
};

}  // namespace tarvokit
