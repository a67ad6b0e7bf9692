// The data-definition statements: CREATE TABLE and CREATE CURSOR, ALTER
// TABLE ... ADD COLUMN and DROP COLUMN, DROP TABLE, RENAME TABLE and
// COPY TO. The handlers decode the argument lists the compiler builds and
// hand them to the data session, the cursor or the table-file functions;
// the table logic and its errors live in those layers. Table names arrive
// there with "\" read as "/".
//
// A column definition arrives as seven values: name, type code, width or
// .NULL., decimals or .NULL., NEXTVALUE or .NULL., STEP or .NULL., flags.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "builtins/builtin_arguments.h"
#include "services/canonical_path.h"
#include "services/file.h"
#include "tables/cursor/table_object.h"
#include "tables/data_session.h"
#include "tables/dbf/table_files.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/table_defs.h"
#include "tarvokit/trace.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

constexpr uint64_t values_per_column = 7;

// The flag bits of a column definition.
enum ColumnFlag : int64_t {
    column_null = 1,
    column_not_null = 2,  // written, but a column is nullable only with NULL
    column_nocptrans = 4,
    column_autoinc = 8,
};

enum TableKind : int64_t { kind_table = 1, kind_cursor = 2 };

// The column name converted to `target` into the definition. A name that
// cannot be converted, that does not fit the 88-byte name field with its
// terminator, or that holds a zero byte, is an invalid field name: cutting
// it could split a character or make two names equal.
void fill_name(fielddef_st& def, Variant const* value, Charset const* target) {
    if (value->type != type_string) throw RuntimeError(error_invalid_argument);
    String name = value->string();
    try {
        name.convert(target, ConNone, CstranStop);
    } catch (cstran_chars_lost const&) {
        throw RuntimeError(error_invalid_field_name);
    } catch (string_buffer_invalid_exception const&) {
        throw RuntimeError(error_invalid_field_name);
    }
    if (name.size() >= sizeof def.name || std::memchr(name.read(), 0, name.size()) != nullptr)
        throw RuntimeError(error_invalid_field_name);
    std::memcpy(def.name, name.read(), name.size());
}

// A width or decimals value: omitted for .NULL.; a negative one is invalid.
void fill_size(Variant const* value, uint8_t* omitted, uint64_t* size) {
    if (is_null_argument(value)) {
        *omitted = 1;
        return;
    }
    int64_t n = static_cast<integer_type_st>(*value).value;
    if (n < 0) throw RuntimeError(error_invalid_field_width);
    *size = static_cast<uint64_t>(n);
}

// An autoincrement value, when given and not .NULL.
void fill_optional(Variant const* value, uint8_t* given, uint64_t* out) {
    if (is_null_argument(value)) return;
    *out = static_cast<uint64_t>(static_cast<integer_type_st>(*value).value);
    *given = 1;
}

// The definition whose seven values start at argument `first`.
fielddef_st column_definition(VmStack* stack, uint64_t first, Charset const* name_charset) {
    fielddef_st def;
    std::memset(&def, 0, sizeof def);
    fill_name(def, argument(stack, first), name_charset);
    int64_t type = count_argument(stack, first + 1);
    if (type < 1 || type > 14) throw RuntimeError(error_invalid_argument);
    def.type = static_cast<uint8_t>(type);
    fill_size(argument(stack, first + 2), &def.width_omitted, &def.width);
    fill_size(argument(stack, first + 3), &def.decimals_omitted, &def.decimals);
    fill_optional(argument(stack, first + 4), &def.autoinc_next_given, &def.autoinc_next);
    fill_optional(argument(stack, first + 5), &def.autoinc_step_given, &def.autoinc_step);
    int64_t flags = count_argument(stack, first + 6);
    def.null_mode = (flags & column_null) != 0 ? 1 : 0;
    def.nocptrans = (flags & column_nocptrans) != 0 ? 1 : 0;
    def.autoincrement = (flags & column_autoinc) != 0 ? 1 : 0;
    return def;
}

// The `count` definitions (argument `count_at`) that follow it; 11 when the
// list holds fewer values than that.
std::vector<fielddef_st> column_definitions(VmStack* stack, uint64_t argc, uint64_t count_at,
                                            Charset const* name_charset) {
    if (argc < count_at) throw RuntimeError(error_invalid_argument);
    int64_t count = count_argument(stack, count_at);
    if (count < 0 || static_cast<uint64_t>(count) > (argc - count_at) / values_per_column)
        throw RuntimeError(error_invalid_argument);
    std::vector<fielddef_st> defs;
    defs.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
        defs.push_back(column_definition(
            stack, count_at + 1 + static_cast<uint64_t>(i) * values_per_column, name_charset));
    return defs;
}

