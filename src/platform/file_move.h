// Moving a file to another name, replacing a file of that name, also to
// another file system.
#pragma once

namespace tarvokit {

// rename(2); across file systems (EXDEV) the bytes are copied to a fresh
// name beside the target, flushed to disk, renamed over the target, and
// only then is the source removed. 0 or -errno; on failure the source is
// still there and the target as it was.
int os_move_file(char const* from, char const* to);

}  // namespace tarvokit
