// Table_Object: the cursor of one open table, the language object a work
// area holds.
//
// The class is abstract: its virtual operations, in a fixed slot order after
// Object's eight, are the storage operations of one kind of table
// (Table_Object_TarvoDbf is the one kind). The base class adds once what the
// language puts on top of a record file: the view (SET DELETED, the scope
// bounds of the controlling tag, the filter), GO TOP, GO BOTTOM and SKIP
// inside that view, BOF() and EOF() of the view, SEEK with FOUND() and SET
// NEAR, LOCATE and CONTINUE, and field access by field-name symbol.
// Expressions of the cursor run inside a TableContext (table_context.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "vm/objects/object.h"
#include "tables/index/index.h"
#include "tarvokit/string.h"
#include "tarvokit/table_defs.h"
#include "tarvokit/value_types.h"
#include "text/symtable.h"
#include "vm/table_host.h"

namespace tarvokit {

class Charset;
class DataSession_Object;
class File;
class Program;
struct internal_indexdef_st;

enum KeyOpt : int { key_exact = 1, key_partial = 2 };

// One scope bound: acceptance bits (0 no bound, bit 0 inclusive) and key.
struct ScopeBound {
    static constexpr size_t capacity = idx_key_capacity;
    int rng = 0;
    size_t length = 0;
    uint8_t key[capacity] = {};
};

// The table engine's side of the interpreter's TableHost (vm/table_host.h),
// connected by the Runtime when it is made.
TableHost& table_engine_host();

class Table_Object : public Object {
public:
    Table_Object(Class* cls, int kind);
    ~Table_Object() override;

    // ---- slots 3 and 5: fields by name ----
    void virtual_access(VmStack* stack, unsigned symbol, size_t argc, Variant* result) override;
    void virtual_assign(VmStack* stack, unsigned symbol, size_t argc) override;

