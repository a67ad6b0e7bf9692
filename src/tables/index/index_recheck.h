// The debug re-check of the index write path's shortcuts.
//
// Built with the option TARVOKIT_INDEX_RECHECK (on in the sanitizer tree),
// every descent a change makes is made again from the root without any
// shortcut (no kept descent, known way or remembered end) and compared with
// the one the change uses, and the checks before a change run on every node
// whatever its marks say: a shortcut gone stale fails the test that meets
// it instead of writing into the wrong place. Included by the index's own
// sources only.
#pragma once

namespace tarvokit {

#ifdef TARVOKIT_INDEX_RECHECK
inline constexpr bool index_recheck = true;
#else
inline constexpr bool index_recheck = false;
#endif

}  // namespace tarvokit
