// Table_Object_TarvoDbf: the cursor over a .dbf table held by a DbfFile.
//
// `use` opens an existing table, `create` a new one or an in-memory cursor
// table (dbf_cursor_open.cpp); the slots hand over to the DbfFile and turn
// its exceptions into language errors (dbf_cursor_slots.cpp). Field and tag
// numbers from callers are checked here, before the engine sees them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tables/cursor/table_object.h"
#include "tables/dbf/expression_host.h"

namespace tarvokit {

class DbfFile;
struct DbfField;
struct VmState;

// One column a rebuild copies: source field number to target field number.
struct column_map_st {
    uint64_t source;
    uint64_t target;
};

class Table_Object_TarvoDbf final : public Table_Object, public ExpressionHost {
public:
    Table_Object_TarvoDbf(Class* cls, int kind, DbfFile* table) noexcept;
    ~Table_Object_TarvoDbf() override;

    static object_ptr<Table_Object> use(VmStack* stack, String path, bool shared, bool noupdate);
    static object_ptr<Table_Object> create(VmStack* stack, String path,
                                           createopts_st const* options, fielddef_st* fields,
                                           size_t count);
    // Rebuilds the field maps and the charset from the DbfFile.
    void internal_open(VmState* vm);

    void get_value(unsigned short field, Variant* out) override;
    void get_old_value(unsigned short field, Variant* out) override;
    void get_blank(unsigned short field, Variant* out) override;
    void get_chars(unsigned short field, char* buffer, size_t* length,
                   Charset const** charset) override;
    size_t get_memo_size(unsigned short field) override;
    void movetoeof() override;
    void drop_all_indizes(VmStack* stack) override;
    void drop_index(VmStack* stack, String const& tag) override;
    File const* get_file() override;
    int64_t file_length() override;
    int close(bool flag) override;
    void get_field_info(size_t field, fielddef_st* out) override;
    int get_field_type(size_t field) override;
    size_t cnt_fields() override;
    bool deleted() override;
    void set_field_null(unsigned short field) override;
    void set_field_integer(unsigned short field, integer_type_st value) override;
    void set_field_numeric(unsigned short field, numeric_type_st value) override;
    void set_field_bool(unsigned short field, bool value) override;
    void set_field_string(unsigned short field, String value) override;
    void set_field_datetime(unsigned short field, datetime_st const& value) override;
    void set_field_date(unsigned short field, date_st const& value) override;
    void set_field_money(unsigned short field, money_type_st value) override;
    void set_field_readonly(unsigned short field, bool readonly) override;
    void go(VmStack* stack, int64_t record) override;
    bool bof_lowlevel() override;
    bool eof_lowlevel() override;
    bool lock_lowlevel() override;
    bool isrlocked(size_t record) override;
    bool isrlocked() override;
    bool unlock() override;
    void unlock_all() override;
    void begin_append() override;
    void delete_record() override;
    void recall_record() override;
    void create_index(VmStack* stack, createopts_st const* options,
                      internal_indexdef_st const* def) override;
    void select_index_tag(VmStack* stack, String tag, SeekDir dir) override;
    void select_index(VmStack* stack, size_t tag, SeekDir dir) override;
    bool is_index_scan() override;
    void unselect_index() override;
    size_t cnt_indizes() override;
    bool get_index_info(size_t tag, internal_indexdef_st* out) override;
    bool get_current_index_info(internal_indexdef_st* out) override;
    size_t create_index_key(Variant const* value, char* buffer, size_t capacity,
                            bool full) override;
    size_t eval_index_key(VmStack* stack, char* buffer, size_t capacity) override;
    size_t get_index_key(char* buffer, size_t capacity) override;
    double get_index_pos() override;
    SeekDir get_index_dir() override;
    size_t get_leaf_num_keys() override;
    size_t get_leaf_key_num() override;
    size_t get_compact_max_prefix() override;
    size_t get_compact_max_suffix() override;
    bool descending() override;
    void copyto(VmStack* stack, String const& path, bool with_indexes) override;
    void add_column(VmStack* stack, DataSession_Object* session, fielddef_st const* def) override;
    void drop_column(VmStack* stack, DataSession_Object* session, String const& name) override;
    void pack(VmStack* stack, DataSession_Object* session) override;
    void zap(VmStack* stack, DataSession_Object* session) override;
    void reindex(VmStack* stack) override;
    void remove() override;
    bool seek_record(Variant const* key, size_t record) override;
    bool seek_lowlevel(VmStack* stack, char const* key, size_t length, SeekRng rng, SeekDir dir,
                       bool near) override;
    size_t recno() override;
    size_t reccount() override;
    void last_modified_yyyymmdd(int* year, int* month, int* day) override;
    String filename() override;
    int get_version() override;
    int codepage() override;
    void update(VmStack* stack) override;
    void revert() override;
    int64_t get_idx_leaf_offset() override;
    void movefirst_lowlevel() override;
    void movenext_lowlevel() override;
    void moveprevious_lowlevel() override;
    void movelast_lowlevel() override;