    // ---- slots 8 to 81 ----
    virtual void get_value(unsigned short field, Variant* out) = 0;
    virtual void get_old_value(unsigned short field, Variant* out) = 0;
    virtual void get_blank(unsigned short field, Variant* out) = 0;
    virtual void get_chars(unsigned short field, char* buffer, size_t* length,
                           Charset const** charset) = 0;
    virtual size_t get_memo_size(unsigned short field) = 0;
    virtual void movetoeof() = 0;
    virtual void add_column(VmStack* stack, DataSession_Object* session, fielddef_st const* def);
    virtual void drop_column(VmStack* stack, DataSession_Object* session, String const& name);
    virtual void drop_all_indizes(VmStack* stack);
    virtual void drop_index(VmStack* stack, String const& tag);
    virtual void pack(VmStack* stack, DataSession_Object* session);
    virtual void zap(VmStack* stack, DataSession_Object* session);
    virtual void reindex(VmStack* stack);
    virtual File const* get_file() = 0;
    // The length of the table's file as other readers of it will find it
    // (a file grown ahead of its records is cut to its true length first);
    // 0 without a file.
    virtual int64_t file_length();
    virtual int close(bool flag) = 0;
    virtual void get_field_info(size_t field, fielddef_st* out) = 0;
    virtual int get_field_type(size_t field) = 0;
    virtual size_t cnt_fields() = 0;
    virtual bool deleted() = 0;
    virtual void set_field_null(unsigned short field) = 0;
    virtual void set_field_integer(unsigned short field, integer_type_st value) = 0;
    virtual void set_field_numeric(unsigned short field, numeric_type_st value) = 0;
    virtual void set_field_bool(unsigned short field, bool value) = 0;
    virtual void set_field_string(unsigned short field, String value) = 0;
    virtual void set_field_datetime(unsigned short field, datetime_st const& value) = 0;
    virtual void set_field_date(unsigned short field, date_st const& value) = 0;
    virtual void set_field_money(unsigned short field, money_type_st value) = 0;
    virtual void set_field_readonly(unsigned short field, bool readonly) = 0;
    virtual void go(VmStack* stack, int64_t record) = 0;
    virtual bool bof_lowlevel() = 0;
    virtual bool eof_lowlevel() = 0;
    virtual bool lock_lowlevel() = 0;
    virtual bool isrlocked(size_t record) = 0;
    virtual bool isrlocked() = 0;
    virtual bool unlock() = 0;
    virtual void unlock_all() = 0;
    virtual void begin_append() = 0;
    virtual void delete_record() = 0;
    virtual void recall_record() = 0;
    virtual void create_index(VmStack* stack, createopts_st const* options,
                              internal_indexdef_st const* def) = 0;
    virtual void select_index_tag(VmStack* stack, String tag, SeekDir dir) = 0;
    virtual void select_index(VmStack* stack, size_t tag, SeekDir dir) = 0;
    virtual bool is_index_scan() = 0;
    virtual void unselect_index() = 0;
    virtual size_t cnt_indizes() = 0;
    virtual bool get_index_info(size_t tag, internal_indexdef_st* out) = 0;
    virtual bool get_current_index_info(internal_indexdef_st* out) = 0;
    virtual size_t create_index_key(Variant const* value, char* buffer, size_t capacity,
                                    bool full) = 0;
    virtual size_t eval_index_key(VmStack* stack, char* buffer, size_t capacity) = 0;
    virtual size_t get_index_key(char* buffer, size_t capacity) = 0;
    virtual double get_index_pos() = 0;
    virtual SeekDir get_index_dir() = 0;
    virtual size_t get_leaf_num_keys() = 0;
    virtual size_t get_leaf_key_num() = 0;
    virtual size_t get_compact_max_prefix() = 0;
    virtual size_t get_compact_max_suffix() = 0;
    // A tag controls the order and the order runs descending (the tag's own
    // direction, or the one SET ORDER TO ... ASCENDING/DESCENDING chose).
    virtual bool descending() = 0;
    virtual void copyto(VmStack* stack, String const& path, bool with_indexes) = 0;
    virtual void remove() = 0;
    virtual bool seek_record(Variant const* key, size_t record) = 0;
    virtual bool seek_lowlevel(VmStack* stack, char const* key, size_t length, SeekRng rng,
                               SeekDir dir, bool near) = 0;
    virtual size_t recno() = 0;
    virtual size_t reccount() = 0;
    virtual void last_modified_yyyymmdd(int* year, int* month, int* day) = 0;
    virtual String filename() = 0;
    virtual int get_version() = 0;
    virtual int codepage() = 0;
    virtual void update(VmStack* stack) = 0;
    virtual void revert() = 0;
    virtual int64_t get_idx_leaf_offset();
    virtual void movefirst_lowlevel() = 0;
    virtual void movenext_lowlevel() = 0;
    virtual void moveprevious_lowlevel() = 0;
    virtual void movelast_lowlevel() = 0;

    // ---- opening (dbf_cursor_open.cpp) ----
    static object_ptr<Table_Object> use(VmStack* stack, String path, bool shared, bool noupdate);
    static object_ptr<Table_Object> create(VmStack* stack, String path,
                                           createopts_st const* options, fielddef_st* fields,
                                           size_t count);

    // ---- the view and its moves (table_view.cpp) ----
    // BOF() and EOF() of the view: the file's own, or past the scope bound
    // of that side (only a bound needs the key, out of line).
    bool bof() { return bof_lowlevel() || (low.rng != 0 && before_low_bound()); }
    bool eof() { return eof_lowlevel() || (high.rng != 0 && beyond_high_bound()); }
    void movefirst(VmStack* stack);
    void movelast(VmStack* stack);
    void movenext(VmStack* stack, size_t n);
    // RuntimeError 4, SKIP from EOF.
    [[noreturn]] static void throw_end_of_file();
    // The view hides no record: no scope bounds, no filter, and SET DELETED
    // off (`set_deleted`, the session's setting). SKIP 1 is then one step
    // of the file or the controlling tag (cursor/full_view_step.h).
    bool shows_every_record(bool set_deleted) const noexcept {
        return low.rng == 0 && high.rng == 0 && filter_ == nullptr && !set_deleted;
    }
    void moveprevious(VmStack* stack, size_t n);
    bool seek(VmStack* stack, char const* key, size_t length, SeekRng rng, SeekDir dir, bool near);
    bool seek(VmStack* stack, Variant const* key, KeyOpt opt, SeekRng rng, SeekDir dir, bool near);
    // side 1 the low, 2 the high bound; rng 0 clears it. 11 for a key over
    // the bound's capacity.
    void set_scope_to(VmStack* stack, char const* key, size_t length, SeekDir side, SeekRng rng);
    bool lock(VmStack* stack, LockState& out);

