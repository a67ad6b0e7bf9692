// The work areas of a data session: putting cursors into areas under their
// aliases, closing them, SELECT and the resolution of work-area arguments,
// USED(), the free-area searches, CREATE into a new area, and the refused
// transactions.
#include <exception>
#include <filesystem>

#include "tables/data_session.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "text/symtable.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

// Area 0 is refused here too, so a caller that reads 0 as "a free area" must replace it first.
void check_area_number(int area) {
    if (area < 1 || area > DataSession_Object::max_area) throw RuntimeError(error_table_number_invalid);
}

}  // namespace

// Enters an open cursor in the three maps kept in step here: areas_ by number, aliases_ by symbol
// id, open_files_ by file name. A failure inside the try closes the cursor before the exception
// goes on.
void DataSession_Object::assign(object_ptr<Table_Object>& cursor, Symtable* symtable,
                                String const& alias, int area, bool again) {
    SymbolName name(alias, symtable);
    try {
        TARVOKIT_ASSERT(areas_.count(area) == 0);
        // The alias is tested before the file count changes, so a refused alias leaves the count
        // as it was.
        if (aliases_.count(name.id) != 0) throw RuntimeError(error_alias_name_already_in_use);
        String file = cursor->filename();
        auto it = open_files_.find(file);
        if (it == open_files_.end()) {
            open_files_.emplace(file, 1);
        } else {
            // A file already open is accepted only with `again`; the count then tells close() how
            // many cursors still use it.
            if (!again) throw RuntimeError(error_file_in_use);
            ++it->second;
        }
        // close() finds the alias entry through this id, so it must equal the key used in
        // aliases_.
        cursor->alias.name = name.name;
        cursor->alias.id = name.id;
        cursor->alias.owner = name.owner;
        areas_[area].init_internal(cursor);
        aliases_[name.id] = area;
        if (area == area_) make_current(cursor.get());
    } catch (...) {
        cursor->close(true);
        throw;
    }
}

void DataSession_Object::close(int area) {
    auto it = areas_.find(area);
    if (it == areas_.end()) return;
    // This reference keeps the table alive once its map entry is gone, so that it can still be
    // closed below.
    object_ptr<Table_Object> held(it->second);
    auto file = open_files_.find(held->filename());
    if (file != open_files_.end()) {
        if (file->second < 2)
            open_files_.erase(file);
        else
            --file->second;
    }
    aliases_.erase(held->alias.id);
    it->second.release_internal(stack);
    areas_.erase(it);
    // The area number stays selected, only without a cursor. All bookkeeping is finished before
    // the table itself closes, so an error from that leaves the area free.
    if (area == area_) make_current(nullptr);
    try {
        held->close(false);
    } catch (...) {
        held.release_internal(stack);
        throw;
    }
    held.release_internal(stack);
}

// Closes every area even when some fail, then rethrows the first failure. The loop still advances
// after a failed table close because close() has erased the area by then.
void DataSession_Object::close_tables() {
    std::exception_ptr failed;
    while (!areas_.empty()) {
        try {
            close(areas_.begin()->first);
        } catch (...) {
            if (!failed) failed = std::current_exception();
        }
    }
    if (failed) std::rethrow_exception(failed);
}

Table_Object* DataSession_Object::create(VmStack* s, String name, createopts_st const* options,
                                         fielddef_st* fields, size_t count) {
    createopts_st opts = *options;
    if (opts.blocksize == 0) opts.blocksize = blocksize;
    object_ptr<Table_Object> cursor = Table_Object::create(s, name, &opts, fields, count);
    String alias(std::filesystem::path(name.u8str()).stem().string().c_str());
    Symtable* symtable = vm_symbol_table(s);
    int used_by;
    // A table already using the alias is closed, or assign() would refuse the name. This follows
    // the creation, so a failed creation leaves that table open, and precedes the search, so its
    // area can be reused.
    if (resolve(alias, symtable, &used_by)) close(used_by);
    make_current(nullptr);
    area_ = lowest_free_area();
    // No area is free, and the cursor is in no map yet, so it has to be closed here.
    if (area_ == 0) {
        cursor->close(true);
        cursor.release_internal(s);
        throw RuntimeError(error_table_number_invalid);
    }
    assign(cursor, symtable, alias, area_, false);
    cursor->movefirst(s);
    return cursor.get();
}

