// The exported table functions: each pushes its name on the thread's trace
// and calls one cursor operation on the cursor its handle holds
// (table_handles.h).
// Language errors pass to the caller as RuntimeError; a field number that
// does not fit the cursor's 16-bit field slots is refused (11) rather than
// cut to another field, and so is a null pointer the function would read or
// write through (the handle, the stack, an out-parameter), while a run of
// bytes may be null when it is empty.
#include "tarvokit/tables.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>

#include "platform/allocator.h"
#include "tables/api/table_handles.h"
#include "tables/cursor/table_object.h"
#include "tables/data_session.h"
#include "tables/dbf/dbf_tags.h"
#include "tables/dbf/table_files.h"
#include "text/required_pointer.h"
#include "services/canonical_path.h"
#include "services/file.h"
#include "values/date.h"
#include "values/numeric.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/variant.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

Table_Object* cursor(void* table) { return table_handle_cursor(table); }

// The cursor for a change of its current record: at the end-of-file
// position, with no record begun by BeginAppendRecord, there is no record to
// change, and the change is refused (5) rather than dropped unseen.
Table_Object* record_to_change(void* table) {
    Table_Object* t = cursor(table);
    if (t->eof()) throw RuntimeError(error_record_out_of_range);
    return t;
}

// A caller's run of `size` bytes: null is refused unless the run is empty,
// and an empty run gets a real address, so that no null pointer reaches a
// copy even of no bytes.
template <typename Byte>
Byte* byte_run(Byte* bytes, size_t size) {
    static char empty_run[1];
    return required_run(bytes, size) != nullptr ? bytes : empty_run;
}

unsigned short field16(size_t field) {
    if (field > 0xFFFF) throw RuntimeError(error_invalid_argument);
    return static_cast<unsigned short>(field);
}

// The value of a field, read into a temporary.
Variant field_value(void* table, size_t field) {
    Variant v;
    cursor(table)->get_value(field16(field), &v);
    return v;
}

// Runs one operation and gives its status: 0, the language error's number,
// -1 for another interrupt, -1024 for an internal assertion. Used where a
// clean-up must not replace the error that caused it.
template <typename Fn>
int status_of(Fn&& fn) noexcept {
    try {
        fn();
        return 0;
    } catch (RuntimeError const& e) {
        return e.number;
    } catch (RuntimeInterrupt const&) {
        return -1;
    } catch (assert_failed_exception const&) {
        return -1024;
    } catch (...) {
        return -1;
    }
}

// The table's file, or null for a cursor without one.
File* table_file(void* table) { return const_cast<File*>(cursor(table)->get_file()); }

// A year or a calendar part wider than the date converter takes makes no
// date (rather than being cut to another one).
int year_part(int64_t year) {
    if (year < INT32_MIN || year > INT32_MAX) throw RuntimeError(error_invalid_date);
    return static_cast<int>(year);
}

unsigned date_part(size_t part) {
    if (part > UINT32_MAX) throw RuntimeError(error_invalid_date);
    return static_cast<unsigned>(part);
}

// The day number of Gregorian parts that name a day of the calendar: parts
// the converter would run on into a later day (February 29 of a common year,
// April 31, month 13) make no date either, since the day they name does not
// read back as the parts given.
date_st exact_date(int64_t year, size_t month, size_t day) {
    date_st date;
    int y = year_part(year);
    unsigned m = date_part(month), d = date_part(day);
    if (int rc = serial_julian_date(y, m, d, &date)) throw RuntimeError(rc);
    int read_y, read_m, read_d;
    unserial_julian_date(date, &read_y, &read_m, &read_d);
    if (read_y != y || static_cast<unsigned>(read_m) != m || static_cast<unsigned>(read_d) != d)
        throw RuntimeError(error_invalid_date);
    return date;
}

// An optional text of a tag: null is none.
String optional_text(char const* text) { return text != nullptr ? String(text) : String(); }

char* copy_text(String const& s) {
    std::string bytes = s.u8str();
    char* out = static_cast<char*>(mem_alloc(bytes.size() + 1));
    std::memcpy(out, bytes.data(), bytes.size());
    out[bytes.size()] = '\0';
    return out;
}

}  // namespace

// ---- table life ----

void* OpenTable(VmStack* stack, String const& path) {
    TraceGuard trace("OpenTable");
    object_ptr<Table_Object> t =
        Table_Object::use(required(stack), file_name_text(path), true, false);
    return table_handle_add(t, stack->vm);
}

