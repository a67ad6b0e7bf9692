// DataSession_Object: one data session, an object of the built-in class
// "Session": the SET values kept per session, up to 32,767 numbered work
// areas each holding at most one cursor under an alias, the current area,
// and how many areas hold each table file.
//
// A session is made on a stack, which gives it the next session id and
// finds it again by that id; the interpreter sees it as its SessionCore
// (vm/session_core.h), whose current cursor and aliases it keeps in step,
// and the value layer reads the first settings through the stack's current
// session (values/session_settings.h).
// Construction and DataSessionId are in data_session.cpp, the work areas in
// session/work_areas.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "tables/cursor/table_object.h"
#include "text/name_map.h"
#include "vm/session_core.h"
#include "vm/vm_stack.h"

namespace tarvokit {

class VmStack;

class DataSession_Object : public SessionCore {
public:
    static constexpr int max_area = 32767;

    // The next id of the stack, registered in the stack's sessions.
    DataSession_Object(VmStack* stack, Class* cls);
    // Closes the cursor of every area, in ascending order; leaves the
    // registry of its stack (while that stack exists).
    ~DataSession_Object() override;
    void destroy(VmStack* stack) override;

    // Puts an opened cursor into the free `area` under `alias`: 24 for an
    // alias in use, 3 for a file already open without `again`. Any error
    // closes the cursor.
    void assign(object_ptr<Table_Object>& cursor, Symtable* symtable, String const& alias,
                int area, bool again);
    // Closes the cursor of an area; an empty area is left alone. The area
    // is empty afterwards also when the close failed (a header, tag or
    // change mark the table could not write), and the failure passes on.
    void close(int area);
    // Closes every area as close() does, in ascending order, going on past
    // a failure; the first failure then passes on (a program's end).
    void close_tables();
    // A new table or cursor in the lowest free area under the name's stem.
    Table_Object* create(VmStack* stack, String name, createopts_st const* options,
                         fielddef_st* fields, size_t count);

    // SELECT n (0: the lowest free area); the current area.
    int select(int area);
    // The area a work-area argument names (alias or number), not selected.
    int select(VmStack* stack, Variant const* value);
    // SELECT of a work-area argument. The number of the area that is
    // current already changes nothing and is answered at once: SCAN selects
    // its area again before every record.
    void select_argument(VmStack* stack, Variant const* value) {
        if (value->type == type_integer && value->i.value >= 1 && value->i.value == area_)
            return;
        select(select(stack, value));
    }
    // The cursor a work-area argument names; 13 for an empty area.
    Table_Object* select_file(VmStack* stack, Variant const* value) override;
    bool resolve(String const& alias, Symtable* symtable, int* area) const;
    // The cursor open under the alias of that symbol, or null.
    Table_Object* cursor_of_alias(unsigned symbol) const;
    Object* cursor_object_of_alias(unsigned symbol) const override { return cursor_of_alias(symbol); }
    bool resolve(VmStack* stack, Variant const* value, int* area) const;
    // USED(n); 17 outside 1 to 32,767.
    bool used(int area) const;
    int lowest_free_area() const;
    int highest_free_area() const;

    // Transactions are not offered: 1001 naming the statement.
    [[noreturn]] void begin_transaction();
    [[noreturn]] void commit_transaction();
    [[noreturn]] void rollback_transaction();

    int current_area() const noexcept { return area_; }
    // Areas holding the table file of that name (case ignored).
    int open_count(String const& filename) const;
    // A table file that now goes by another name keeps its count.
    void rename_open_file(String const& old_name, String const& new_name);
    // The cursor of an area, or null.
    Table_Object* cursor_in(int area) const;
    // Makes `cursor` (or none) the cursor of the current area, with its
    // field layout for the interpreter.
    void make_current(Table_Object* cursor) noexcept;

    // SET values beyond those the value layer reads.
    bool near = false;         // SET NEAR
    bool exclusive = true;     // SET EXCLUSIVE
    bool deleted = false;      // SET DELETED
    size_t blocksize = 64;     // SET BLOCKSIZE, in bytes

private:
    void close_all() noexcept;

    int area_ = 1;
    std::map<String, int, StringLessThan_Unicode_Machine_CI> open_files_;
    std::map<int, object_ptr<Table_Object>> areas_;
};

// The stack's current session. Every session of a stack with a runtime is
// one of the class "Session"; only a stack without a runtime has a bare
// SessionCore, and no table runs there.
inline DataSession_Object* current_session(VmStack const* stack) noexcept {
    return static_cast<DataSession_Object*>(stack->data_session.get());
}

}  // namespace tarvokit
