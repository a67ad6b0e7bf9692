// FailedLines: the parser failures of lines that use long #defined names, kept
// for the rest of a module, so that a line that reads as one that failed
// fails again at the cost of a lookup instead of a parse of its expansion.
//
// In short: it saves the parse of a long expansion (up to the module's work
// allowance) for every repeat of a failing line, which keeps a file of many
// such lines linear. A kept failure is reused only when the new line has the
// same start symbol, token kinds and texts, the same definitions in the same
// places, the same layout up to one shift, is parsed from the same native
// stack frame (the same depth of #include) and has the same work allowance
// (or a larger one, unless the run ran out of room). It does not hold, and
// is not used, for a line laid out differently (another column, another
// spacing), at another #include depth, after an #undef (which clears all),
// in another module (each parse_tokens clears all), or for a run that
// handed over a tree (a statement, operand or call event). What follows
// says why these conditions make the repeat exact.
//
// A line is kept as the preprocessor collected it, before the replacements
// of its long definitions were added: its tokens, each use of such a
// definition standing for that definition's tokens. Two such lines with the
// same start symbol, the same token kinds and texts (each written in the
// source in both, or made by a replacement in both), and the same long
// definitions used in the same places, expand to the same tokens. The
// parser's run over them then takes the same steps, bounded the same way by
// the native stack below the caller (the caller's frame stands for it) and
// by the same split-mode work allowance (or, for a run that did not run
// out of room, any larger one). Its events and its error differ only in
// where they are located, and when the second line is laid out as the first
// (every token at the same column, the same distance in lines, characters
// and bytes further on), every location moves by that distance too: the
// kept events and error, moved, are what the run would send.
//
// Only runs whose events are all syntax classes and semantic errors are
// kept (a statement, operand or function-call event hands over or points
// at a syntax tree that a lookup cannot make).
//
// The definitions are named by the address of their tokens in the
// preprocessor's table; a definition removed by #undef may leave its
// address to another, so the table's owner clears the kept failures then.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "frontend/location.h"
#include "frontend/parse_events.h"
#include "frontend/token.h"

namespace tarvokit {

// The replacement tokens of one #defined name.
using definition_tokens = std::vector<token_st>;

// A collected line and what its parse depends on besides its work bound.
struct collected_line_st {
    int start_kind;                                     // the parser's start symbol
    uintptr_t frame;                                    // the caller's stack frame
    std::vector<token_st> const& tokens;                // the line, uses deferred
    std::vector<definition_tokens const*> const& uses;  // the definition of each use, in order
};

// One event a kept run sent: a syntax class, or a semantic error with its
// two spans.
struct line_event_st {
    ParseEvent event;
    SyntaxInfoClass syntax_class;
    document_location_st location;
    error_location_st error;
};

// How a kept run failed and what it needed.
struct line_failure_st {
    int code;                           // the parser's error number
    document_location_st error;         // where the error is located
    std::vector<line_event_st> events;  // what the run sent before it failed
    int64_t allowance;                  // the split-mode allowance the run had
    int64_t allowance_used;             // what the run drew from the module's pool
};

// How far a line lies from a kept line laid out the same way.
struct line_distance_st {
    int32_t lines;
    int32_t chars;
    int32_t bytes;

    // `at` moved by the distance; the parser's default location (line 0,
    // where an empty phrase at the start of a run is located) stays.
    document_location_st moved(document_location_st at) const noexcept;
};

class FailedLines {
public:
    bool empty() const noexcept { return entries.empty(); }
    // The failure kept for a line that reads as `line`, is laid out the
    // same way (its distance from the kept line in `*distance`) and whose
    // run with `allowance` would fail the same way; null when there is none.
    line_failure_st const* find(collected_line_st const& line, int64_t allowance,
                                line_distance_st* distance) const;
    // Keeps the failure of a run over `line`.
    void keep(collected_line_st const& line, line_failure_st failure);
    void clear() noexcept { entries.clear(); }

private:
    struct entry_st {
        int start_kind;
        uintptr_t frame;
        std::vector<token_st> tokens;
        std::vector<definition_tokens const*> uses;
        line_failure_st failure;
    };
    static bool same_line(entry_st const& entry, collected_line_st const& line) noexcept;

    std::unordered_multimap<uint64_t, entry_st> entries;  // by the hash of the line
};

}  // namespace tarvokit