void* CreateTable(VmStack* stack, String const& path, createopts_st const* options,
                  fielddef_st* fields, size_t field_count, indexdef_st* indexes,
                  size_t index_count) {
    TraceGuard trace("CreateTable");
    required(stack);
    required(options);
    // A table of no fields is refused as CREATE TABLE refuses an empty
    // column list.
    if (field_count == 0) throw RuntimeError(error_invalid_argument);
    required(fields);
    if (index_count != 0) required(indexes);
    for (size_t i = 0; i < index_count; ++i) {
        required(indexes[i].name);
        required(indexes[i].key_expression);
    }
    object_ptr<Table_Object> t =
        Table_Object::create(stack, file_name_text(path), options, fields, field_count);
    try {
        for (size_t i = 0; i < index_count; ++i) {
            indexdef_st const& in = indexes[i];
            internal_indexdef_st def;
            def.name = String(in.name);
            def.key_expression = String(in.key_expression);
            def.for_expression = optional_text(in.for_expression);
            def.collation = optional_text(in.collation);
            def.unique = in.unique != 0;
            def.candidate = in.candidate != 0;
            def.binary = in.binary != 0;
            def.plain_field = 0;
            t->create_index(stack, options, &def);
        }
    } catch (...) {
        Table_Object* c = t.get();
        status_of([&] { c->close(true); });
        status_of([&] { c->remove(); });
        throw;
    }
    return table_handle_add(t, stack->vm);
}

// The handle names nothing afterwards, even when the close fails.
void CloseTable(VmStack* stack, void* table) {
    TraceGuard trace("CloseTable");
    required(stack);
    table_handle_take(table)->close(false);
}

void DropTable(VmStack* stack, String const& given) {
    TraceGuard trace("DropTable");
    String path = file_name_text(given);
    try {
        drop_table(required(stack), path);
    } catch (file_sharing_violation const&) {
        throw RuntimeError(error_file_access_denied, path);
    } catch (file_error const&) {
        throw RuntimeError(error_file_does_not_exist, path);
    }
}

void RenameTable(VmStack* stack, String const& given_from, String const& given_to) {
    TraceGuard trace("RenameTable");
    String from = file_name_text(given_from);
    try {
        rename_table(required(stack), from, file_name_text(given_to));
    } catch (file_sharing_violation const&) {
        throw RuntimeError(error_file_access_denied, from);
    } catch (file_error const&) {
        throw RuntimeError(error_file_does_not_exist, from);
    }
}

void SetDeleted(VmStack* stack, bool on) {
    TraceGuard trace("SetDeleted");
    current_session(required(stack))->deleted = on;
}

// ---- moving and positions ----

void GotoTop(VmStack* stack, void* table) {
    TraceGuard trace("GotoTop");
    cursor(table)->movefirst(required(stack));
}

void GotoBottom(VmStack* stack, void* table) {
    TraceGuard trace("GotoBottom");
    cursor(table)->movelast(required(stack));
}

void GotoRecord(VmStack* stack, void* table, size_t record) {
    TraceGuard trace("GotoRecord");
    cursor(table)->go(required(stack), static_cast<int64_t>(record));
}

void GotoEof(void* table) {
    TraceGuard trace("GotoEof");
    cursor(table)->movetoeof();
}

// A direction other than forward and backward, and a count of 0, are the
// caller's mistakes: both are refused with 11.
void Skip(VmStack* stack, void* table, SkipDir direction, size_t n) {
    TraceGuard trace("Skip");
    Table_Object* t = cursor(table);
    required(stack);
    if (n == 0) throw RuntimeError(error_invalid_argument);
    if (direction == skip_forward) t->movenext(stack, n);
    else if (direction == skip_backward) t->moveprevious(stack, n);
    else throw RuntimeError(error_invalid_argument);
}

bool Bof(void* table) {
    TraceGuard trace("Bof");
    return cursor(table)->bof();
}

bool Eof(void* table) {
    TraceGuard trace("Eof");
    return cursor(table)->eof();
}

size_t RecordNumber(void* table) {
    TraceGuard trace("RecordNumber");
    return cursor(table)->recno();
}

size_t RecordCount(void* table) {
    TraceGuard trace("RecordCount");
    return cursor(table)->reccount();
}

bool IsRecordDeleted(void* table) {
    TraceGuard trace("IsRecordDeleted");
    return cursor(table)->deleted();
}

