// The small enumerations that table callers pass to the engine: seek
// directions and acceptances, skip directions, and where a locked record
// stands. Shared by the engine and by programs using the exported table
// functions.
#pragma once

namespace tarvokit {

enum SeekDir : int { seek_current = 0, seek_forward = 1, seek_backward = 2 };
enum SeekRng : int { seek_exact = 1, seek_beyond = 2, seek_equal_or_beyond = 3 };
enum LockState : int { lock_in_view = 0, lock_outside_view = 1 };
enum SkipDir : int { skip_forward = 0, skip_backward = 1 };

}  // namespace tarvokit
