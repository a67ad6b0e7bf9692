// Table swap: puts a rebuilt table (PACK, ZAP, a column change) or a copy
// (COPY TO) in place of the old one, or of none, so that a process killed
// at any point leaves, for the next open, either the whole old table (or
// none) or the whole new one under its name.
//
// Before the first move the swap writes an intent file beside the table
// ("<table>.dbf.swap", made under a random name and renamed into place)
// naming the rebuilt table and the name the old files are moved aside to,
// and holds an exclusive flock on it until the swap is over. The old files
// go aside (.dbf first), the new ones come in (.dbf last), the old ones are
// removed, and the intent file last. An open that finds an intent file
// whose writer is gone (its lock is free) finishes the swap: while every
// new file is still under the rebuilt name the swap had not begun moving
// them in, and the old files are moved back; otherwise every old file is
// already aside, and the rest of the new ones are moved in.
#pragma once

#include <string>
#include <vector>

namespace tarvokit {

// The rename a swap moves files with; tests put one in that fails or kills.
using SwapRename = int (*)(char const* from, char const* to);

// Moves the table at `rebuilt` (a .dbf path, with its .fpt and .cdx when
// present) in place of the table at `table` (after finishing a swap a
// killed process left there), the old files going through
// `aside` (a .dbf path beside them) on their way out. Returns "" when the
// new table is in place; else the file that could not be moved or written,
// after the old table has been put back (the rebuilt files are left for
// the caller to remove).
std::string swap_in_rebuilt_table(std::string const& table, std::string const& rebuilt,
                                  std::string const& aside, SwapRename move);

// Finishes a swap a killed process left beside the table at `table` (a
// .dbf path), waiting for a live one to end first. Does nothing when there
// is none; leaves the intent file when a move fails, for a later open.
void finish_table_swap(std::string const& table);

// The made names (without folder and extension) the intent file at
// `intent` moves files from or to; none when it cannot be read.
std::vector<std::string> swap_intent_names(std::string const& intent);

// The intent file of the table at `table`.
std::string table_swap_intent(std::string const& table);

}  // namespace tarvokit