bool SeekRawKey(VmStack* stack, void* table, char const* key, size_t length, SeekRng rng,
                SeekDir direction, bool near) {
    TraceGuard trace("SeekRawKey");
    Table_Object* t = cursor(table);
    if (key == nullptr) throw RuntimeError(error_invalid_argument);
    return t->seek(required(stack), key, length, rng, direction, near);
}

void SetScope(VmStack* stack, void* table, char const* key, size_t length, SeekDir side,
              SeekRng rng) {
    TraceGuard trace("SetScope");
    Table_Object* t = cursor(table);
    t->set_scope_to(required(stack), byte_run(key, length), length, side, rng);
}

// Bounds are cleared with SetScope and a SeekRng of 0; this changes nothing.
void ClearScope(VmStack* stack, void* table) {
    TraceGuard trace("ClearScope");
    required(stack);
    cursor(table);
}

// ---- indexes ----

size_t GetIndexCount(void* table) {
    TraceGuard trace("GetIndexCount");
    return cursor(table)->cnt_indizes();
}

// A tag number past the table's last tag raises 1683.
indexdef_st* GetIndexInfo(void* table, size_t tag) {
    TraceGuard trace("GetIndexInfo");
    internal_indexdef_st def;
    if (!cursor(table)->get_index_info(tag, &def)) throw RuntimeError(error_index_tag_not_found);
    auto* out = static_cast<indexdef_st*>(mem_alloc(sizeof(indexdef_st)));
    std::memset(out, 0, sizeof *out);
    try {
        out->name = copy_text(def.name);
        out->key_expression = copy_text(def.key_expression);
        out->for_expression = copy_text(def.for_expression);
        out->collation = copy_text(def.collation);
    } catch (...) {
        FreeIndexInfo(out);
        throw;
    }
    out->plain_field = static_cast<uint8_t>(def.plain_field);
    out->unique = def.unique;
    out->candidate = def.candidate;
    out->binary = def.binary;
    return out;
}

void FreeIndexInfo(indexdef_st* info) {
    TraceGuard trace("FreeIndexInfo");
    if (info == nullptr) return;
    mem_free(info->name);
    mem_free(info->collation);
    mem_free(info->key_expression);
    mem_free(info->for_expression);
    mem_free(info);
}

void SelectIndex(VmStack* stack, void* table, size_t tag) {
    TraceGuard trace("SelectIndex");
    cursor(table)->select_index(required(stack), tag, seek_forward);
}

void UnselectIndex(void* table) {
    TraceGuard trace("UnselectIndex");
    cursor(table)->unselect_index();
}

void GetIndexKey(void* table, char* buffer, size_t* length) {
    TraceGuard trace("GetIndexKey");
    Table_Object* t = cursor(table);
    size_t& size = *required(length);
    size = t->get_index_key(byte_run(buffer, size), size);
}

void EvalIndexKey(VmStack* stack, void* table, char* buffer, size_t* length) {
    TraceGuard trace("EvalIndexKey");
    Table_Object* t = cursor(table);
    size_t& size = *required(length);
    size = t->eval_index_key(required(stack), byte_run(buffer, size), size);
}

double GetIndexPos(void* table) {
    TraceGuard trace("GetIndexPos");
    return cursor(table)->get_index_pos();
}

// ---- fields ----

size_t GetFieldCount(void* table) {
    TraceGuard trace("GetFieldCount");
    return cursor(table)->cnt_fields();
}

size_t GetFieldNum(void* table, String const& name) {
    TraceGuard trace("GetFieldNum");
    Table_Object* t = cursor(table);
    std::string wanted = name.upper().u8str();
    fielddef_st def;
    for (size_t i = 0, n = t->cnt_fields(); i < n; ++i) {
        t->get_field_info(i, &def);
        if (String(def.name).upper().u8str() == wanted) return i;
    }
    throw RuntimeError(error_variable_not_found, name);
}

void GetFieldInfo(void* table, size_t field, fielddef_st* out) {
    TraceGuard trace("GetFieldInfo");
    cursor(table)->get_field_info(field, required(out));
}

size_t GetAutoIncStep(void* table, size_t field) {
    TraceGuard trace("GetAutoIncStep");
    fielddef_st def;
    cursor(table)->get_field_info(field, &def);
    return def.autoinc_step;
}

size_t GetNextAutoInc(void* table, size_t field) {
    TraceGuard trace("GetNextAutoInc");
    fielddef_st def;
    cursor(table)->get_field_info(field, &def);
    return def.autoinc_next;
}