// ALTER TABLE's cursor: the work area holding `name` as an alias; else the
// file `name` opened exclusively for update in the lowest free work area,
// which becomes the current one and keeps the table afterwards.
Table_Object* altered_table(VmStack* stack, String const& name) {
    DataSession_Object* session = current_session(stack);
    Symtable* symtable = vm_symbol_table(stack);
    int area = 0;
    if (session->resolve(name, symtable, &area)) {
        if (Table_Object* cursor = session->cursor_in(area)) return cursor;
    }
    area = session->select(0);
    if (area == 0) throw RuntimeError(error_table_number_invalid);
    object_ptr<Table_Object> opened = Table_Object::use(stack, name, false, false);
    std::string stem = std::filesystem::path(opened->filename().u8str()).stem().string();
    session->assign(opened, symtable, String(stem.c_str()), area, false);
    return session->cursor_in(area);
}

// The file functions' own failures as language errors, each naming the
// table: a file another process holds is access denied, any other failure
// a missing file.
template <class Fn>
void table_file_call(String const& name, Fn&& fn) {
    try {
        fn();
    } catch (file_sharing_violation const&) {
        throw RuntimeError(error_file_access_denied, name);
    } catch (file_access_denied const&) {
        throw RuntimeError(error_file_access_denied, name);
    } catch (file_error const&) {
        throw RuntimeError(error_file_does_not_exist, name);
    }
}

// Whether the file COPY TO would write is the file of a table open in the
// session: replacing it would unlink the open table's file, and whatever
// the table wrote afterwards would be lost. Files are compared by identity,
// so another spelling or a link of the same file counts.
bool is_open_table_file(VmStack* stack, String const& path) {
    std::filesystem::path target(path.u8str());
    if (!target.has_extension()) target += ".dbf";
    struct stat wanted;
    if (::stat(target.c_str(), &wanted) != 0) return false;
    for (auto const& entry : stack->data_sessions) {
        DataSession_Object* session = static_cast<DataSession_Object*>(entry.second);
        for (int area = 1; area <= DataSession_Object::max_area; ++area) {
            Table_Object* cursor = session->cursor_in(area);
            if (cursor == nullptr) continue;
            struct stat open;
            if (::stat(cursor->filename().u8str().c_str(), &open) == 0 &&
                open.st_dev == wanted.st_dev && open.st_ino == wanted.st_ino)
                return true;
        }
    }
    return false;
}

}  // namespace

// CREATE TABLE | CURSOR name (columns) [CODEPAGE = n] [ENGINE = e]:
// kind, name, code page, engine, column count, then the columns.
void void_stackcall_create_table(VmStack* stack, uint64_t argc) {
    TARVOKIT_TRACE();
    std::vector<fielddef_st> defs = column_definitions(stack, argc, 5, Charset::utf8);
    int64_t kind = count_argument(stack, 1);
    if (kind != kind_table && kind != kind_cursor) throw RuntimeError(error_invalid_argument);
    String name = file_name_text(text_argument(stack, 2));
    createopts_st options;
    std::memset(&options, 0, sizeof options);
    Variant const* codepage = argument(stack, 3);
    if (!is_null_argument(codepage))
        options.codepage = static_cast<uint64_t>(static_cast<integer_type_st>(*codepage).value);
    options.cursor = kind == kind_cursor ? 1 : 0;
    current_session(stack)->create(stack, name, &options, defs.data(), defs.size());
}

// ALTER TABLE name ADD COLUMN column: name, column count (1), the column.
void void_stackcall_add_columns(VmStack* stack, uint64_t argc) {
    TARVOKIT_TRACE();
    std::vector<fielddef_st> defs = column_definitions(stack, argc, 2, Charset::ascii);
    if (defs.empty()) throw RuntimeError(error_invalid_argument);
    Table_Object* cursor = altered_table(stack, file_name_text(text_argument(stack, 1)));
    cursor->add_column(stack, current_session(stack), &defs.front());
}

// ALTER TABLE name DROP COLUMN column: name, column name.
void void_stackcall_drop_columns(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    String const& column = text_argument(stack, 2);
    Table_Object* cursor = altered_table(stack, file_name_text(text_argument(stack, 1)));
    cursor->drop_column(stack, current_session(stack), column);
}

// DROP TABLE name: the table file with its memo and index files.
void void_stackcall_drop_table(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    String name = file_name_text(text_argument(stack, 1));
    table_file_call(name, [&] { drop_table(stack, name); });
}

// RENAME TABLE from TO to: the table file with its memo and index files.
void void_stackcall_rename_table(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    String from = file_name_text(text_argument(stack, 1));
    String to = file_name_text(text_argument(stack, 2));
    table_file_call(from, [&] { rename_table(stack, from, to); });
}

// COPY TO file [CDX]: the session's current table, never the override. A
// table open in the session is never the target.
void void_stackcall_copy_to(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    constexpr int64_t copy_cdx = 1;
    Table_Object* cursor = current_session(stack)->current_cursor();
    if (cursor == nullptr) throw RuntimeError(error_no_table_open);
    String path = file_name_text(text_argument(stack, 1));
    if (is_open_table_file(stack, path)) throw RuntimeError(error_file_in_use);
    bool with_indexes = (count_argument(stack, 2) & copy_cdx) != 0;
    cursor->copyto(stack, path, with_indexes);
}

}  // namespace tarvokit
