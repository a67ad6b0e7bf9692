// The slots of Table_Object_TarvoDbf that change a table's structure or
// rebuild its files: ADD and DROP COLUMN, PACK, ZAP, REINDEX and COPY TO.
//
// A rebuild never changes the table's files in place. A complete new table
// is made beside the old one under a made name in the same directory, the
// records are copied, the tags are built again from their descriptions, and
// only then does `takeover` put the new files in place of the old ones
// (swap_in_rebuilt_table: the moves are recorded in an intent file first).
// A failure moves everything back; a process killed in between leaves the
// moves for the next open of the table to finish or undo, so the table is
// always the whole old one or the whole new one, never a .dbf beside
// another table's .fpt.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "services/file.h"
#include "services/service_state.h"
#include "tables/cursor/engine_errors.h"
#include "tables/cursor/table_context.h"
#include "tables/cursor/table_object_dbf.h"
#include "tables/data_session.h"
#include "tables/dbf/dbf_file.h"
#include "tables/dbf/made_files.h"
#include "tables/dbf/table_swap.h"
#include "tables/format/dbf_exception.h"
#include "tables/index/index_file.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/variant.h"
#include "text/symtable.h"
#include "vm/vm_stack.h"
#include "vm/vm_state.h"

namespace tarvokit {

namespace fs = std::filesystem;

namespace {

std::string text(String const& s) { return std::string(s.read(), s.size()); }

// The path with its extension replaced (".dbf" -> ".fpt").
std::string with_extension(std::string path, char const* ext) {
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of('/');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        path.erase(dot);
    return path + "." + ext;
}

void remove_quietly(std::string const& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

// The table file, memo file and index file of a table path.
void remove_table_files(std::string const& dbf_path) {
    remove_quietly(dbf_path);
    remove_quietly(with_extension(dbf_path, "fpt"));
    remove_quietly(with_extension(dbf_path, "cdx"));
}

// Which records a rebuild copies: none (ZAP) or every record that does
// not carry the deletion mark (PACK, a column change, COPY TO).
enum CopyMode { copy_nothing, copy_live };

// Copies the records of `source` into `target` through the column map, in
// record order, leaving out the deleted ones. The target's autoincrement
// fields take the copied values.
void copy_records(std::vector<column_map_st> const& map, DbfFile* source, DbfFile* target,
                  CopyMode mode) {
    if (mode == copy_nothing) return;
    target->set_autoinc_fields_readwrite();
    source->unselect_index();
    for (source->go_top(); !source->eof(); source->go_next()) {
        if (source->deleted()) continue;
        target->begin_append();
        for (column_map_st const& m : map) {
            Variant value;
            source->get_variant(m.source, &value);
            target->set_variant(m.target, &value);
        }
        target->update(nullptr);
    }
}

// Whether an expression names the field: any identifier of it equal to the
// field's name (case ignored), alone or after an alias ("t.name", "t->name").
bool expression_reads(String const& expression, Symtable& symbols, unsigned field_symbol) {
    std::string e = text(expression);
    size_t i = 0;
    while (i < e.size()) {
        unsigned char c = static_cast<unsigned char>(e[i]);
        if (c == '"' || c == '\'') {
            size_t end = e.find(static_cast<char>(c), i + 1);
            i = end == std::string::npos ? e.size() : end + 1;
            continue;
        }
        if (std::isalpha(c) || c == '_' || c >= 0x80) {
            size_t start = i;
            while (i < e.size() && (std::isalnum(static_cast<unsigned char>(e[i])) || e[i] == '_' ||
                                    static_cast<unsigned char>(e[i]) >= 0x80))
                ++i;
            String word = String::fromBytes(e.data() + start, i - start, Charset::utf8);
            if (symbols.symbolize(word) == field_symbol) return true;
            continue;
        }
        ++i;
    }
    return false;
}

// Called inside the catch handler of a table being built: raises the
// language error of the failure. A name already taken is reported as `path`.
[[noreturn]] void raise_build_error(char const* operation, DbfFile const* table,
                                    std::string const& path) {
    try {
        throw;
    } catch (RuntimeError const&) {
        throw;
    } catch (dbf_error_field_name_dup_or_inv const&) {
        throw RuntimeError(error_invalid_field_name);
    } catch (file_error_exists const&) {
        throw RuntimeError(error_file_already_exists, String(path.c_str()));
    } catch (dbf_error_cannot_create_fpt const&) {
        throw RuntimeError(error_file_already_exists, String(path.c_str()));
    } catch (...) {
        raise_engine_error(operation, table);
    }
}

}  // namespace

// ---- checks and descriptions ----

void Table_Object_TarvoDbf::write_checks() {
    File const* file = dbf_->get_file();
    if (file->flags & FileShared) throw RuntimeError(error_exclusive_required);
    if (!(file->flags & FileWrite)) throw RuntimeError(error_file_read_only, file->name);
}

std::vector<internal_indexdef_st> Table_Object_TarvoDbf::tag_descriptions(VmStack* stack) {
    if (!dbf_->has_structural_index()) return {};
    if (dbf_->get_index_file() == nullptr) {
        engine_call("tags", dbf_, [&] {
            TableContext context(stack, this);
            dbf_->open_compound_auto_open_index_file(stack);
        });
    }
    // Read from the tag headers when the index was opened, so a file marked
    // as cut short in a change still yields every tag it describes.
    if (dbf_->tag_directory_unreadable())
        throw RuntimeError(error_index_file_corrupted, dbf_->get_index_file()->file()->name);
    return dbf_->tag_descriptions();
}

std::vector<fielddef_st> Table_Object_TarvoDbf::field_definitions() {
    std::vector<fielddef_st> defs(cnt_fields());
    for (size_t i = 0; i < defs.size(); ++i) get_field_info(i, &defs[i]);
    return defs;
}

// ---- the rebuild ----

void Table_Object_TarvoDbf::build_tags(VmStack* stack, std::vector<internal_indexdef_st> const& tags,
                                       DbfFile* target) {
    if (tags.empty()) return;
    // Key and FOR expressions of the new table read its fields through a
    // cursor of their own; the table stays open when that cursor goes.
    object_ptr<Table_Object> reader(new Table_Object_TarvoDbf(cls, 0, target));
    auto* cursor = static_cast<Table_Object_TarvoDbf*>(reader.get());
    cursor->internal_open(stack != nullptr ? stack->vm : nullptr);
    struct Detach {
        Table_Object_TarvoDbf* cursor;
        DbfFile* target;
        ~Detach() {
            target->set_expression_host(nullptr);
            cursor->dbf_ = nullptr;
        }
    } detach{cursor, target};
    TableContext context(stack, cursor);
    createopts_st options{};
    for (internal_indexdef_st const& def : tags) {
        internal_indexdef_st d = def;
        d.number = 0;
        try {
            target->create_index_tag(stack, &options, &d);
        } catch (...) {
            raise_tag_error("index", target, d.name);
        }
    }
}

void Table_Object_TarvoDbf::rebuild(VmStack* stack, DataSession_Object* session,
                                    std::vector<fielddef_st>& defs,
                                    std::vector<column_map_st> const& map, int mode) {
    std::vector<internal_indexdef_st> tags = tag_descriptions(stack);
    File const* old_file = dbf_->get_file();
    bool in_memory = (old_file->flags & FileTemporary) != 0;
    std::string old_path = text(old_file->name);
    std::string temp_path;
    if (in_memory) {
        temp_path = "memory:///rebuild.dbf";
    } else {
        fs::path p(old_path);
        remove_abandoned_made_files(p.parent_path().string());
        temp_path = fs::path(made_table_path(p.parent_path().string()))
                        .replace_extension(p.extension()).string();
    }
    MadeTableClaim claim;  // held until the rebuilt table is in place

    createopts_st options{};
    options.codepage = static_cast<uint64_t>(dbf_->codepage());
    options.blocksize = session != nullptr ? session->blocksize : 64;
    DbfFile* rebuilt = nullptr;
    try {
        File* file = create_file(String(temp_path.c_str()), old_file->flags);
        if (!in_memory) claim.take(temp_path);
        rebuilt = DbfFile::create(file, &options, defs.data(), defs.size());
        copy_records(map, dbf_, rebuilt, static_cast<CopyMode>(mode));
        build_tags(stack, tags, rebuilt);
    } catch (...) {
        std::string made = rebuilt != nullptr ? text(rebuilt->get_file()->name) : temp_path;
        delete rebuilt;  // closed quietly: the failure reported is the build's
        if (!in_memory) {
            remove_table_files(made);
            raise_made_write_error(temp_path, old_path);
        }
        raise_build_error("rebuild", dbf_, temp_path);
    }
    takeover(stack, session, rebuilt);
    // The rebuilt table is as one opened anew, a cursor's as a table's on
    // disk: no controlling order (building its tags selected the last one
    // built), and the first record current.
    unselect_index();
    movefirst(stack);
}

int (*takeover_rename)(char const* from, char const* to) = std::rename;

void Table_Object_TarvoDbf::takeover(VmStack* stack, DataSession_Object* session,
                                     DbfFile* rebuilt) {
    String old_name = filename();
    int flags = rebuilt->get_file()->flags;
    if (flags & FileTemporary) {
        delete dbf_;  // closed quietly: the rebuilt file takes its place
        dbf_ = rebuilt;
        internal_open(stack != nullptr ? stack->vm : nullptr);
        if (session != nullptr) session->rename_open_file(old_name, filename());
        return;
    }

    std::string old_path = text(dbf_->get_file()->name);
    std::string new_path = text(rebuilt->get_file()->name);
    try {
        rebuilt->close();
    } catch (...) {
        delete rebuilt;
        remove_table_files(new_path);
        raise_build_error("rebuild", dbf_, new_path);
    }
    delete rebuilt;
    // The old tags' unfinished run is of no use any more: the rebuilt file's
    // tags take their place.
    try {
        dbf_->close();
    } catch (...) {
    }

    std::string aside = aside_table_path(fs::path(old_path).parent_path().string());
    std::string failed = swap_in_rebuilt_table(old_path, new_path, aside, takeover_rename);
    if (!failed.empty()) {
        remove_table_files(new_path);
        reopen(stack, old_path, flags);
        throw RuntimeError(error_file_access_denied, String(failed.c_str()));
    }
    reopen(stack, old_path, flags);
}

void Table_Object_TarvoDbf::reopen(VmStack* stack, std::string const& path, int flags) {
    delete dbf_;
    dbf_ = nullptr;
    refresh_direct_reads();
    dbf_ = engine_call("reopen", nullptr,
                       [&] { return DbfFile::open(open_file(String(path.c_str()), flags)); });
    internal_open(stack != nullptr ? stack->vm : nullptr);
    open_structural_index(stack);
}

// ---- the slots ----

void Table_Object_TarvoDbf::pack(VmStack* stack, DataSession_Object* session) {
    write_checks();
    std::vector<fielddef_st> defs = field_definitions();
    std::vector<column_map_st> map;
    for (size_t i = 0; i < defs.size(); ++i) map.push_back({i, i});
    rebuild(stack, session, defs, map, copy_live);
}

void Table_Object_TarvoDbf::zap(VmStack* stack, DataSession_Object* session) {
    write_checks();
    std::vector<fielddef_st> defs = field_definitions();
    rebuild(stack, session, defs, {}, copy_nothing);
}

void Table_Object_TarvoDbf::add_column(VmStack* stack, DataSession_Object* session,
                                       fielddef_st const* new_field) {
    write_checks();
    std::vector<fielddef_st> defs = field_definitions();
    std::vector<column_map_st> map;
    for (size_t i = 0; i < defs.size(); ++i) map.push_back({i, i});
    defs.push_back(*new_field);
    rebuild(stack, session, defs, map, copy_live);
}

void Table_Object_TarvoDbf::drop_column(VmStack* stack, DataSession_Object* session,
                                        String const& name) {
    write_checks();
    Symtable& symbols = stack->vm->symbols;
    unsigned wanted = symbols.symbolize(name);
    std::vector<internal_indexdef_st> tags = tag_descriptions(stack);
    std::vector<fielddef_st> defs;
    std::vector<column_map_st> map;
    bool matched = false;
    for (size_t i = 0, n = cnt_fields(); i < n; ++i) {
        auto it = symbols_by_field_.find(i);
        if (it != symbols_by_field_.end() && it->second == wanted) {
            matched = true;
            for (internal_indexdef_st const& tag : tags)
                if (expression_reads(tag.key_expression, symbols, wanted) ||
                    expression_reads(tag.for_expression, symbols, wanted))
                    throw RuntimeError(error_table_changes_cannot_be_performed, tag.name);
            continue;
        }
        fielddef_st def;
        get_field_info(i, &def);
        map.push_back({i, defs.size()});
        defs.push_back(def);
    }
    if (!matched) throw RuntimeError(error_variable_not_found, name);
    if (defs.empty()) throw RuntimeError(error_cannot_drop_all_existing_columns);
    rebuild(stack, session, defs, map, copy_live);
}

// A new index file holding the tags the old one describes, built beside it
// and moved over it once complete (DbfFile::reindex): the table's own files
// are not touched, so a process killed on the way leaves them as they were.
void Table_Object_TarvoDbf::reindex(VmStack* stack) {
    write_checks();
    if (!dbf_->has_structural_index()) return;
    tag_descriptions(stack);  // opens the index; refuses one whose tags cannot be found
    try {
        TableContext context(stack, this);
        dbf_->reindex(stack);
    } catch (...) {
        raise_tag_error("reindex", dbf_, String());
    }
    movefirst(stack);
}

// The copy is made under a made name beside the target and swapped in
// once complete (swap_in_rebuilt_table, the rebuilds' protocol), so a
// process killed on the way leaves the former target, or none, or the whole
// copy under the target's name; never a part of it.
void Table_Object_TarvoDbf::copyto(VmStack* stack, String const& path, bool with_indexes) {
    std::vector<fielddef_st> defs = field_definitions();
    std::vector<column_map_st> map;
    for (size_t i = 0; i < defs.size(); ++i) map.push_back({i, i});
    std::vector<internal_indexdef_st> tags;
    if (with_indexes) tags = tag_descriptions(stack);
    std::string target = makeDbfPath(path, false).string();
    fs::path dir = fs::path(target).parent_path();
    remove_abandoned_made_files(dir.string());
    std::string made = made_table_path(dir.string());
    MadeTableClaim claim;  // held until the copy is in place
    createopts_st options{};
    options.codepage = static_cast<uint64_t>(dbf_->codepage());
    options.blocksize = stack != nullptr && current_session(stack) != nullptr
                            ? current_session(stack)->blocksize : 64;
    options.rename_fields = 1;

    // The source keeps its order and position.
    Index* order = dbf_->get_order();
    bool at_eof = dbf_->eof();
    uint64_t record = dbf_->recno();
    DbfFile* copy = nullptr;
    try {
        File* file = create_file(String(made.c_str()), 0);
        claim.take(made);
        copy = DbfFile::create(file, &options, defs.data(), defs.size());
        copy_records(map, dbf_, copy, copy_live);
        build_tags(stack, tags, copy);
        copy->close();
        delete copy;
        copy = nullptr;
    } catch (...) {
        delete copy;  // closed quietly: the failure reported is the copy's
        remove_table_files(made);
        restore_position(stack, order, at_eof, record);
        raise_made_write_error(made, target);
        raise_build_error("copyto", dbf_, target);
    }
    restore_position(stack, order, at_eof, record);
    std::string aside = aside_table_path(dir.string());
    if (!swap_in_rebuilt_table(target, made, aside, takeover_rename).empty()) {
        remove_table_files(made);
        throw RuntimeError(error_cannot_create_file);
    }
}

void Table_Object_TarvoDbf::restore_position(VmStack* stack, Index* order, bool at_eof,
                                             uint64_t record) {
    engine_call("copyto", dbf_, [&] {
        dbf_->set_order(order);
        if (at_eof || record == 0 || record > dbf_->reccount()) dbf_->go_eof();
        else dbf_->go_to(stack, record);
    });
}

}  // namespace tarvokit
