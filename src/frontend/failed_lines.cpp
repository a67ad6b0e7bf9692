// The kept failures of lines that use #defined names: a hash of the line
// as collected, then a comparison of every token and of the layout.
#include "frontend/failed_lines.h"

#include <algorithm>
#include <cstring>

#include "frontend/scanner.h"

namespace tarvokit {
namespace {

constexpr uint64_t fnv_offset = 14695981039346656037ull;
constexpr uint64_t fnv_prime = 1099511628211ull;

uint64_t mix(uint64_t hash, uint64_t value) noexcept { return (hash ^ value) * fnv_prime; }

uint64_t mix_bytes(uint64_t hash, char const* bytes, int64_t length) noexcept {
    for (int64_t i = 0; i < length; ++i) hash = mix(hash, static_cast<unsigned char>(bytes[i]));
    return hash;
}

// What a token gives its line's parse: its kind and text, and whether it
// was written in the source (a generated token is located at its use).
bool same_token(token_st const& a, token_st const& b) noexcept {
    return a.kind == b.kind && (a.source == nullptr) == (b.source == nullptr) &&
           a.charset == b.charset && a.byte_length == b.byte_length &&
           std::memcmp(a.begin, b.begin, static_cast<size_t>(a.byte_length)) == 0;
}

uint64_t hash_of(collected_line_st const& line) noexcept {
    uint64_t hash = mix(mix(fnv_offset, static_cast<uint64_t>(line.start_kind)), line.frame);
    for (token_st const& t : line.tokens) {
        hash = mix(hash, static_cast<uint64_t>(t.kind) << 1 | (t.source == nullptr));
        hash = mix_bytes(hash, t.begin, t.byte_length);
    }
    for (definition_tokens const* use : line.uses)
        hash = mix(hash, reinterpret_cast<uintptr_t>(use));
    return hash;
}

document_position_st moved_position(document_position_st p, line_distance_st const& d) noexcept {
    if (p.line == 0) return p;
    return {p.char_index + d.chars, p.byte_offset + d.bytes, p.line + d.lines, p.column};
}

bool same_position(document_position_st const& a, document_position_st const& b) noexcept {
    return a.char_index == b.char_index && a.byte_offset == b.byte_offset && a.line == b.line &&
           a.column == b.column;
}

// Whether every token of `line` lies at `kept`'s token moved by one
// distance, which goes to `*distance`. Kept tokens are never at line 0.
bool same_layout(std::vector<token_st> const& kept, std::vector<token_st> const& line,
                 line_distance_st* distance) noexcept {
    if (kept.empty()) return false;
    document_position_st const& from = kept.front().location.start;
    document_position_st const& to = line.front().location.start;
    *distance = {to.line - from.line, to.char_index - from.char_index,
                 to.byte_offset - from.byte_offset};
    for (size_t i = 0; i < kept.size(); ++i) {
        document_location_st const moved = distance->moved(kept[i].location);
        if (!same_position(moved.start, line[i].location.start) ||
            !same_position(moved.end, line[i].location.end))
            return false;
    }
    return true;
}

// Whether a run with `allowance` takes the same steps as the kept run: the
// allowances are the same, or the kept run failed otherwise than by running
// out of room (every check of its work passed) and `allowance` is larger.
bool same_outcome(line_failure_st const& kept, int64_t allowance) noexcept {
    return allowance == kept.allowance ||
           (kept.code != PARSE_STACK_EXHAUSTED && allowance > kept.allowance);
}

}  // namespace

document_location_st line_distance_st::moved(document_location_st at) const noexcept {
    return {moved_position(at.start, *this), moved_position(at.end, *this)};
}

bool FailedLines::same_line(entry_st const& entry, collected_line_st const& line) noexcept {
    return entry.start_kind == line.start_kind && entry.frame == line.frame &&
           entry.uses == line.uses &&
           std::equal(entry.tokens.begin(), entry.tokens.end(), line.tokens.begin(),
                      line.tokens.end(), same_token);
}

line_failure_st const* FailedLines::find(collected_line_st const& line, int64_t allowance,
                                         line_distance_st* distance) const {
    auto [first, last] = entries.equal_range(hash_of(line));
    for (auto it = first; it != last; ++it) {
        entry_st const& entry = it->second;
        if (same_line(entry, line) && same_outcome(entry.failure, allowance) &&
            same_layout(entry.tokens, line.tokens, distance))
            return &entry.failure;
    }
    return nullptr;
}

void FailedLines::keep(collected_line_st const& line, line_failure_st failure) {
    // A token at line 0 would not move with its line.
    for (token_st const& t : line.tokens)
        if (t.location.start.line == 0 || t.location.end.line == 0) return;
    entries.emplace(hash_of(line), entry_st{line.start_kind, line.frame, line.tokens, line.uses,
                                            std::move(failure)});
}

}  // namespace tarvokit
