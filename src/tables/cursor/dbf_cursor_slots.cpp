// The slots of Table_Object_TarvoDbf that hand over to the DbfFile, each
// with the language errors of its exceptions: first the operation's own
// ones, then raise_engine_error for the rest. Field numbers are checked
// against the field count (11) and the index accessors want a controlling
// tag (26) before the engine is asked.
#include <cstring>
#include <stdexcept>

#include "services/file.h"
#include "tables/cursor/engine_errors.h"
#include "tables/cursor/table_context.h"
#include "tables/cursor/table_object_dbf.h"
#include "tables/dbf/dbf_file.h"
#include "tables/fields/field_codecs.h"
#include "tables/fields/fpt_file.h"
#include "tables/format/dbf_exception.h"
#include "tables/format/dbf_format.h"
#include "tables/index/index_file.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"

namespace tarvokit {

namespace {

// check_field without its virtual call: every field read and write passes
// here; 11 for a field number at or beyond the field count.
void need_field(DbfFile const* table, size_t field) {
    // Field numbers count from zero, so the count itself is already out of range: with 5 fields, 4
    // passes and 5 throws.
    if (field >= table->cnt_fields()) throw RuntimeError(error_invalid_argument);
}

// The exception may come without an index file, or with one that has no File behind it. Both
// pointers are tested before the name is read, and the error then carries an empty name.
String index_file_name(dbf_index_file_corrupted const& e) {
    return e.file != nullptr && e.file->file() != nullptr ? e.file->file()->name : String();
}

}  // namespace

// The cursor takes ownership of `table`, which its destructor deletes. Only the `read` slot of
// field_layout_ is filled here; the direct-read entries are set by refresh_direct_reads.
Table_Object_TarvoDbf::Table_Object_TarvoDbf(Class* cls, int kind_, DbfFile* table) noexcept
    : Table_Object(cls, kind_), dbf_(table) {
    field_layout_.read = read_field;
}

// A table that must outlive its cursor has to be detached first by setting dbf_ to null, as
// build_tags does for its temporary reader. Deleting null does nothing, so a detached cursor can
// be destroyed as usual.
Table_Object_TarvoDbf::~Table_Object_TarvoDbf() { delete dbf_; }

// The name is stored as bytes in the table's character set, so it is converted with `charset`. A
// null descriptor gives an empty name.
String Table_Object_TarvoDbf::field_name(DbfField const* field) const {
    if (field == nullptr) return String();
    return String::fromBytes(field->name, charset);
}

// The error handlers use this to tell damage in the memo file from damage in the record. The field
// number is not checked here, so callers must have passed need_field first.
bool Table_Object_TarvoDbf::is_memo_field(size_t field) const {
    char type = dbf_->get_field(field)->type;
    return type == 'M' || type == 'G' || type == 'W';
}

// Both paths throw, so a handler's statement after this call is reached only for fields that are
// not memo fields. The file name is added when the memo file is open and known.
void Table_Object_TarvoDbf::raise_memo_damage() const {
    FptFile const* fpt = dbf_->get_fpt();
    if (fpt == nullptr || fpt->file() == nullptr) throw RuntimeError(error_invalid_memo_file);
    throw RuntimeError(error_invalid_memo_file, fpt->file()->name);
}

// The result is never null. Methods that need a controlling tag call this before they enter the
// engine, so a missing order gets its own language error.
Index* Table_Object_TarvoDbf::need_order() const {
    Index* order = dbf_->get_order();
    if (order == nullptr) throw RuntimeError(error_no_index_order);
    return order;
}

// ---- reading fields ----

void Table_Object_TarvoDbf::get_value(unsigned short field, Variant* out) {
    need_field(dbf_, field);
    try {
        dbf_->get_variant(field, out);
    } catch (dbf_memo_file_corrupted const& e) {
        // This exception carries the memo file's name itself, so the handler does not look the
        // file up through the table.
        throw RuntimeError(error_invalid_memo_file, e.file_name);
    } catch (dbf_error_file_corruption const&) {
        // The same exception can stand for a bad record or a bad memo, and the field's type
        // decides which. For a memo field raise_memo_damage throws and the general error below is
        // not reached.
        if (is_memo_field(field)) raise_memo_damage();
        raise_engine_error("get_value", dbf_);
    } catch (dbf_error_buffer_underrun const&) {
        if (is_memo_field(field)) raise_memo_damage();
        raise_engine_error("get_value", dbf_);
    } catch (...) {
        raise_engine_error("get_value", dbf_);
    }
}

void Table_Object_TarvoDbf::read_field(Table_Object* cursor, uint16_t field, Variant* out) {
    // The qualified name binds the call at compile time and skips virtual dispatch, so an override
    // of get_value in a derived class would not be seen here. The cast holds because the
    // constructor of this class installs the function for its own cursors.
    static_cast<Table_Object_TarvoDbf*>(cursor)->Table_Object_TarvoDbf::get_value(field, out);
}

// Rebuilds what lets a reader fetch fields without going through get_value. The layout holds
// pointers into the two vectors and values obtained from dbf_, so it goes stale when dbf_ is
// replaced. That is why reopen calls this right after setting dbf_ to null: if the open then
// fails, no pointer to the deleted table is left.
void Table_Object_TarvoDbf::refresh_direct_reads() {
    field_layout_.direct_count = 0;
    field_layout_.plain_integer_at = nullptr;
    field_layout_.decoders = nullptr;
    field_layout_.context = nullptr;
    field_layout_.record = nullptr;
    plain_integer_at_.clear();
    decoders_.clear();
    // Without a table the layout stays as just cleared: a count of zero and null pointers.
    if (dbf_ == nullptr) return;
    for (size_t i = 0, n = dbf_->cnt_fields(); i < n; ++i) {
        DbfField const* f = dbf_->get_field(i);
        // A plain integer field is recognised by its decoder function, not by its type letter.
        // Such a field at offset 5 stores 5, and a field with any other decoder stores -1.
        bool plain = f->get_variant == get_variant_from_integer4_field;
        plain_integer_at_.push_back(plain ? static_cast<int32_t>(f->offset) : -1);
        // A field without the reads_without_error mark gets an empty decoder instead of being
        // skipped. Both vectors thus keep one entry per field and can be indexed by field number.
        decoders_.push_back(f->reads_without_error ? FieldDecoder{f->get_variant, f}
                                                   : FieldDecoder{});
    }
    // The vectors' addresses are taken only after the loop, since push_back may move their storage
    // while they grow.
    field_layout_.direct_count = static_cast<uint32_t>(plain_integer_at_.size());
    field_layout_.plain_integer_at = plain_integer_at_.data();
    field_layout_.decoders = decoders_.data();
    field_layout_.context = dbf_->field_context();
    field_layout_.record = dbf_->current_record_address();
}

void Table_Object_TarvoDbf::get_old_value(unsigned short field, Variant* out) {
    need_field(dbf_, field);
    // There are no rows for memo damage here, unlike get_value: whatever fails goes through
    // engine_call.
    engine_call("get_old_value", dbf_, [&] { dbf_->get_old_value(field, out); });
}

void Table_Object_TarvoDbf::get_blank(unsigned short field, Variant* out) {
    need_field(dbf_, field);
    engine_call("get_blank", dbf_, [&] { dbf_->get_blank_value(field, out); });
}

void Table_Object_TarvoDbf::get_chars(unsigned short field, char* buffer, size_t* length,
                                      Charset const** cs) {
    need_field(dbf_, field);
    try {
        // `length` holds the buffer's capacity on entry and the engine's count on return. The
        // engine works on a local 64-bit copy, so when it throws the caller's value is unchanged.
        uint64_t n = *length;
        dbf_->get_char(field, buffer, &n, cs);
        *length = n;
    } catch (dbf_error_cptrans_char_lost const&) {
        throw RuntimeError(error_character_set_translation_failed);
    } catch (dbf_error_buffer_overflow const&) {
        throw RuntimeError(error_feature_not_available, String("Buffer too small"));
    } catch (dbf_memo_file_corrupted const& e) {
        throw RuntimeError(error_invalid_memo_file, e.file_name);
    } catch (dbf_error_file_corruption const&) {
        if (is_memo_field(field)) raise_memo_damage();
        raise_engine_error("get_chars", dbf_);
    } catch (dbf_error_buffer_underrun const&) {
        if (is_memo_field(field)) raise_memo_damage();
        raise_engine_error("get_chars", dbf_);
    } catch (...) {
        raise_engine_error("get_chars", dbf_);
    }
}

size_t Table_Object_TarvoDbf::get_memo_size(unsigned short field) {
    need_field(dbf_, field);
    try {
        return dbf_->get_memo_size(field);
    } catch (dbf_error_field_type_conflict const&) {
        throw RuntimeError(error_operand_type_mismatch);  // not a memo field, as the getters
    } catch (dbf_error_file_corruption const&) {
        if (is_memo_field(field)) raise_memo_damage();
        raise_engine_error("get_memo_size", dbf_);
    } catch (...) {
        raise_engine_error("get_memo_size", dbf_);
    }
}

// ---- writing fields ----

namespace {

// The rows shared by the setters: a read-only field (2088 naming it) and a
// value of the wrong type (107).
template <class Fn>
void store(Table_Object_TarvoDbf* t, char const* op, bool autoinc_rule, Fn&& fn) {
    // The setters pass their engine call as `fn`, so one list of handlers serves them all. The
    // field number is checked before this, outside the try.
    try {
        fn();
    } catch (dbf_error_field_readonly const& e) {
        // With AutoIncError off, a write to an autoincrement field is dropped and the setter
        // returns as if it had worked. Only the integer, numeric and money setters pass
        // autoinc_rule as true; the same exception out of set_field_string or set_field_null still
        // raises the read-only error.
        if (autoinc_rule && e.field != nullptr && e.field->is_autoinc && !t->AutoIncError) return;
        String name = e.field != nullptr ? String::fromBytes(e.field->name, t->charset) : String();
        throw RuntimeError(error_field_read_only, name);
    } catch (dbf_error_field_type_conflict const&) {
        throw RuntimeError(error_operand_type_mismatch);
    } catch (dbf_error_cptrans_char_lost const&) {
        throw RuntimeError(error_character_set_translation_failed);
    } catch (dbf_error_field_no_null_support const& e) {
        String name = e.field != nullptr ? String::fromBytes(e.field->name, t->charset) : String();
        throw RuntimeError(error_field_not_nullable, name);
    } catch (std::overflow_error const&) {
        // This is the standard library's exception, not one of the engine's dbf_ types, so it
        // needs a row of its own to be reported as a numeric overflow.
        throw RuntimeError(error_numeric_overflow);
    } catch (...) {
        raise_engine_error(op, t->dbf());
    }
}

}  // namespace

void Table_Object_TarvoDbf::set_field_null(unsigned short field) {
    need_field(dbf_, field);
    store(this, "set_field_null", false, [&] { dbf_->set_null(field); });
}

void Table_Object_TarvoDbf::set_field_integer(unsigned short field, integer_type_st value) {
    need_field(dbf_, field);
    store(this, "set_field_integer", true, [&] { dbf_->set_integer(field, value); });
}

void Table_Object_TarvoDbf::set_field_numeric(unsigned short field, numeric_type_st value) {
    need_field(dbf_, field);
    store(this, "set_field_numeric", true, [&] { dbf_->set_numeric(field, value); });
}

void Table_Object_TarvoDbf::set_field_money(unsigned short field, money_type_st value) {
    need_field(dbf_, field);
    store(this, "set_field_money", true, [&] { dbf_->set_money(field, value); });
}

void Table_Object_TarvoDbf::set_field_bool(unsigned short field, bool value) {
    need_field(dbf_, field);
    store(this, "set_field_bool", false, [&] { dbf_->set_logical(field, value); });
}

void Table_Object_TarvoDbf::set_field_string(unsigned short field, String value) {
    need_field(dbf_, field);
    store(this, "set_field_string", false, [&] { dbf_->set_string(field, value); });
}

void Table_Object_TarvoDbf::set_field_datetime(unsigned short field, datetime_st const& value) {
    need_field(dbf_, field);
    store(this, "set_field_datetime", false, [&] { dbf_->set_datetime(field, value); });
}

void Table_Object_TarvoDbf::set_field_date(unsigned short field, date_st const& value) {
    need_field(dbf_, field);
    store(this, "set_field_date", false, [&] { dbf_->set_date(field, value); });
}

void Table_Object_TarvoDbf::set_field_readonly(unsigned short field, bool readonly) {
    need_field(dbf_, field);
    engine_call("set_field_readonly", dbf_, [&] {
        if (readonly)
            dbf_->set_field_readonly(field);
        else
            dbf_->set_field_readwrite(field);
    });
}

// ---- the table and its records ----

File const* Table_Object_TarvoDbf::get_file() { return dbf_->get_file(); }
int64_t Table_Object_TarvoDbf::file_length() {
    // The table settles its file before the base class reads the length. In the other order the
    // result could be the length from before that step.
    dbf_->settle_file();
    return Table_Object::file_length();
}

// The argument is ignored and the result is always 0; a failure shows only as an exception. The
// DbfFile object itself stays until the destructor or a reopen deletes it.
int Table_Object_TarvoDbf::close(bool) {
    engine_call("close", dbf_, [&] { dbf_->close(); });
    return 0;
}

int Table_Object_TarvoDbf::get_field_type(size_t field) {
    need_field(dbf_, field);
    return field_type_code(dbf_->get_field(field)->type);
}

size_t Table_Object_TarvoDbf::cnt_fields() { return dbf_->cnt_fields(); }
bool Table_Object_TarvoDbf::deleted() { return dbf_->deleted(); }
void Table_Object_TarvoDbf::movetoeof() {
    engine_call("movetoeof", dbf_, [&] { dbf_->go_eof(); });
}

// A move to a record number reads the record and runs no program (no key,
// no filter): no context to set up.
void Table_Object_TarvoDbf::go(VmStack* stack, int64_t record) {
    try {
        // The sign is tested before the cast, because -1 would turn into 18446744073709551615 as
        // an unsigned number. Throwing the engine's own exception sends a negative number to the
        // same handler as one past the last record.
        if (record < 0) throw dbf_error_record_out_of_range();
        dbf_->go_to(stack, static_cast<uint64_t>(record));
    } catch (dbf_error_record_out_of_range const&) {
        throw RuntimeError(error_record_out_of_range);
    } catch (...) {
        raise_engine_error("go", dbf_);
    }
}

bool Table_Object_TarvoDbf::bof_lowlevel() { return dbf_->bof(); }
bool Table_Object_TarvoDbf::eof_lowlevel() { return dbf_->eof(); }

bool Table_Object_TarvoDbf::lock_lowlevel() {
    return engine_call("lock", dbf_, [&] { return dbf_->lock(); });
}
bool Table_Object_TarvoDbf::isrlocked(size_t record) { return dbf_->isrlocked(record); }
// Without an argument the question is about the current record.
bool Table_Object_TarvoDbf::isrlocked() { return dbf_->isrlocked(dbf_->recno()); }
bool Table_Object_TarvoDbf::unlock() {
    return engine_call("unlock", dbf_, [&] { return dbf_->unlock_record(); });
}
void Table_Object_TarvoDbf::unlock_all() {
    engine_call("unlock_all", dbf_, [&] { dbf_->unlock_all_records(); });
}
void Table_Object_TarvoDbf::begin_append() {
    engine_call("begin_append", dbf_, [&] { dbf_->begin_append(); });
}
void Table_Object_TarvoDbf::delete_record() {
    engine_call("delete_record", dbf_, [&] { dbf_->delete_record(); });
}
void Table_Object_TarvoDbf::recall_record() {
    engine_call("recall_record", dbf_, [&] { dbf_->recall(); });
}

void Table_Object_TarvoDbf::remove() {
    engine_call("remove", dbf_, [&] { dbf_->remove(); });
}

size_t Table_Object_TarvoDbf::recno() { return dbf_->recno(); }
size_t Table_Object_TarvoDbf::reccount() {
    return engine_call("reccount", dbf_, [&] { return dbf_->reccount(); });
}
void Table_Object_TarvoDbf::last_modified_yyyymmdd(int* year, int* month, int* day) {
    dbf_->last_modified(year, month, day);
}
String Table_Object_TarvoDbf::filename() {
    // A table without a File gives an empty name instead of a null access. The read-only row of
    // update puts this name into its error.
    File const* file = dbf_->get_file();
    return file != nullptr ? file->name : String();
}
int Table_Object_TarvoDbf::get_version() { return dbf_->get_version(); }
int Table_Object_TarvoDbf::codepage() {
    return engine_call("codepage", dbf_, [&] { return dbf_->codepage(); });
}

void Table_Object_TarvoDbf::update(VmStack* stack) {
    // The rows that revert the record: the buffer goes back to its old
    // values before the error is raised.
    auto reverted = [&](RuntimeError&& error) {
        // If the revert itself fails, that failure is reported and the first error is lost.
        // Otherwise `error` is thrown once the old values are back. The lambda throws either way,
        // so no handler that calls it falls through to the end of update.
        try {
            dbf_->revert();
        } catch (...) {
            raise_engine_error("revert", dbf_);
        }
        throw std::move(error);
    };
    try {
        // Key and FOR expressions of the tags run through evaluate, which
        // sets the table context; the commit itself needs only the stack.
        EvaluatingStack evaluating(stack);
        // `evaluating` is destroyed while the exception unwinds, before a handler below starts, so
        // a revert runs without it.
        dbf_->update(stack);
    } catch (dbf_illegal_recursion const&) {
        // This row and the catch-all at the end raise without calling revert, unlike the rows
        // between them. A caller that wants the old values back after such an error must call
        // revert itself.
        throw RuntimeError(error_rule_recursion);
    } catch (dbf_index_file_corrupted const& e) {
        // The file name is read while the argument is built, that is, before the revert runs and
        // could change the state of the index.
        reverted(RuntimeError(error_index_file_corrupted, index_file_name(e)));
    } catch (dbf_error_index_cannot_store_null const&) {
        reverted(RuntimeError(error_index_does_not_accept_null));
    } catch (dbf_invalid_index_key_len const&) {
        reverted(RuntimeError(error_invalid_key_length));
    } catch (dbf_unique_key_violation const& e) {
        reverted(RuntimeError(error_uniqueness_of_index_violated, e.tag_name));
    } catch (dbf_error_file_readonly const&) {
        reverted(RuntimeError(error_cursor_read_only, filename()));
    } catch (dbf_index_filter_must_be_logical const&) {
        reverted(RuntimeError(error_for_while_not_logical));
    } catch (RuntimeError const& e) {
        // A tag's key or FOR expression failed on the record (a field whose
        // bytes or descriptor are damaged, a name no field answers to): the
        // tags refuse the change as above, and the memo values it stored go.
        reverted(RuntimeError(e));
    } catch (...) {
        raise_engine_error("update", dbf_);
    }
}

void Table_Object_TarvoDbf::revert() {
    engine_call("revert", dbf_, [&] { dbf_->revert(); });
}

void Table_Object_TarvoDbf::movefirst_lowlevel() {
    engine_call("movefirst", dbf_, [&] { dbf_->go_top(); });
}
void Table_Object_TarvoDbf::movenext_lowlevel() {
    engine_call("movenext", dbf_, [&] { dbf_->go_next(); });
}
void Table_Object_TarvoDbf::moveprevious_lowlevel() {
    engine_call("moveprevious", dbf_, [&] { dbf_->go_prev(); });
}
void Table_Object_TarvoDbf::movelast_lowlevel() {
    engine_call("movelast", dbf_, [&] { dbf_->go_bottom(); });
}

// ---- order, keys and seek ----

void Table_Object_TarvoDbf::select_index_tag(VmStack* stack, String tag, SeekDir dir) {
    // The lookup only decides whether the tag exists; the engine is then given the name and finds
    // the tag again. An unknown name is thus refused before a table context is set up.
    Index* found_tag = tag_named(tag);
    if (found_tag == nullptr) throw RuntimeError(error_index_tag_not_found, tag);
    try {
        TableContext context(stack, this);
        // The direction asked for (ASCENDING, DESCENDING) overrides the tag's own.
        dbf_->select_index(stack, tag, dir);
    } catch (dbf_error_unknown_index_tag const&) {
        throw RuntimeError(error_index_tag_not_found, tag);
    } catch (dbf_select_binary_index_not_supported const&) {
        // A binary index exists as a tag but cannot be the controlling order, so this is reported
        // as a missing feature and not as an unknown tag.
        throw RuntimeError(error_feature_not_available);
    } catch (...) {
        raise_engine_error("select_index_tag", dbf_);
    }
}

void Table_Object_TarvoDbf::select_index(VmStack* stack, size_t tag, SeekDir dir) {
    // Tag numbers count from zero: with 3 tags, 0 to 2 pass and 3 throws. The error carries no
    // name because the caller gave only a number.
    if (tag >= tag_count()) throw RuntimeError(error_index_tag_not_found);
    try {
        // The context must live as long as the engine call, since selecting a tag may evaluate
        // expressions against this cursor. It ends with the try block, on success and on failure.
        TableContext context(stack, this);
        dbf_->select_index(stack, tag, dir);
    } catch (dbf_error_unknown_index_tag const&) {
        throw RuntimeError(error_index_tag_not_found);
    } catch (dbf_select_binary_index_not_supported const&) {
        throw RuntimeError(error_feature_not_available);
    } catch (...) {
        raise_engine_error("select_index", dbf_);
    }
}

bool Table_Object_TarvoDbf::is_index_scan() { return dbf_->get_order() != nullptr; }

void Table_Object_TarvoDbf::unselect_index() {
    // A null order means no controlling tag: is_index_scan is false from here on and need_order
    // throws. rebuild relies on this to drop the tag that building the new index left selected.
    engine_call("unselect_index", dbf_, [&] { dbf_->set_order(nullptr); });
}

size_t Table_Object_TarvoDbf::cnt_indizes() { return tag_count(); }

size_t Table_Object_TarvoDbf::create_index_key(Variant const* value, char* buffer,
                                               size_t capacity, bool full) {
    Index* order = need_order();
    try {
        return order->create_key(value, reinterpret_cast<uint8_t*>(buffer), capacity, full);
    } catch (dbf_error_field_type_conflict const&) {
        // A value the tag cannot make a key of counts as a bad argument (11) here, while the field
        // setters report the same exception as a type mismatch (107).
        throw RuntimeError(error_invalid_argument);
    } catch (...) {
        raise_engine_error("create_index_key", dbf_);
    }
}

size_t Table_Object_TarvoDbf::eval_index_key(VmStack* stack, char* buffer, size_t capacity) {
    Index* order = need_order();
    // eval_key is not told the capacity, so the room must be checked before the call. For a key
    // length of 10, a buffer of 8 is refused and one of 10 is accepted.
    if (capacity < order->key_length()) throw RuntimeError(error_invalid_key_length);
    return engine_call("eval_index_key", dbf_, [&] {
        // A key of one field runs no program: no context to set up.
        if (order->key_is_field()) return dbf_->eval_key(stack, reinterpret_cast<uint8_t*>(buffer));
        TableContext context(stack, this);
        // The result is computed before `context` is destroyed, so the whole evaluation runs with
        // this cursor as the table context.
        return dbf_->eval_key(stack, reinterpret_cast<uint8_t*>(buffer));
    });
}

size_t Table_Object_TarvoDbf::get_index_key(char* buffer, size_t capacity) {
    // Called only for its check; the order it returns is not needed. There is no test of the
    // buffer as in eval_index_key, because get_current_key receives the capacity.
    need_order();
    return engine_call("get_index_key", dbf_, [&] {
        return dbf_->get_current_key(reinterpret_cast<uint8_t*>(buffer), capacity);
    });
}

double Table_Object_TarvoDbf::get_index_pos() {
    need_order();
    return engine_call("get_index_pos", dbf_, [&] { return dbf_->get_current_key_pos(); });
}

SeekDir Table_Object_TarvoDbf::get_index_dir() {
    Index const* order = dbf_->get_order();
    // Without a controlling order the direction is forward, so this can be called at any time and
    // never throws error_no_index_order.
    return order != nullptr && order->descending() ? seek_backward : seek_forward;
}

// The leaf and compact getters from here to get_idx_leaf_offset work alike: need_order refuses a
// table without a controlling tag, then the engine's number is handed back through engine_call.
size_t Table_Object_TarvoDbf::get_leaf_num_keys() {
    need_order();
    return engine_call("get_leaf_num_keys", dbf_, [&] {
        return static_cast<size_t>(dbf_->get_current_num_keys());
    });
}

size_t Table_Object_TarvoDbf::get_leaf_key_num() {
    need_order();
    return engine_call("get_leaf_key_num", dbf_, [&] {
        return static_cast<size_t>(dbf_->get_current_key_num());
    });
}

size_t Table_Object_TarvoDbf::get_compact_max_prefix() {
    need_order();
    return engine_call("get_compact_max_prefix", dbf_, [&] {
        return static_cast<size_t>(dbf_->get_compact_max_prefix());
    });
}

size_t Table_Object_TarvoDbf::get_compact_max_suffix() {
    need_order();
    return engine_call("get_compact_max_suffix", dbf_, [&] {
        return static_cast<size_t>(dbf_->get_compact_max_suffix());
    });
}

int64_t Table_Object_TarvoDbf::get_idx_leaf_offset() {
    need_order();
    return engine_call("get_idx_leaf_offset", dbf_, [&] { return dbf_->get_idx_leaf_offset(); });
}

// Asks the table, not the order's own flag as get_index_dir does. A direction given to
// select_index can override the tag's, so the two answers need not agree.
bool Table_Object_TarvoDbf::descending() { return dbf_->travels_descending(); }

bool Table_Object_TarvoDbf::seek_record(Variant const* key, size_t record) {
    // Cleared before anything can throw, so a failed seek does not leave `found` true from an
    // earlier one.
    found = false;
    Index* order = need_order();
    try {
        uint8_t buffer[idx_key_capacity];
        // seek_unique takes no length, unlike the seek in seek_lowlevel, so the key is made with
        // `full` set. The size of the local buffer is passed along as the limit.
        order->create_key(key, buffer, sizeof buffer, true);
        // Key and record number are searched together. If records 4 and 9 share a key, asking for
        // 9 is a different search from asking for 4.
        found = dbf_->seek_unique(buffer, record);
        return found;
    } catch (dbf_error_no_index_selected const&) {
        throw RuntimeError(error_no_index_order);
    } catch (dbf_error_field_type_conflict const&) {
        throw RuntimeError(error_invalid_argument);
    } catch (...) {
        raise_engine_error("seek_record", dbf_);
    }
}

bool Table_Object_TarvoDbf::seek_lowlevel(VmStack*, char const* key, size_t length, SeekRng rng,
                                          SeekDir dir, bool near) {
    Index* order = need_order();
    // A shorter key is allowed and its length is handed on to the engine. With a key length of 10,
    // lengths 4 and 10 pass and 11 is refused.
    if (length > order->key_length()) throw RuntimeError(error_invalid_key_length);
    try {
        // The bytes must already be in the index's key form, as create_index_key makes them, since
        // nothing is converted here. The result is only returned; `found` is not changed, unlike
        // in seek_record.
        return dbf_->seek(reinterpret_cast<uint8_t const*>(key), length, rng, dir, near);
    } catch (dbf_index_file_corrupted const& e) {
        // The damaged file is named as in update, but nothing is reverted, because a seek stores
        // no field values.
        throw RuntimeError(error_index_file_corrupted, index_file_name(e));
    } catch (dbf_error_no_index_selected const&) {
        throw RuntimeError(error_no_index_order);
    } catch (...) {
        raise_engine_error("seek_lowlevel", dbf_);
    }
}

}  // namespace tarvokit
