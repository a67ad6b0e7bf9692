// Cursors over .dbf tables coming into being: USE of an existing table,
// CREATE of a new table or an in-memory cursor table, the path rules they
// share with COPY TO, the field maps built on opening, and the description
// of a field handed to callers.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "services/file.h"
#include "services/service_state.h"
#include "services/whole_file.h"
#include "tables/cursor/engine_errors.h"
#include "tables/cursor/table_context.h"
#include "tables/cursor/table_object_dbf.h"
#include "tables/dbf/dbf_file.h"
#include "tables/dbf/made_files.h"
#include "tables/dbf/table_swap.h"
#include "tables/format/dbf_exception.h"
#include "tables/format/dbf_format.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "text/symtable.h"
#include "vm/objects/object_creation.h"
#include "vm/vm_stack.h"
#include "vm/vm_state.h"

namespace tarvokit {

namespace fs = std::filesystem;

namespace {

// The class of every cursor; its name is built once.
Class* file_class(VmStack* stack) {
    static String const name("File");
    return getclass(stack, name);
}

String path_text(fs::path const& p) { return String(p.string().c_str()); }

// A built cursor around an opened table; the table is freed when the
// cursor cannot be made.
object_ptr<Table_Object> cursor_of(VmStack* stack, DbfFile* table) {
    Table_Object_TarvoDbf* cursor;
    try {
        cursor = new Table_Object_TarvoDbf(file_class(stack), 0, table);
    } catch (...) {
        delete table;
        throw;
    }
    object_ptr<Table_Object> held(cursor);
    cursor->set_home_stack(stack);
    cursor->internal_open(stack->vm);
    return held;
}

// The table code page of the runtime's default character set, when that
// set has a code-page mark; else 0 (the table engine's own default). Other
// programs know no mark for UTF-8, so under a UTF-8 default a table on
// disk takes the locale's regional code page instead; a cursor, which no
// other program reads, keeps UTF-8 and holds any text.
uint64_t default_table_codepage(VmStack* stack, bool in_memory) {
    ServiceState const* services = stack->services;
    Charset const* cs = services != nullptr ? services->default_charset : nullptr;
    if (cs == Charset::utf8 && !in_memory) cs = regional_charset(services);
    if (cs == nullptr) return 0;
    int cp = cs->get_row().windows_codepage;
    return mark_of_codepage(cp) != 0 ? static_cast<uint64_t>(cp) : 0;
}

// A rebuild killed while it moved its new files in leaves an intent file
// beside the table; the swap is finished (or undone) before the table is
// looked for, so the open finds the whole old table or the whole new one.
// The other made files killed makers left in that folder go with it.
void finish_swap_of(VmStack* stack, fs::path const& table) {
    fs::path intent(table_swap_intent(table.string()));
    fs::path found;
    if (stack->vm == nullptr || !stack->services->find_file(intent, found, false, false))
        return;
    finish_table_swap(found.replace_extension().string());
    remove_abandoned_made_files(found.parent_path().string());
}

// The table file a new table replaces, opened with an exclusive share lock
// that is held until the new one is in place; null when there is none. A
// file that is open elsewhere is file_sharing_violation, anything but a
// plain file file_access_denied.
std::unique_ptr<File> hold_former_table(fs::path const& target) {
    std::error_code ec;
    fs::file_status status = fs::symlink_status(target, ec);
    if (status.type() == fs::file_type::not_found) return nullptr;
    if (!fs::is_regular_file(target, ec)) throw file_access_denied();
    return std::unique_ptr<File>(open_file(path_text(target), 0));
}

// The made table's files beside the target, the .dbf last: while it is
// there, the files of its name can be told for what they are.
void remove_made_table(std::string const& made) {
    std::error_code ignored;
    for (char const* ext : {"fpt", "cdx", "dbf"})
        fs::remove(fs::path(made).replace_extension(ext), ignored);
}

// Swaps the created table (open, under its made name) in place of the
// target; the open files follow their new names.
void move_in_created(DbfFile* table, std::string const& made, fs::path const& target) {
    std::string aside = aside_table_path(target.parent_path().string());
    if (!swap_in_rebuilt_table(target.string(), made, aside, std::rename).empty())
        throw RuntimeError(error_cannot_create_file, path_text(target));
    table->moved_to(target.string());
}

}  // namespace

fs::path makeDbfPath(String text, bool plain_name) {
    fs::path p(text.u8str());
    if (plain_name && (p.has_root_path() || p.has_extension()))
        throw RuntimeError(error_invalid_argument);
    if (!p.has_parent_path()) p = fs::current_path() / p;
    // An empty name, or a folder's, names no table file (not ".dbf").
    if (p.filename().empty() || p.filename() == "." || p.filename() == "..")
        throw RuntimeError(error_invalid_argument);
    if (!p.has_extension()) p += ".dbf";
    return p;
}

object_ptr<Table_Object> Table_Object::use(VmStack* stack, String path, bool shared,
                                           bool noupdate) {
    return Table_Object_TarvoDbf::use(stack, std::move(path), shared, noupdate);
}

object_ptr<Table_Object> Table_Object::create(VmStack* stack, String path,
                                              createopts_st const* options, fielddef_st* fields,
                                              size_t count) {
    return Table_Object_TarvoDbf::create(stack, std::move(path), options, fields, count);
}

object_ptr<Table_Object> Table_Object_TarvoDbf::use(VmStack* stack, String path, bool shared,
                                                    bool noupdate) {
    fs::path wanted(path.u8str());
    if (!wanted.has_extension()) wanted += ".dbf";
    fs::path found;
    finish_swap_of(stack, wanted);
    if (stack->vm == nullptr || !stack->services->find_file(wanted, found, false, false))
        throw RuntimeError(error_file_does_not_exist, path);
    std::error_code ec;
    if (!fs::is_regular_file(found, ec)) throw RuntimeError(error_file_does_not_exist, path);
    path = path_text(found);

    DbfFile* table = nullptr;
    object_ptr<Table_Object> cursor;
    try {
        int flags = FileRead | (noupdate ? 0 : FileWrite) | (shared ? FileShared : 0);
        DbfFile* opened = DbfFile::open(open_file(path, flags));
        cursor = cursor_of(stack, opened);  // frees the table when it fails
        table = opened;
        auto* dbf_cursor = static_cast<Table_Object_TarvoDbf*>(cursor.get());
        if (table->is_in_database())
            throw RuntimeError(error_feature_not_available, String("database container support"));
        dbf_cursor->open_structural_index(stack);
        cursor->movefirst(stack);
        return cursor;
    } catch (file_sharing_violation const&) {
        throw RuntimeError(error_file_access_denied, path);
    } catch (dbf_unsupported_version const&) {
        throw RuntimeError(error_not_table, path);
    } catch (dbf_error_codepage_not_supported const&) {
        throw RuntimeError(error_feature_not_available, String("codepage"));
    } catch (dbf_invalid_reccount_detected const&) {
        throw RuntimeError(error_table_corrupted, path);
    } catch (dbf_error_field_name_dup_or_inv const&) {
        throw RuntimeError(error_invalid_field_name);
    } catch (dbf_fpt_file_missing const&) {
        throw RuntimeError(error_invalid_memo_file);
    } catch (dbf_error_file_corruption const&) {
        throw RuntimeError(error_table_corrupted, path);
    } catch (file_error const&) {
        throw RuntimeError(error_generic_filesystem);
    } catch (...) {
        // Index damage, a missing structural index and the rest.
        raise_engine_error("use", table);
    }
}

// A new table on disk is made whole under a made name beside its target
// and then swapped in (swap_in_rebuilt_table, as COPY TO does), so a
// process killed on the way leaves the former table, or none, but never a
// part of the new one under the target's name; the made files such a kill
// leaves are removed by the next table made in that folder (made_files.h).
// A table file of that name that another process (or another work area)
// has open is not replaced.
object_ptr<Table_Object> Table_Object_TarvoDbf::create(VmStack* stack, String path,
                                                       createopts_st const* options,
                                                       fielddef_st* fields, size_t count) {
    createopts_st opts = *options;
    bool in_memory = opts.cursor != 0;
    if (opts.codepage == 0) opts.codepage = default_table_codepage(stack, in_memory);
    fs::path target = makeDbfPath(path, in_memory);
    if (!in_memory) remove_abandoned_made_files(target.parent_path().string());
    std::string made = in_memory ? std::string("memory:///table.dbf")
                                 : made_table_path(target.parent_path().string());
    DbfFile* table = nullptr;
    std::unique_ptr<File> former;
    MadeTableClaim claim;
    try {
        if (!in_memory) former = hold_former_table(target);
        File* file = create_file(String(made.c_str()), in_memory ? FileTemporary : 0);
        if (!in_memory) claim.take(made);
        table = DbfFile::create(file, &opts, fields, count);
        if (!in_memory) move_in_created(table, made, target);
    } catch (...) {
        delete table;
        if (!in_memory) {
            remove_made_table(made);
            raise_made_write_error(made, target.string());
        }
        try {
            throw;
        } catch (dbf_error_field_name_dup_or_inv const&) {
            throw RuntimeError(error_invalid_field_name);
        } catch (file_error_exists const&) {
            throw RuntimeError(error_file_already_exists, path);
        } catch (file_sharing_violation const&) {
            throw RuntimeError(error_file_in_use);
        } catch (file_write_failed const&) {
            throw RuntimeError(error_writing_to_file, path_text(target));
        } catch (file_error const&) {
            throw RuntimeError(error_file_access_denied, path);
        } catch (dbf_error_codepage_not_supported const&) {
            // A code page no table can be marked with, as opening one says.
            throw RuntimeError(error_feature_not_available, String("codepage"));
        } catch (dbf_exception const&) {
            throw RuntimeError(error_table_corrupted, path);
        } catch (RuntimeError const&) {
            throw;
        } catch (...) {
            raise_engine_error("create", nullptr);
        }
    }
    return cursor_of(stack, table);
}

void Table_Object_TarvoDbf::internal_open(VmState* vm) {
    // The cursor compiles and runs its table's key and FOR expressions,
    // also for a table it takes over from a rebuild.
    dbf_->set_expression_host(this);
    fields_by_symbol_.clear();
    symbols_by_field_.clear();
    renew_field_layout();
    refresh_direct_reads();
    charset = dbf_->get_charset();
    if (vm == nullptr) return;
    Symtable& symbols = vm->symbols;
    for (size_t i = 0, n = dbf_->cnt_fields(); i < n; ++i) {
        unsigned symbol = symbols.symbolize(field_name(dbf_->get_field(i)));
        fields_by_symbol_.emplace(symbol, static_cast<int>(i));  // the first keeps the name
        symbols_by_field_[i] = symbol;
    }
}

void Table_Object_TarvoDbf::get_field_info(size_t field, fielddef_st* out) {
    check_field(field);
    DbfField const* f = dbf_->get_field(field);
    std::memset(out, 0, sizeof *out);
    std::string name = field_name(f).u8str();
    std::memcpy(out->name, name.data(), std::min(name.size(), sizeof out->name - 1));
    out->type = static_cast<uint8_t>(field_type_code(f->type));
    out->width = f->width;
    if ((f->type == 'C' || f->type == 'V') && charset != nullptr)
        out->width = text_field_bytes(*f) / std::max<uint64_t>(1, charset->get_row().max_bytes);
    out->decimals = f->decimals;
    out->null_mode = f->is_nullable ? 1 : 2;
    out->nocptrans = f->is_binary ? 1 : 0;
    out->autoincrement = f->is_autoinc ? 1 : 0;
    if (f->is_autoinc) {
        out->autoinc_step = f->autoinc_step;
        out->autoinc_step_given = 1;
        out->autoinc_next = f->autoinc_next;
        out->autoinc_next_given = 1;
    }
}

}  // namespace tarvokit
