// The functions that report on work areas and cursors: which table is open
// where (ALIAS, DBF, SELECT, USED), the record pointer and its state (RECNO,
// RECCOUNT, EOF, BOF, FOUND, DELETED), record locks (LOCK, ISRLOCKED), the
// controlling tag (ORDER, TAGNO, DESCENDING), the table file (LUPDATE,
// CPDBF), structure and tag arrays (AFIELDS, ATAGINFO), the cursor
// property (CURSORGETPROP, CURSORSETPROP) and the index test functions
// whose names begin with two underscores.
//
// Each handler finds its cursor in one of three ways and then asks it:
//   current   VmStack::current_table: the table override wins, else the
//             work area of the argument, else the session's current table;
//   optional  the same, where no table answers a blank instead of 52;
//   selected  the work area of the argument through the session's
//             select_file, else the session's current table; the table
//             override is not consulted.
// Errors of the cursor and the session pass through unchanged.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>

#include "builtins/builtin_arguments.h"
#include "services/service_state.h"
#include "tables/cursor/table_object.h"
#include "tables/data_session.h"
#include "tables/dbf/dbf_tags.h"
#include "tables/format/dbf_format.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "tarvokit/variant.h"
#include "text/name_map.h"
#include "values/date.h"
#include "vm/vm_stack.h"