int DataSession_Object::select(int area) {
    if (area == 0) {
        make_current(nullptr);
        area_ = lowest_free_area();
        return area_;
    }
    // Nothing to refresh: assign() and close() update the current cursor whenever they change the
    // selected area.
    if (area == area_) return area_;
    area_ = area;
    make_current(cursor_in(area));
    return area_;
}

// Only works out the area number a value means; the selected area does not change.
int DataSession_Object::select(VmStack* s, Variant const* value) {
    if (value->type == type_pointer) value = value->pointer_target();
    int area;
    if (value->type == type_string) {
        if (!resolve(value->string(), vm_symbol_table(s), &area))
            throw RuntimeError(error_alias_not_found, value->string());
    } else {
        // A number beyond the area range must not wrap into it.
        int64_t n = static_cast<int64_t>(*value);
        // Tested in 64 bits: 4294967297 narrowed first would pass as area 1.
        if (n < 0 || n > max_area) throw RuntimeError(error_table_number_invalid);
        area = static_cast<int>(n);
    }
    // With every area taken the search gives 0, which the check below turns into an error.
    if (area == 0) area = lowest_free_area();
    check_area_number(area);
    return area;
}

Table_Object* DataSession_Object::select_file(VmStack* s, Variant const* value) {
    Table_Object* cursor = cursor_in(select(s, value));
    if (cursor == nullptr) throw RuntimeError(error_alias_not_found);
    return cursor;
}

// When the alias is unknown, *area is left untouched.
bool DataSession_Object::resolve(String const& alias, Symtable* symtable, int* area) const {
    auto it = aliases_.find(symtable->symbolize(alias));
    if (it == aliases_.end()) return false;
    *area = it->second;
    return true;
}

Table_Object* DataSession_Object::cursor_of_alias(unsigned symbol) const {
    auto it = aliases_.find(symbol);
    return it != aliases_.end() ? cursor_in(it->second) : nullptr;
}

// A number is passed on without a test of range or use, so true does not mean that the area holds
// a table.
bool DataSession_Object::resolve(VmStack* s, Variant const* value, int* area) const {
    if (value->type == type_pointer) value = value->pointer_target();
    if (value->type == type_string) return resolve(value->string(), vm_symbol_table(s), area);
    *area = static_cast<int>(static_cast<int64_t>(*value));
    return true;
}

bool DataSession_Object::used(int area) const {
    check_area_number(area);
    return areas_.count(area) != 0;
}

// With areas 1, 2 and 4 in use, want reaches 3, differs from 4 and is returned. The result is 0
// when all are taken.
int DataSession_Object::lowest_free_area() const {
    int want = 1;
    for (auto const& entry : areas_) {  // ascending: the first gap
        if (entry.first != want) break;
        ++want;
    }
    return want <= max_area ? want : 0;
}

// The same search from the top down; want falls to 0 when no area is free.
int DataSession_Object::highest_free_area() const {
    int want = max_area;
    for (auto it = areas_.rbegin(); it != areas_.rend(); ++it) {
        if (it->first != want) break;
        --want;
    }
    return want;
}

Table_Object* DataSession_Object::cursor_in(int area) const {
    auto it = areas_.find(area);
    return it != areas_.end() ? it->second.get() : nullptr;
}

// Cursor and field layout are set together so that they cannot disagree; null clears both.
void DataSession_Object::make_current(Table_Object* cursor) noexcept {
    set_current_cursor(cursor, cursor != nullptr ? cursor->field_layout() : nullptr);
}

void DataSession_Object::rename_open_file(String const& old_name, String const& new_name) {
    auto it = open_files_.find(old_name);
    if (it == open_files_.end()) return;
    int count = it->second;
    open_files_.erase(it);
    // The counts are added because the new name may have its own entry: 2 moved onto 1 gives 3,
    // and a missing entry starts at 0.
    open_files_[new_name] += count;
}

int DataSession_Object::open_count(String const& filename) const {
    auto it = open_files_.find(filename);
    return it != open_files_.end() ? it->second : 0;
}

void DataSession_Object::begin_transaction() {
    throw RuntimeError(error_feature_not_available, String("BEGIN TRANSACTION"));
}
void DataSession_Object::commit_transaction() { throw RuntimeError(error_feature_not_available, String("COMMIT")); }
void DataSession_Object::rollback_transaction() {
    throw RuntimeError(error_feature_not_available, String("ROLLBACK"));
}

}  // namespace tarvokit