Charset const* GetTableCharset(void* table) {
    TraceGuard trace("GetTableCharset");
    return cursor(table)->charset;
}

size_t GetTableFileSize(void* table) {
    TraceGuard trace("GetTableFileSize");
    return static_cast<size_t>(cursor(table)->file_length());
}

int64_t TableCreateTime(void* table) {
    TraceGuard trace("TableCreateTime");
    File* file = table_file(table);
    return file != nullptr ? file->creation_time() : 0;
}

int64_t TableLastModified(void* table) {
    TraceGuard trace("TableLastModified");
    File* file = table_file(table);
    return file != nullptr ? file->last_write_time() : 0;
}

void GetFieldVariant(void* table, size_t field, Variant* out) {
    TraceGuard trace("GetFieldVariant");
    cursor(table)->get_value(field16(field), required(out));
}

bool IsFieldNull(void* table, size_t field) {
    TraceGuard trace("IsFieldNull");
    return field_value(table, field).is_null();
}

bool GetFieldLogical(void* table, size_t field) {
    TraceGuard trace("GetFieldLogical");
    Variant v = field_value(table, field);
    if (v.type == type_true) return true;
    if (v.type == type_false || v.type == type_null) return false;
    throw RuntimeError(error_operand_type_mismatch);
}

int GetFieldInt32(void* table, size_t field) {
    TraceGuard trace("GetFieldInt32");
    Variant v = field_value(table, field);
    return static_cast<int>(static_cast<int64_t>(v));
}

double GetFieldDouble(void* table, size_t field) {
    TraceGuard trace("GetFieldDouble");
    Variant v = field_value(table, field);
    return static_cast<double>(v);
}

void GetFieldDateYMD(void* table, size_t field, size_t* year, size_t* month, size_t* day, bool*) {
    TraceGuard trace("GetFieldDateYMD");
    for (size_t* part : {year, month, day}) required(part);
    date_st date = field_value(table, field);  // another type: 107
    int y, m, d;
    unserial_julian_date(date, &y, &m, &d);
    *year = static_cast<size_t>(static_cast<int64_t>(y));
    *month = static_cast<size_t>(m);
    *day = static_cast<size_t>(d);
}

void GetFieldDateTimeYMDHIS(void* table, size_t field, size_t* year, size_t* month, size_t* day,
                            size_t* hour, size_t* minute, size_t* second, bool*) {
    TraceGuard trace("GetFieldDateTimeYMDHIS");
    for (size_t* part : {year, month, day, hour, minute, second}) required(part);
    datetime_st stamp = field_value(table, field);  // another type: 107
    int y, mo, d, h, mi, s, ms;
    unserial_julian_date(stamp, &y, &mo, &d, &h, &mi, &s, &ms);
    *year = static_cast<size_t>(static_cast<int64_t>(y));
    *month = static_cast<size_t>(mo);
    *day = static_cast<size_t>(d);
    *hour = static_cast<size_t>(h);
    *minute = static_cast<size_t>(mi);
    *second = static_cast<size_t>(s);
}

void GetFieldText(void* table, size_t field, char* buffer, size_t* length,
                  Charset const** charset) {
    TraceGuard trace("GetFieldText");
    Charset const* table_charset = nullptr;
    if (charset == nullptr) charset = &table_charset;  // no wish: the table's
    Table_Object* t = cursor(table);
    t->get_chars(field16(field), byte_run(buffer, *required(length)), length, charset);
}

void GetFieldMoneyString(void* table, size_t field, char* buffer, size_t* length) {
    TraceGuard trace("GetFieldMoneyString");
    Charset const* cs = nullptr;
    Table_Object* t = cursor(table);
    t->get_chars(field16(field), byte_run(buffer, *required(length)), length, &cs);
}

// More bytes than the buffer holds: the first *length are copied and
// *length is left as it was.
void GetFieldBinary(void* table, size_t field, char* buffer, size_t* length) {
    TraceGuard trace("GetFieldBinary");
    Variant v = field_value(table, field);
    if (v.type != type_string) throw RuntimeError(error_operand_type_mismatch);
    buffer = byte_run(buffer, *required(length));
    String const& s = v.string();
    if (s.size() > *length) {
        std::memcpy(buffer, s.read(), *length);
        return;
    }
    std::memcpy(buffer, s.read(), s.size());
    *length = s.size();
}

