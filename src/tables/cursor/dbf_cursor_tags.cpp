// The tags of a cursor's structural index: opening the .cdx that the table
// header announces, and finding its tags by number and by name.
//
// The table file keeps no list of tags yet: until it does, a table has no
// tags here and only checks that the announced .cdx exists (a missing one
// is dbf_cdx_file_missing). An order set on the DbfFile itself still
// controls the cursor, and every index operation of the cursor uses it.
#include <filesystem>
#include <system_error>

#include "runtime/file.h"
#include "runtime/file_lookup.h"
#include "tables/cursor/table_context.h"
#include "tables/cursor/table_object_dbf.h"
#include "tables/dbf/dbf_exception.h"
#include "tables/dbf/dbf_file.h"

namespace tarvokit {

namespace fs = std::filesystem;

void Table_Object_TarvoDbf::open_structural_index(VmStack* stack) {
    if (!dbf_->has_structural_index()) return;
    TableContext context(stack, this);
    File const* file = dbf_->get_file();
    if (file == nullptr || file->name.u8str().rfind("memory:///", 0) == 0) return;
    fs::path cdx(file->name.u8str());
    cdx.replace_extension(".cdx");
    std::error_code error;
    fs::path found;
    if (!exists_ci(cdx, false, false, error, found)) throw dbf_cdx_file_missing();
}

size_t Table_Object_TarvoDbf::tag_count() const { return 0; }

Index* Table_Object_TarvoDbf::tag_at(size_t) const { return nullptr; }

Index* Table_Object_TarvoDbf::tag_named(String const&) const { return nullptr; }

}  // namespace tarvokit