namespace tarvokit {
namespace {

constexpr size_t afields_columns = 18;
constexpr size_t ataginfo_columns = 6;

// Argument i when it was passed and is not .NULL., else null: an area
// argument that is absent or .NULL. means the current work area.
Variant const* area_argument(VmStack* stack, uint64_t argc, uint64_t i) {
    if (argc < i) return nullptr;
    Variant const* v = argument(stack, i);
    return is_null_argument(v) ? nullptr : v;
}

// A work-area number is narrowed to int by the session; a number beyond
// that range must not wrap into a valid area on the way.
void check_area_range(Variant const* area) {
    if (area == nullptr || !area->is_number()) return;
    int64_t n = static_cast<int64_t>(*area);
    if (n < 0 || n > DataSession_Object::max_area) throw RuntimeError(error_table_number_invalid);
}

// The cursor of the current work area, or of the area argument i; under a
// table override the argument is not looked at.
Table_Object* current_cursor(VmStack* stack, uint64_t argc, uint64_t i, bool required) {
    if (stack->table_override != nullptr) return stack->table_override;
    Variant const* area = area_argument(stack, argc, i);
    check_area_range(area);
    return stack->current_table(area, required);
}

// The cursor of the area argument i through select_file (13 for an empty
// area), else the session's current table, or null.
Table_Object* selected_cursor(VmStack* stack, uint64_t argc, uint64_t i) {
    DataSession_Object* session = current_session(stack);
    Variant const* area = area_argument(stack, argc, i);
    if (area != nullptr) {
        check_area_range(area);
        if (session == nullptr) throw RuntimeError(error_no_table_open);
        return session->select_file(stack, area);
    }
    return session != nullptr ? session->current_cursor() : nullptr;
}

Table_Object* required(Table_Object* cursor) {
    if (cursor == nullptr) throw RuntimeError(error_no_table_open);
    return cursor;
}

// RECNO and RECCOUNT take an alias only; the call checks that, and so does
// the handler for a caller that bypasses the call.
void check_alias_argument(VmStack* stack, uint64_t argc) {
    if (argc >= 1 && !is_null_argument(Param(stack, 1)) && !Param(stack, 1)->is_string())
        throw RuntimeError(error_invalid_argument);
}

// Text in a character set, which may be null (then binary).
String text_in(char const* text, Charset const* cs) {
    return String::fromBytes(text, std::strlen(text), cs != nullptr ? cs : Charset::binary);
}

// The logical flags of a cursor that CURSORGETPROP and CURSORSETPROP reach,
// by name in any case. Built on first use; the build is thread-safe and
// the map is only read afterwards.
using CursorProperties = std::map<String, bool Table_Object::*, StringLessThan_Unicode_Machine_CI>;

CursorProperties const& cursor_properties() {
    static CursorProperties const properties = {
        {String("AUTOINCERROR"), &Table_Object::AutoIncError},
    };
    return properties;
}

// The flag that argument 1 names; 11 for any other name.
bool Table_Object::*cursor_property(VmStack* stack) {
    CursorProperties const& properties = cursor_properties();
    auto it = properties.find(text_argument(stack, 1));
    if (it == properties.end()) throw RuntimeError(error_invalid_argument);
    return it->second;
}

// One AFIELDS row of a field: name, type, width, decimals, nullable,
// without translation, eleven blanks but the name again in column 12, and
// the autoincrement next value and step.
void write_field_row(VmStack* stack, Array* a, size_t row, Table_Object* cursor,
                     fielddef_st const& def) {
    Charset const* cs = cursor->charset;
    String name = String::fromBytes(def.name, strnlen(def.name, sizeof def.name), Charset::utf8);
    if (cs != nullptr && cs != Charset::utf8) name.convert(cs);
    char letter = field_type_letter(def.type);
    bool translatable = letter == 'C' || letter == 'M' || letter == 'V';
    String blank = text_in("", cs);
    for (size_t col = 7; col <= 16; ++col) VarSetString(WriteArrayItem(stack, a, row, col), blank);
    VarSetString(WriteArrayItem(stack, a, row, 1), name);
    VarSetString(WriteArrayItem(stack, a, row, 2), String::fromBytes(&letter, 1, Charset::ascii));
    WriteArrayItem(stack, a, row, 3)->set_integer(def.width);
    WriteArrayItem(stack, a, row, 4)->set_integer(def.decimals);
    WriteArrayItem(stack, a, row, 5)->set_bool(def.null_mode == 1);
    WriteArrayItem(stack, a, row, 6)->set_bool(translatable && def.nocptrans != 0);
    VarSetString(WriteArrayItem(stack, a, row, 12), name);
    bool autoinc = def.autoincrement != 0;
    WriteArrayItem(stack, a, row, 17)->set_integer(autoinc ? def.autoinc_next : uint64_t{0});
    WriteArrayItem(stack, a, row, 18)->set_integer(autoinc ? def.autoinc_step : uint64_t{0});
}

// The kind ATAGINFO names: binary over candidate over unique over regular.
char const* tag_kind(internal_indexdef_st const& tag) {
    if (tag.binary) return "BINARY";
    if (tag.candidate) return "CANDIDATE";
    if (tag.unique) return "UNIQUE";
    return "REGULAR";
}

void write_tag_row(VmStack* stack, Array* a, size_t row, internal_indexdef_st const& tag) {
    VarSetString(WriteArrayItem(stack, a, row, 1), tag.name);
    VarSetString(WriteArrayItem(stack, a, row, 2), String(tag_kind(tag)));
    VarSetString(WriteArrayItem(stack, a, row, 3), tag.key_expression);
    VarSetString(WriteArrayItem(stack, a, row, 4), tag.for_expression);
    VarSetString(WriteArrayItem(stack, a, row, 5),
                 String(tag.descending ? "DESCENDING" : "ASCENDING"));
    VarSetString(WriteArrayItem(stack, a, row, 6),
                 tag.collation.size() > 0 ? tag.collation : String("MACHINE"));
}

}  // namespace

// ALIAS([area]): the alias of the work area's table, in the runtime's
// default character set; "" for the current area without a table.
void alias(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    Table_Object* cursor = selected_cursor(stack, argc, 1);
    if (cursor == nullptr) return VarSetString(result, String(""));
    String name = cursor->alias.name;
    Charset const* cs = stack->vm != nullptr ? stack->services->default_charset : nullptr;
    if (cs != nullptr && name.get_charset() != cs) name.convert(cs);
    VarSetString(result, name);
}

// DBF([area]): the table's file name; "" without a table.
void dbf(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    Table_Object* cursor = current_cursor(stack, argc, 1, false);
    VarSetString(result, cursor != nullptr ? cursor->filename() : String(""));
}

// SELECT([x]): the current area; SELECT(0) the lowest free area, SELECT(1)
// the highest (0 when none is free); SELECT(alias) its area or 0. It only
// reports: the current area stays.
void select(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    DataSession_Object* session = current_session(stack);
    if (session == nullptr) throw RuntimeError(error_no_table_open);
    if (argc == 0) return result->set_integer(session->current_area());
    Variant const* v = argument(stack, 1);
    if (v->type == type_string) {
        int area = 0;
        if (!session->resolve(v->string(), vm_symbol_table(stack), &area)) area = 0;
        return result->set_integer(area);
    }
    if (!v->is_number()) throw RuntimeError(error_operand_type_mismatch);
    double which = static_cast<double>(*v);
    if (which == 0) return result->set_integer(session->lowest_free_area());
    if (which == 1) return result->set_integer(session->highest_free_area());
    throw RuntimeError(error_invalid_argument);
}

// RECNO([alias]): the record number of the current record.
void recno(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    check_alias_argument(stack, argc);
    result->set_integer(static_cast<uint64_t>(current_cursor(stack, argc, 1, true)->recno()));
}

// RECCOUNT([alias]): the number of records in the table file.
void reccount(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    check_alias_argument(stack, argc);
    result->set_integer(static_cast<uint64_t>(required(selected_cursor(stack, argc, 1))->reccount()));
}

// EOF([area]), BOF([area]): whether the pointer is past the end or before
// the start of the view.
void eof(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    result->set_bool(required(selected_cursor(stack, argc, 1))->eof());
}

void bof(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    result->set_bool(required(selected_cursor(stack, argc, 1))->bof());
}

// FOUND([area]): whether the last SEEK or LOCATE found a record.
void found(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    result->set_bool(required(selected_cursor(stack, argc, 1))->found);
}

// DELETED([area]): whether the current record is marked for deletion.
void deleted(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    result->set_bool(current_cursor(stack, argc, 1, true)->deleted());
}

// USED(area | alias): whether the area holds a table; an unknown alias is
// not in use, a number outside 1 to 32767 is 17.
void used(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (argc < 1) throw RuntimeError(error_invalid_argument);
    DataSession_Object* session = current_session(stack);
    if (session == nullptr) throw RuntimeError(error_no_table_open);
    Variant const* v = argument(stack, 1);
    if (v->type != type_string) {
        check_area_range(v);
        if (!v->is_number()) throw RuntimeError(error_operand_type_mismatch);
    }
    int area = 0;
    if (!session->resolve(stack, v, &area)) return result->set_bool(false);
    result->set_bool(session->used(area));
}

// LOCK(): locks the current record of the session's current table (the
// table override is not consulted); whether that succeeded, .F. without a
// table.
void lock(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    DataSession_Object* session = current_session(stack);
    Table_Object* cursor = session != nullptr ? session->current_cursor() : nullptr;
    if (cursor == nullptr) return result->set_bool(false);
    LockState state = lock_in_view;
    result->set_bool(cursor->lock(stack, state));
}

// ISRLOCKED([recno [, area]]): whether this process holds the lock of the
// record, the current one when no number is given.
void isrlocked(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    Table_Object* cursor = current_cursor(stack, argc, 2, true);
    Variant const* record = area_argument(stack, argc, 1);
    if (record == nullptr) return result->set_bool(cursor->isrlocked());
    int64_t n = count_argument(stack, 1);
    result->set_bool(n > 0 && cursor->isrlocked(static_cast<size_t>(n)));
}

// ORDER([area]): the name of the controlling tag; "" when there is none
// or no table.
void order(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    Table_Object* cursor = current_cursor(stack, argc, 1, false);
    internal_indexdef_st tag;
    if (cursor == nullptr || !cursor->get_current_index_info(&tag))
        return VarSetString(result, String(""));
    VarSetString(result, tag.name);
}

// TAGNO(): the controlling tag's number from 1; 0 when none or no table.
void tagno(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    Table_Object* cursor = stack->current_table(nullptr, false);
    internal_indexdef_st tag;
    if (cursor == nullptr || !cursor->get_current_index_info(&tag))
        return result->set_integer(0);
    result->set_integer(tag.number + 1);
}

// DESCENDING(): whether a tag controls the order and that order runs
// descending (the tag's own direction or the one SET ORDER chose).
void descending(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    result->set_bool(stack->current_table(nullptr, true)->descending());
}

// LUPDATE([area]): the date of the table's last update, from its header;
// an impossible header date gives the empty date.
void lupdate(VmStack* stack, uint64_t argc, Variant* result) {
    Table_Object* cursor = required(selected_cursor(stack, argc, 1));
    int year = 0, month = 0, day = 0;
    cursor->last_modified_yyyymmdd(&year, &month, &day);
    date_st date{0};
    if (month < 0 || day < 0 ||
        serial_julian_date(year, static_cast<unsigned>(month), static_cast<unsigned>(day), &date) != 0)
        date = date_st{0};
    result->set(date);
}

// CPDBF([area]): the code page of the table.
void cpdbf(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    result->set_integer(current_cursor(stack, argc, 1, true)->codepage());
}

// AFIELDS(array [, area]): the array becomes one 18-column row per field;
// the field count.
void afields(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    Table_Object* cursor = current_cursor(stack, argc, 2, true);
    size_t count = cursor->cnt_fields();
    Array* a = VarDimArray(stack, Param(stack, 1), count, afields_columns);
    fielddef_st def;
    for (size_t i = 0; i < count; ++i) {
        cursor->get_field_info(i, &def);
        write_field_row(stack, a, i + 1, cursor, def);
    }
    result->set_integer(static_cast<uint64_t>(count));
}

// ATAGINFO(array): the array becomes one 6-column row per tag of the
// current table; the tag count. Without a table there is nothing to
// describe: 52.
void ataginfo(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    Table_Object* cursor = stack->current_table(nullptr, true);
    size_t count = cursor->cnt_indizes();
    Array* a = VarDimArray(stack, Param(stack, 1), count, ataginfo_columns);
    internal_indexdef_st tag;
    for (size_t i = 0; i < count; ++i) {
        if (!cursor->get_index_info(i, &tag)) throw RuntimeError(error_invalid_argument);
        write_tag_row(stack, a, i + 1, tag);
    }
    result->set_integer(static_cast<uint64_t>(count));
}

// CURSORGETPROP(name [, area]): the named flag of the cursor.
void cursorgetprop(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    Table_Object* cursor = current_cursor(stack, argc, 2, true);
    result->set_bool(cursor->*cursor_property(stack));
}

// CURSORSETPROP(name, value [, area]): stores the logical value into the
// named flag. It answers nothing, so the result stays .F..
void cursorsetprop(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (argc < 2) throw RuntimeError(error_invalid_argument);
    Table_Object* cursor = current_cursor(stack, argc, 3, true);
    bool Table_Object::*flag = cursor_property(stack);
    Variant const* value = argument(stack, 2);
    if (value->type != type_true && value->type != type_false)
        throw RuntimeError(error_operand_type_mismatch);
    cursor->*flag = value->type == type_true;
    result->set_bool(false);
}

// __GET_KEY(): the current key of the controlling tag, as binary text.
void __get_key(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    Table_Object* cursor = stack->current_table(nullptr, true);
    char key[idx_key_capacity];
    size_t length = std::min(cursor->get_index_key(key, sizeof key), sizeof key);
    VarSetString(result, String::fromBytes(key, length, Charset::binary));
}

// The index test functions: where the current key stands in its leaf node.
// Positions and sizes count from 1.
void __get_leaf_num_keys(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    result->set_integer(static_cast<uint64_t>(stack->current_table(nullptr, true)->get_leaf_num_keys()));
}

void __get_leaf_key_num(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    result->set_integer(static_cast<uint64_t>(stack->current_table(nullptr, true)->get_leaf_key_num() + 1));
}

void __get_compact_max_prefix(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    Table_Object* cursor = stack->current_table(nullptr, true);
    result->set_integer(static_cast<uint64_t>(cursor->get_compact_max_prefix() + 1));
}

void __get_compact_max_suffix(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    Table_Object* cursor = stack->current_table(nullptr, true);
    result->set_integer(static_cast<uint64_t>(cursor->get_compact_max_suffix() + 1));
}

}  // namespace tarvokit
