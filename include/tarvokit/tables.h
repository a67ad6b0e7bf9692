// The exported table functions: plug-ins and host programs open, create,
// move through, read, change and close tables without the language. A
// table is an opaque handle; every function raises the language error of
// the cursor operation it calls (RuntimeError) and nothing else.
//
// A null pointer that a function would read or write through (the handle,
// the stack, an out-parameter, a list with entries, a tag's name or key
// expression) raises 11; a run of bytes with its length may be null when
// the length is 0, except SeekRawKey's key, which a seek always needs. A
// field write or DeleteRecord at the end-of-file position, with no record
// begun by BeginAppendRecord, raises 5: there is no record to change.
//
// A handle belongs to the runtime whose stack opened it: ReleaseRuntime
// closes the tables its handles still hold (entry.h). A handle names its
// table until CloseTable or ReleaseRuntime; after that, like any value
// OpenTable and CreateTable never returned, it names nothing, and every
// function given it raises 11 and touches no table.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tarvokit/export.h"
#include "tarvokit/string.h"
#include "tarvokit/table_defs.h"
#include "tarvokit/table_enums.h"

namespace tarvokit {

class VmStack;
class Variant;
class Charset;

// An index tag as a plain record; texts UTF-8 and zero-terminated.
struct indexdef_st {
    char* name;
    char* key_expression;
    uint8_t plain_field;  // 0: the key is one field of the table (GetIndexInfo only)
    uint8_t pad1[7];
    char* for_expression;  // CreateTable: null = none
    char* collation;       // CreateTable: null = none
    uint8_t unique;
    uint8_t candidate;
    uint8_t binary;
    uint8_t pad2[5];
};
static_assert(sizeof(indexdef_st) == 48);
static_assert(offsetof(indexdef_st, name) == 0);
static_assert(offsetof(indexdef_st, key_expression) == 8);
static_assert(offsetof(indexdef_st, plain_field) == 16);
static_assert(offsetof(indexdef_st, for_expression) == 24);
static_assert(offsetof(indexdef_st, collation) == 32);
static_assert(offsetof(indexdef_st, unique) == 40);
static_assert(offsetof(indexdef_st, candidate) == 41);
static_assert(offsetof(indexdef_st, binary) == 42);

// Table life.
TARVOKIT_API void* OpenTable(VmStack* stack, String const& path);
TARVOKIT_API void* CreateTable(VmStack* stack, String const& path, createopts_st const* options,
                               fielddef_st* fields, size_t field_count, indexdef_st* indexes,
                               size_t index_count);
// The handle names nothing afterwards, also when the close raises an error.
TARVOKIT_API void CloseTable(VmStack* stack, void* table);
TARVOKIT_API void DropTable(VmStack* stack, String const& path);
TARVOKIT_API void RenameTable(VmStack* stack, String const& from, String const& to);
TARVOKIT_API void SetDeleted(VmStack* stack, bool on);

// Moving and positions.
TARVOKIT_API void GotoTop(VmStack* stack, void* table);
TARVOKIT_API void GotoBottom(VmStack* stack, void* table);
TARVOKIT_API void GotoRecord(VmStack* stack, void* table, size_t record);
TARVOKIT_API void GotoEof(void* table);
TARVOKIT_API void Skip(VmStack* stack, void* table, SkipDir direction, size_t n);
TARVOKIT_API bool Bof(void* table);
TARVOKIT_API bool Eof(void* table);
TARVOKIT_API size_t RecordNumber(void* table);
TARVOKIT_API size_t RecordCount(void* table);
TARVOKIT_API bool IsRecordDeleted(void* table);
TARVOKIT_API bool SeekRawKey(VmStack* stack, void* table, char const* key, size_t length,
                             SeekRng rng, SeekDir direction, bool near);
TARVOKIT_API void SetScope(VmStack* stack, void* table, char const* key, size_t length,
                           SeekDir side, SeekRng rng);
// Changes nothing (SetScope with a SeekRng of 0 clears a bound); checks its
// arguments as the others do.
TARVOKIT_API void ClearScope(VmStack* stack, void* table);

// Indexes.
TARVOKIT_API size_t GetIndexCount(void* table);
TARVOKIT_API indexdef_st* GetIndexInfo(void* table, size_t tag);
TARVOKIT_API void FreeIndexInfo(indexdef_st* info);
TARVOKIT_API void SelectIndex(VmStack* stack, void* table, size_t tag);
TARVOKIT_API void UnselectIndex(void* table);
TARVOKIT_API void GetIndexKey(void* table, char* buffer, size_t* length);
TARVOKIT_API void EvalIndexKey(VmStack* stack, void* table, char* buffer, size_t* length);
TARVOKIT_API double GetIndexPos(void* table);

// Fields (numbered from 0).
TARVOKIT_API size_t GetFieldCount(void* table);
TARVOKIT_API size_t GetFieldNum(void* table, String const& name);
TARVOKIT_API void GetFieldInfo(void* table, size_t field, fielddef_st* out);
TARVOKIT_API size_t GetAutoIncStep(void* table, size_t field);
TARVOKIT_API size_t GetNextAutoInc(void* table, size_t field);
TARVOKIT_API Charset const* GetTableCharset(void* table);
TARVOKIT_API size_t GetTableFileSize(void* table);
// Times of the table's file in seconds since 1970-01-01 UTC; 0 when the
// file system does not keep them (and for in-memory tables).
TARVOKIT_API int64_t TableCreateTime(void* table);
TARVOKIT_API int64_t TableLastModified(void* table);
TARVOKIT_API void GetFieldVariant(void* table, size_t field, Variant* out);
TARVOKIT_API bool IsFieldNull(void* table, size_t field);
TARVOKIT_API bool GetFieldLogical(void* table, size_t field);
TARVOKIT_API int GetFieldInt32(void* table, size_t field);
TARVOKIT_API double GetFieldDouble(void* table, size_t field);
// A date field (GetFieldDateYMD) or a datetime field (GetFieldDateTimeYMDHIS)
// split into its Gregorian parts; an empty value gives zeros, milliseconds
// are dropped, a value of another type raises 107. The bool* is not written.
TARVOKIT_API void GetFieldDateYMD(void* table, size_t field, size_t* year, size_t* month,
                                  size_t* day, bool* unused);
TARVOKIT_API void GetFieldDateTimeYMDHIS(void* table, size_t field, size_t* year, size_t* month,
                                         size_t* day, size_t* hour, size_t* minute,
                                         size_t* second, bool* unused);
TARVOKIT_API void GetFieldText(void* table, size_t field, char* buffer, size_t* length,
                               Charset const** charset);
TARVOKIT_API void GetFieldMoneyString(void* table, size_t field, char* buffer, size_t* length);
TARVOKIT_API void GetFieldBinary(void* table, size_t field, char* buffer, size_t* length);
TARVOKIT_API size_t GetMemoSize(void* table, size_t field);
TARVOKIT_API void SetFieldNull(void* table, size_t field);
TARVOKIT_API void SetFieldLogical(void* table, size_t field, bool value);
TARVOKIT_API void SetFieldInt32(void* table, size_t field, int value);
TARVOKIT_API void SetFieldDouble(void* table, size_t field, double value);
// Currency text in UTF-8 with "." as the decimal point; text that is not a
// currency value raises its error number.
TARVOKIT_API void SetFieldMoneyString(void* table, size_t field, char const* text, size_t length);
TARVOKIT_API void SetFieldText(void* table, size_t field, char const* text, size_t length,
                               Charset const* charset);
TARVOKIT_API void SetFieldBinary(void* table, size_t field, char const* bytes, size_t length);
// Dates from Gregorian parts (0, 0, 0 is the empty date); parts that name
// no day of the calendar (February 29 of a common year, April 31, month 13)
// or no time of day (hour 24, minute or second 60) raise 2034 and leave the
// field as it was. The last argument of SetFieldDateYMD is not used.
TARVOKIT_API void SetFieldDateYMD(void* table, size_t field, int64_t year, size_t month,
                                  size_t day, bool unused);
TARVOKIT_API void SetFieldDateTimeYMDHIS(void* table, size_t field, int64_t year, size_t month,
                                         size_t day, size_t hour, size_t minute, size_t second);
TARVOKIT_API void SetFieldReadonly(void* table, size_t field, bool readonly);

// Records and locks.
TARVOKIT_API void BeginAppendRecord(void* table, int unused);
TARVOKIT_API void DeleteRecord(void* table);
TARVOKIT_API void TableUpdate(VmStack* stack, void* table, int unused);
TARVOKIT_API void TableRevert(void* table, int unused);
TARVOKIT_API bool LockCurrentRecord(VmStack* stack, void* table, LockState& out);
TARVOKIT_API bool IsCurrentRecordLocked(void* table);
TARVOKIT_API void UnlockCurrentRecord(void* table);
TARVOKIT_API void UnlockAll(void* table);

}  // namespace tarvokit