    DbfFile* dbf() const noexcept { return dbf_; }

    // Key and FOR expressions of the table's tags, compiled and run with
    // this cursor as the table field names resolve against
    // (dbf_cursor_tags.cpp).
    Program const* compile_expression_text(String const& text) override;
    void run_expression(Program const* program, Variant* out) override;
    ExpressionReads reads_of(Program const* program) override;  // expression_reads.cpp
    // The stack expressions run on when no evaluation is under way: the one
    // that opened the cursor.
    void set_home_stack(VmStack* stack) noexcept { home_stack_ = stack; }

private:
    // The field reader of the cursor's layout (vm/table_host.h): get_value
    // without its virtual call. The fields whose decoders cannot fail the
    // interpreter reads itself, through the layout's direct reads.
    static void read_field(Table_Object* cursor, uint16_t field, Variant* out);
    // Fills the layout's direct reads from the open table's fields (none
    // without a table); with every change of dbf_ and its fields.
    void refresh_direct_reads();

    // The tags of the table's structural index (dbf_cursor_tags.cpp).
    void open_structural_index(VmStack* stack);
    size_t tag_count() const;
    Index* tag_at(size_t n) const;
    Index* tag_named(String const& name) const;

    // 26 when no tag controls the order.
    Index* need_order() const;
    // The field's name in the table's character set.
    String field_name(DbfField const* field) const;
    bool is_memo_field(size_t field) const;
    [[noreturn]] void raise_memo_damage() const;

    // The innermost evaluating stack of this thread, else the home stack.
    VmStack* evaluation_stack() const noexcept;

    // Structure operations (dbf_cursor_structure.cpp).
    // 110 for a shared table, 1718 for a read-only one.
    void write_checks();
    std::vector<internal_indexdef_st> tag_descriptions(VmStack* stack);
    std::vector<fielddef_st> field_definitions();
    // A new table beside the old one with `defs`, the records copied
    // through `map` (mode: none, live ones, all), the tags built again;
    // then takeover and GO TOP.
    void rebuild(VmStack* stack, DataSession_Object* session, std::vector<fielddef_st>& defs,
                 std::vector<column_map_st> const& map, int mode);
    void build_tags(VmStack* stack, std::vector<internal_indexdef_st> const& tags,
                    DbfFile* target);
    void takeover(VmStack* stack, DataSession_Object* session, DbfFile* rebuilt);
    void reopen(VmStack* stack, std::string const& path, int flags);
    void restore_position(VmStack* stack, Index* order, bool at_eof, uint64_t record);

    DbfFile* dbf_;  // owned
    VmStack* home_stack_ = nullptr;
    // The layout's direct reads, by field number.
    std::vector<int32_t> plain_integer_at_;
    std::vector<FieldDecoder> decoders_;
};

// The path rules of USE, CREATE and COPY TO: a plain name (no root, no
// extension) when required, else 11; a bare name under the current
// directory; ".dbf" when there is no extension.
std::filesystem::path makeDbfPath(String text, bool plain_name);

// The rename a rebuild's takeover moves files with (std::rename); tests put
// a failing one in its place to check that every step can be undone.
extern int (*takeover_rename)(char const* from, char const* to);

}  // namespace tarvokit
