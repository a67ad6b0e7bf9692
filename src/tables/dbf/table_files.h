// Dropping and renaming a table with its companion files (.fpt memo file,
// .cdx structural index). Files only: open tables are not consulted.
#pragma once

#include "tarvokit/string.h"

namespace tarvokit {

class VmStack;

// Deletes the table `name` (found along SET PATH, ".dbf" added when there
// is no extension) with its memo and index files. RuntimeError 1 when
// there is no such file, 11 when it is not a .dbf file;
// file_sharing_violation, with nothing deleted, when any of the files is
// open elsewhere.
void drop_table(VmStack* stack, String const& name);

// Renames the table `from` (found as drop_table finds it) with its memo
// and index files to `to` with each file's extension, relative to the
// current directory, replacing files of those names. Errors as drop_table;
// a rename that fails puts back the files already renamed and raises
// RuntimeError 1705.
void rename_table(VmStack* stack, String const& from, String const& to);

}  // namespace tarvokit