size_t GetMemoSize(void* table, size_t field) {
    TraceGuard trace("GetMemoSize");
    return cursor(table)->get_memo_size(field16(field));
}

void SetFieldNull(void* table, size_t field) {
    TraceGuard trace("SetFieldNull");
    record_to_change(table)->set_field_null(field16(field));
}

void SetFieldLogical(void* table, size_t field, bool value) {
    TraceGuard trace("SetFieldLogical");
    record_to_change(table)->set_field_bool(field16(field), value);
}

void SetFieldInt32(void* table, size_t field, int value) {
    TraceGuard trace("SetFieldInt32");
    record_to_change(table)->set_field_integer(field16(field),
                                               integer_type_st{static_cast<int64_t>(value)});
}

void SetFieldDouble(void* table, size_t field, double value) {
    TraceGuard trace("SetFieldDouble");
    record_to_change(table)->set_field_numeric(field16(field),
                                               numeric_type_st{value, ~uint64_t{0}});
}

void SetFieldMoneyString(void* table, size_t field, char const* text, size_t length) {
    TraceGuard trace("SetFieldMoneyString");
    unsigned short f = field16(field);
    money_type_st money;
    text = byte_run(text, length);
    if (int rc = string_to_money(text, length, Charset::utf8, &money, U'.')) throw RuntimeError(rc);
    record_to_change(table)->set_field_money(f, money);
}

void SetFieldText(void* table, size_t field, char const* text, size_t length,
                  Charset const* charset) {
    TraceGuard trace("SetFieldText");
    Table_Object* t = record_to_change(table);
    Charset const* given = charset != nullptr ? charset : t->charset;
    t->set_field_string(field16(field), String::fromBytes(byte_run(text, length), length, given));
}

void SetFieldBinary(void* table, size_t field, char const* bytes, size_t length) {
    TraceGuard trace("SetFieldBinary");
    Table_Object* t = record_to_change(table);
    t->set_field_string(field16(field),
                        String::fromBytes(byte_run(bytes, length), length, Charset::binary));
}

void SetFieldDateYMD(void* table, size_t field, int64_t year, size_t month, size_t day, bool) {
    TraceGuard trace("SetFieldDateYMD");
    unsigned short f = field16(field);
    date_st date = exact_date(year, month, day);
    record_to_change(table)->set_field_date(f, date);
}

// The time of day is whole hours 0-23, minutes 0-59 and seconds 0-59.
void SetFieldDateTimeYMDHIS(void* table, size_t field, int64_t year, size_t month, size_t day,
                            size_t hour, size_t minute, size_t second) {
    TraceGuard trace("SetFieldDateTimeYMDHIS");
    unsigned short f = field16(field);
    exact_date(year, month, day);
    datetime_st stamp;
    if (int rc = serial_julian_date(year_part(year), date_part(month), date_part(day),
                                    date_part(hour), date_part(minute), date_part(second), &stamp))
        throw RuntimeError(rc);
    record_to_change(table)->set_field_datetime(f, stamp);
}

void SetFieldReadonly(void* table, size_t field, bool readonly) {
    TraceGuard trace("SetFieldReadonly");
    cursor(table)->set_field_readonly(field16(field), readonly);
}

// ---- records and locks ----

void BeginAppendRecord(void* table, int) {
    TraceGuard trace("BeginAppendRecord");
    cursor(table)->begin_append();
}

void DeleteRecord(void* table) {
    TraceGuard trace("DeleteRecord");
    record_to_change(table)->delete_record();
}

void TableUpdate(VmStack* stack, void* table, int) {
    TraceGuard trace("TableUpdate");
    cursor(table)->update(required(stack));
}

void TableRevert(void* table, int) {
    TraceGuard trace("TableRevert");
    cursor(table)->revert();
}

bool LockCurrentRecord(VmStack* stack, void* table, LockState& out) {
    TraceGuard trace("LockCurrentRecord");
    return cursor(table)->lock(required(stack), out);
}

bool IsCurrentRecordLocked(void* table) {
    TraceGuard trace("IsCurrentRecordLocked");
    return cursor(table)->isrlocked();
}

void UnlockCurrentRecord(void* table) {
    TraceGuard trace("UnlockCurrentRecord");
    cursor(table)->unlock();
}

void UnlockAll(void* table) {
    TraceGuard trace("UnlockAll");
    cursor(table)->unlock_all();
}

}  // namespace tarvokit
