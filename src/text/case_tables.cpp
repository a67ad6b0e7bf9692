// The byte tables of case mapping, one set of tables per single-byte
// character set (string_case.h), made on first use and never freed.
//
// Each table is the walk of the 256 bytes of the set, one character after
// another: in a set of one byte per character the walk maps every byte on
// its own, so byte b of the walked text is the mapping of byte b. Should a
// walk not give 256 bytes, every byte is walked alone and a byte whose
// mapping is not one byte is marked for the walk.
#include "text/string_case.h"

#include <atomic>
#include <mutex>

#include "tarvokit/charset.h"

namespace tarvokit {
namespace {

constexpr size_t max_csid = 64;

std::atomic<ByteCaseTable const*> tables[max_csid];
std::mutex making;

bool one_byte_set(Charset const* cs) {
    charset_st const& row = cs->get_row();
    return row.min_bytes == 1 && row.max_bytes == 1 && !row.unicode && row.csid < max_csid &&
           row.csid != Charset::binary->get_row().csid;
}

char32_t title_char(char32_t c) {
    bool word_start = true;
    return proper_char(c, &word_start);
}

// Fills `out` with the mapping of every byte of `cs` by `map`.
void fill(Charset const* cs, char32_t (*map)(char32_t), unsigned char* out, ByteCaseTable* t) {
    char all[256];
    for (int b = 0; b < 256; ++b) all[b] = static_cast<char>(b);
    String walked = walk_each(String::fromBytes(all, 256, cs), map);
    if (walked.size() == 256) {
        for (int b = 0; b < 256; ++b) out[b] = static_cast<unsigned char>(walked.read()[b]);
        return;
    }
    for (int b = 0; b < 256; ++b) {
        String one = walk_each(String::fromBytes(all + b, 1, cs), map);
        if (one.size() == 1) {
            out[b] = static_cast<unsigned char>(one.read()[0]);
        } else {
            out[b] = static_cast<unsigned char>(b);
            t->walk[b] = t->any_walk = true;
        }
    }
}

ByteCaseTable* make_table(Charset const* cs) {
    auto* t = new ByteCaseTable{};
    fill(cs, upper_char, t->upper, t);
    fill(cs, lower_char, t->lower, t);
    fill(cs, title_char, t->title, t);
    for (int b = 0; b < 256; ++b) {
        char const byte = static_cast<char>(b);
        char const* p = &byte;
        t->ends_word[b] = ends_word(cs->next(&p, &byte + 1));
    }
    return t;
}

// The first call for a set makes its tables, one thread at a time (kept
// out of line: later calls are a load).
[[gnu::noinline]] ByteCaseTable const* first_table(Charset const* cs) {
    if (!one_byte_set(cs)) return nullptr;
    std::atomic<ByteCaseTable const*>& slot = tables[cs->get_row().csid];
    std::lock_guard<std::mutex> hold(making);
    if (ByteCaseTable const* t = slot.load(std::memory_order_relaxed)) return t;
    ByteCaseTable const* t = make_table(cs);
    slot.store(t, std::memory_order_release);
    return t;
}

}  // namespace

ByteCaseTable const* byte_case_table(Charset const* cs) {
    uint64_t csid = cs->get_row().csid;
    if (csid < max_csid)
        if (ByteCaseTable const* t = tables[csid].load(std::memory_order_acquire)) return t;
    return first_table(cs);
}

}  // namespace tarvokit
