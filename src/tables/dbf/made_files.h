// Made files: the names a table is built under before it is swapped in
// (PACK, ZAP, a column change, COPY TO, CREATE TABLE), the claim their
// maker holds on them, and the removal of those that a killed maker left.
//
// A made table is "~tvk" and 32 random letters and digits, with .dbf, .fpt
// and .cdx, beside its target; the old files a swap moves out of the way go
// under "~tva" and 32 random ones (their fate belongs to the swap's intent
// file, see table_swap.h). While the maker lives it holds a read lock on a
// byte far past any record lock of the made .dbf, from before the first
// byte of the table is written until the swap is over. A made .dbf that
// holds bytes and that nobody claims was left by a dead maker: its group
// is removed, unless the intent file of a swap names it (the next open of
// that table finishes the swap and removes what it no longer needs). An
// empty unclaimed .dbf younger than a few seconds is left alone: its maker
// may be between creating it and claiming it.
#pragma once

#include <string>

namespace tarvokit {

// A new made-table path (".dbf") in `dir` (a folder path, "" for the
// current one, with or without a closing slash).
std::string made_table_path(std::string const& dir);

// A new path (".dbf") to move a table's old files aside to, in `dir`.
std::string aside_table_path(std::string const& dir);

// The maker's claim on a made .dbf; released when destroyed. A claim that
// cannot be taken (the file is gone) holds nothing.
class MadeTableClaim {
public:
    MadeTableClaim() : fd_(-1) {}
    ~MadeTableClaim();
    // Claims the made .dbf at `dbf_path`; call it before writing into it.
    void take(std::string const& dbf_path);
    MadeTableClaim(MadeTableClaim const&) = delete;
    MadeTableClaim& operator=(MadeTableClaim const&) = delete;

private:
    int fd_;
};

// Removes, in the folder `dir`, the made tables and the swap intents under
// made names that makers killed on the way left behind (see above). Files
// of a live maker and files a table's intent file names are kept.
void remove_abandoned_made_files(std::string const& dir);

}  // namespace tarvokit
