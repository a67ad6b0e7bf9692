// The busy mark of a DbfFile: taken by the operations that must not
// interleave, dropped on every exit; finding it taken is
// dbf_illegal_recursion.
#pragma once

#include "tables/dbf/dbf_file.h"
#include "tables/format/dbf_exception.h"

namespace tarvokit {

class BusyMark {
public:
    explicit BusyMark(DbfFile* table) : busy_(table->busy_) {
        if (busy_) throw dbf_illegal_recursion();
        busy_ = true;
    }
    ~BusyMark() { busy_ = false; }
    BusyMark(BusyMark const&) = delete;
    BusyMark& operator=(BusyMark const&) = delete;

private:
    bool& busy_;
};

}  // namespace tarvokit
