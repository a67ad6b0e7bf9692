// The bounds of one parser run over an untrusted line: room on the native
// stack and a budget of split-mode work.
//
// The GLR engine that bison writes resolves deferred derivations with one
// native frame per nesting level, and a line that keeps the parse split
// makes it walk its stacks again for every token. The build edits the
// generated engine (cmake/patch_parser.cmake) to call the two checks below;
// either failing ends the run as "memory exhausted" (result 2, 9013), like
// a stack beyond its item limit.
#pragma once

#include <cstdint>

#include "frontend/scanner.h"

namespace tarvokit::grammar {

// Split-mode steps a run may take: a share for each token read so far plus
// an allowance for the line. Ordinary lines stay within the share (a few
// dozen steps per token); a line whose readings multiply, or whose split
// stacks grow with the line so that every token costs more than the one
// before, uses up its allowance within a few milliseconds, however long it
// is. A module's lines draw their allowances from one pool
// (Preprocessor::work_pool), so that a module of many such lines is refused
// as quickly as one.
inline constexpr int64_t work_per_token = 40;
inline constexpr int64_t work_allowance = 60'000;
inline constexpr int64_t work_pool_base = 150'000;
inline constexpr int64_t work_pool_per_token = 16;

// The least room a run keeps free on the thread's stack for what follows a
// failure (the error hook, the callbacks, the destructors).
inline constexpr uintptr_t stack_reserve = 32 * 1024;

// The lowest address the parser may reach on the calling thread's stack
// (found once per thread); each Scanner keeps it for its run.
uintptr_t stack_floor() noexcept;

// Whether the run's thread has room left on its stack for more nested work.
inline bool stack_room_left(Scanner const* scanner) noexcept {
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) > scanner->stack_floor;
}

// Counts `units` of split-mode work against the run's budget.
inline bool spend_work(Scanner* scanner, int64_t units) noexcept {
    scanner->work_done += units;
    return scanner->work_done <=
           scanner->work_allowance + work_per_token * (scanner->current - scanner->first);
}

// The part of a finished run's work that came from its allowance.
inline int64_t allowance_used(Scanner const& scanner) noexcept {
    int64_t over = scanner.work_done - work_per_token * (scanner.current - scanner.first);
    return over > 0 ? over : 0;
}

}  // namespace tarvokit::grammar

// The checks as the edited engine calls them (yystackp and scanner are in
// scope there).
#define YYGLR_STACK_GUARD()                                                   \
    do {                                                                      \
        if (!tarvokit::grammar::stack_room_left(scanner)) return yynomem;     \
    } while (0)
// A step counted without the check: the next YYGLR_SPEND checks it.
#define YYGLR_COUNT() (++scanner->work_done)
#define YYGLR_SPEND(units)                                                    \
    do {                                                                      \
        if (!tarvokit::grammar::spend_work(scanner, (units)))                 \
            yyMemoryExhausted(yystackp);                                      \
    } while (0)
