// SessionCore: a data session as the interpreter sees it: its id on the
// stack that made it, the SET values the value layer reads
// (SessionSettings), the cursor of the current work area and the cursors
// that aliases name.
//
// The table engine's DataSession_Object (the class "Session",
// tables/data_session.h) builds on it with the work areas and keeps these
// fields in step. A stack without a runtime holds a bare SessionCore: its
// settings, no work areas. Cursors stay opaque here.
#pragma once

#include <cstdint>
#include <map>

#include "vm/objects/object.h"
#include "values/session_settings.h"
#include "vm/table_host.h"

namespace tarvokit {

class Table_Object;
class Variant;
class VmStack;

class SessionCore : public Object, public SessionSettings {
public:
    // The next id of the stack, registered in the stack's sessions.
    SessionCore(VmStack* stack, Class* cls);
    // Leaves the registry of its stack (while that stack exists).
    ~SessionCore() override;

    // The cursor of the current work area, or null.
    Table_Object* current_cursor() const noexcept { return cursor_; }
    // The serial of the current cursor's field layout (program/field_site.h);
    // 0 without a cursor.
    uint64_t cursor_field_layout() const noexcept {
        return cursor_layout_ != nullptr ? cursor_layout_->serial : 0;
    }
    // The current cursor's field layout (vm/table_host.h); null without a
    // cursor.
    CursorLayout const* cursor_layout() const noexcept { return cursor_layout_; }
    // Whether any alias names a work area of this session.
    bool has_aliases() const noexcept { return !aliases_.empty(); }
    // The cursor open under the alias of that symbol, as an object; null
    // when the alias names no work area.
    virtual Object* cursor_object_of_alias(unsigned symbol) const;
    // The cursor a work-area argument (alias or number) names: 13 for an
    // unknown alias or an empty area, 17 for a number outside the areas.
    // A session without work areas knows no alias.
    virtual Table_Object* select_file(VmStack* stack, Variant const* value);

    int32_t id;      // DataSessionId
    VmStack* stack;  // where the session was made; null once it is gone

protected:
    // Makes the cursor (null: none) the current one, `layout` its field
    // layout; the stack that has this session current is told.
    void set_current_cursor(Table_Object* cursor, CursorLayout const* layout) noexcept;

    Table_Object* cursor_ = nullptr;   // not owned: held by a work area
    CursorLayout const* cursor_layout_ = nullptr;  // in *cursor_, set with it
    std::map<unsigned, int> aliases_;  // work area by alias symbol
};

}  // namespace tarvokit
