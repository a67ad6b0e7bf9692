// The tags of a cursor's structural index: opening the .cdx that the table
// header announces, finding its tags by number and by name, and the
// expressions of the tags, which the cursor compiles and runs for the table
// with itself as the table that field names resolve against.
#include <filesystem>
#include <system_error>

#include "program/program.h"
#include "services/file.h"
#include "services/file_lookup.h"
#include "tables/cursor/engine_errors.h"
#include "tables/cursor/table_context.h"
#include "tables/cursor/table_object_dbf.h"
#include "tables/dbf/dbf_file.h"
#include "tables/dbf/dbf_tags.h"
#include "tables/format/dbf_exception.h"
#include "tarvokit/runtime_error.h"
#include "vm/compiler_host.h"
#include "vm/interpreter.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace fs = std::filesystem;

// Returns without an error when the header announces no index, when the table has no file and when
// its name marks it as in memory; in the remaining cases the .cdx must exist.
void Table_Object_TarvoDbf::open_structural_index(VmStack* stack) {
    if (!dbf_->has_structural_index()) return;
    File const* file = dbf_->get_file();
    if (file == nullptr || file->name.u8str().rfind("memory:///", 0) == 0) return;
    fs::path cdx(file->name.u8str());
    // The index shares the table's path and base name: orders.dbf leads to orders.cdx.
    cdx.replace_extension(".cdx");
    std::error_code error;
    fs::path found;
    // Checked before the engine opens anything, so that an absent index raises its own exception,
    // which raise_engine_error turns into the structural index error.
    if (!exists_ci(cdx, false, false, error, found)) throw dbf_cdx_file_missing();
    // Expressions compiled while the index opens find their stack through evaluation_stack() and
    // resolve field names against this cursor.
    TableContext context(stack, this);
    dbf_->open_compound_auto_open_index_file(stack);
}

size_t Table_Object_TarvoDbf::tag_count() const { return dbf_->cnt_tags(); }

Index* Table_Object_TarvoDbf::tag_at(size_t n) const {
    // Tags count from zero: with three tags, 0 to 2 give a tag and 3 gives null.
    return n < dbf_->cnt_tags() ? dbf_->get_tag(n) : nullptr;
}

Index* Table_Object_TarvoDbf::tag_named(String const& name) const { return dbf_->find_tag(name); }

// ---- the index slots ----

void Table_Object_TarvoDbf::create_index(VmStack* stack, createopts_st const* options,
                                         internal_indexdef_st const* def) {
    // As for deleting a tag: a tag is made only on a table this user alone
    // has open.
    if (dbf_->get_file()->flags & FileShared) throw RuntimeError(error_exclusive_required);
    try {
        TableContext context(stack, this);
        dbf_->create_index_tag(stack, options, def);
    } catch (...) {
        // Must run inside the handler, since it rethrows the exception in hand to choose the
        // error; def->name is the tag the message names.
        raise_tag_error("create_index", dbf_, def->name);
    }
}

void Table_Object_TarvoDbf::drop_index(VmStack*, String const& tag) {
    if (dbf_->get_file()->flags & FileShared) throw RuntimeError(error_exclusive_required);
    // An unknown name is refused before the engine is asked to delete; the handler below gives the
    // same error if the engine itself does not know the tag.
    if (tag_named(tag) == nullptr) throw RuntimeError(error_index_tag_not_found, tag);
    try {
        dbf_->delete_index_tag(tag);
    } catch (dbf_error_unknown_index_tag const&) {
        throw RuntimeError(error_index_tag_not_found, tag);
    } catch (...) {
        raise_engine_error("drop_index", dbf_);
    }
}

void Table_Object_TarvoDbf::drop_all_indizes(VmStack*) {
    if (dbf_->get_file()->flags & FileShared) throw RuntimeError(error_exclusive_required);
    engine_call("drop_all_indizes", dbf_, [&] { dbf_->delete_all_index_tags(); });
}

bool Table_Object_TarvoDbf::get_index_info(size_t tag, internal_indexdef_st* out) {
    // Past the last tag, tag_at would give null; returning here keeps that from describe_tag and
    // leaves `out` untouched.
    if (tag >= tag_count()) return false;
    dbf_->describe_tag(tag_at(tag), out);
    return true;
}

bool Table_Object_TarvoDbf::get_current_index_info(internal_indexdef_st* out) {
    Index const* order = dbf_->get_order();
    if (order == nullptr) return false;
    dbf_->describe_tag(order, out);
    return true;
}

// The innermost context on this thread wins over home_stack_. The result can be null, so callers
// test it.
VmStack* Table_Object_TarvoDbf::evaluation_stack() const noexcept {
    VmStack* stack = TableContext::current_stack();
    return stack != nullptr ? stack : home_stack_;
}

Program const* Table_Object_TarvoDbf::compile_expression_text(String const& text) {
    VmStack* stack = evaluation_stack();
    if (stack == nullptr) throw dbf_error_not_impl();
    // Opened only after the null test, because the TableContext constructor dereferences the
    // stack.
    TableContext context(stack, this);
    return compiler_of(stack).compile_expression(stack, text);
}

void Table_Object_TarvoDbf::run_expression(Program const* program, Variant* out) {
    VmStack* stack = evaluation_stack();
    if (stack == nullptr) throw dbf_error_not_impl();
    // No context is opened here, unlike when compiling: evaluate opens the full one itself.
    evaluate(stack, program, out);
}

}  // namespace tarvokit
