// The record step of SCAN ... ENDSCAN over a cursor whose view hides no
// record (Table_Object::shows_every_record): one step of the file or of the
// controlling tag. It is inline so that the loop's step
// (session/scan_steps.cpp) reaches the file's own step with no call, and
// no virtual call, between them: at a few nanoseconds a record, each call
// level there is a measurable share of a SCAN.
#pragma once

#include "tables/cursor/engine_errors.h"
#include "tables/cursor/table_object_dbf.h"
#include "tables/dbf/dbf_file.h"

namespace tarvokit {

// SKIP 1 in the full view of `cursor`, answering whether it reached a
// record (4 when it starts at EOF). No code of the program runs, so
// nothing else can change.
inline bool movenext_in_full_view(Table_Object* cursor) {
    // The .dbf cursor is the one kind of cursor (table_object.h).
    DbfFile* file = static_cast<Table_Object_TarvoDbf*>(cursor)->dbf();
    if (file->eof()) Table_Object::throw_end_of_file();
    engine_call("movenext", file, [&] { file->go_next(); });
    return !file->eof();
}

}  // namespace tarvokit