    // ---- LOCATE, CONTINUE and SET FILTER (table_locate.cpp) ----
    void locate_for(VmStack* stack, String const& for_text, bool rest);
    void locate_for_while(VmStack* stack, String const& for_text, String const& while_text);
    void locate_continue(VmStack* stack);
    void set_filter_to(VmStack* stack, String const& text);
    void set_filter_to();
    bool has_filter() const noexcept { return filter_ != nullptr; }

    // ---- fields by symbol (table_object.cpp) ----
    int get_field_by_symbol_id(unsigned symbol) const;
    // 0 for a field number the table does not have.
    unsigned get_symbol_id_by_field(size_t field) const;
    void set_field(unsigned short field, Variant const* value);
    // REPLACE of one field, by every way a program writes it (REPLACE with
    // or without IN, alias.field = value): sets the field named by `symbol`
    // and commits at once unless the cursor buffers, so the next move cannot
    // drop the change. RuntimeError 12 naming the field when the table has
    // none of that name.
    void replace_field(VmStack* stack, unsigned symbol, Variant const* value);
    int get_buffering() const noexcept { return buffering_; }
    // The field layout the interpreter reads plain names by (its serial new
    // when the cursor is made and when its fields are named again).
    CursorLayout const* field_layout() const noexcept { return &field_layout_; }

    // Runs a compiled expression with this cursor as the current table.
    void evaluate(VmStack* stack, Program const* program, Variant* result);

    int kind;
    Charset const* charset = nullptr;
    bool found = false;
    SymbolName alias;
    bool AutoIncError = true;
    ScopeBound low;
    ScopeBound high;

protected:
    // Whether the current record is inside the view: not hidden by SET
    // DELETED, inside the scope bounds, accepted by the filter. A view with
    // neither bounds nor filter needs no more than the deletion mark.
    bool record_in_range(VmStack* stack) {
        if (deleted_hidden(stack)) return false;
        return (low.rng == 0 && high.rng == 0 && filter_ == nullptr) ||
               record_in_bounds_and_filter(stack);
    }
    // The view hides no record: no bounds, no filter, SET DELETED off.
    bool shows_every_record(VmStack* stack) const noexcept;
    // 11 for a field number at or beyond the field count.
    void check_field(size_t field);

    // A new serial for the field layout, after the fields were named again.
    void renew_field_layout() noexcept;

    std::map<unsigned, int> fields_by_symbol_;
    std::map<size_t, unsigned> symbols_by_field_;
    // The latest answers of get_field_by_symbol_id, by the low bits of the
    // symbol (symbol 0 names nothing): REPLACE asks for the same few fields
    // record after record. Emptied with every new field layout.
    struct FieldMemo {
        unsigned symbol = 0;
        int field = -1;
    };
    static constexpr unsigned field_memo_size = 8;
    mutable FieldMemo field_memo_[field_memo_size];
    int buffering_ = 1;
    CursorLayout field_layout_;

private:
    // The search of LOCATE and CONTINUE from the current record.
    void search_for(VmStack* stack);
    void search_for_while(VmStack* stack);
    bool before_low_bound();
    bool beyond_high_bound();
    // SET DELETED is on in the stack's session and the record is deleted.
    bool deleted_hidden(VmStack* stack);
    bool record_in_bounds_and_filter(VmStack* stack);
    // Whether a bound's key compares outside: `sign` is the side (-1 low).
    bool outside_bound(ScopeBound const& bound, uint8_t const* key, size_t length, int sign) const;

    Program const* filter_ = nullptr;
    Program const* for_ = nullptr;
    Program const* while_ = nullptr;
};

}  // namespace tarvokit
