// The mapping of engine exceptions that no row of an operation takes: index
// damage, memo damage, table damage, a missing structural index, key lengths, locks,
// re-entry, file failures, and the generic errors for the rest.
#include "tables/cursor/engine_errors.h"

#include <cxxabi.h>

#include <exception>
#include <filesystem>
#include <string>

#include "platform/stop_request.h"
#include "services/file.h"
#include "tables/dbf/dbf_file.h"
#include "tables/format/dbf_exception.h"
#include "tables/index/index_file.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"

namespace tarvokit {

namespace {

String table_path(DbfFile const* table) {
    if (table == nullptr || table->get_file() == nullptr) return String();
    return table->get_file()->name;
}

// A field's name in its table's character set.
String field_name_of(DbfField const* field, DbfFile const* table) {
    if (field == nullptr || table == nullptr) return String();
    return String::fromBytes(field->name, table->get_charset());
}

// A lock wait that a request to stop the process ended: the program ends
// with the report of an unhandled error.
[[noreturn]] void raise_lock_wait_stopped() {
    std::string text = "Stopped by signal " + std::to_string(os_stop_signal()) +
                       " while waiting for a lock.";
    throw RuntimeError(error_user_defined, String(text.c_str()));
}

[[noreturn]] void raise_with_path(int number, DbfFile const* table) {
    String path = table_path(table);
    if (path.size() == 0) throw RuntimeError(number);
    throw RuntimeError(number, path);
}

// Why a tag's collation was refused, and what serves instead.
String collation_refusal(dbf_error_collation_not_supported const& e, String const& tag) {
    using Reason = dbf_error_collation_not_supported::Reason;
    std::string name = e.collation.u8str();
    std::string page = std::to_string(e.codepage);
    std::string about = tag.size() == 0 ? std::string("A tag") : "Tag " + tag.upper().u8str();
    std::string said;
    switch (e.reason) {
    case Reason::unknown_name:
        said = about + ": no collation is named " + name + ".";
        break;
    case Reason::no_table_for_page:
        said = about + ": code page " + page + " has no collation " + name +
               "; choose one the code page has, or MACHINE.";
        break;
    case Reason::utf8_file:
        said = about + ": collation " + name +
               " cannot be written to a UTF-8 table on disk, whose tags other programs order "
               "by bytes alone; give the tag COLLATE \"MACHINE\", or keep it in a cursor or in "
               "a table of a code page that has " + name + ".";
        break;
    }
    return String::fromBytes(said.data(), said.size(), Charset::utf8);
}

}  // namespace

void raise_engine_error(char const* operation, DbfFile const* table) {
    try {
        throw;
    } catch (RuntimeInterrupt const&) {
        throw;
    } catch (dbf_index_file_corrupted const& e) {
        if (e.file == nullptr || e.file->file() == nullptr) throw RuntimeError(error_index_file_corrupted);
        throw RuntimeError(error_index_file_corrupted, e.file->file()->name);
    } catch (dbf_memo_file_corrupted const& e) {
        throw RuntimeError(error_invalid_memo_file, e.file_name);
    } catch (dbf_error_file_corruption const&) {
        raise_with_path(error_table_corrupted, table);
    } catch (dbf_error_buffer_underrun const&) {
        raise_with_path(error_table_corrupted, table);
    } catch (dbf_cdx_file_missing const&) {
        throw RuntimeError(error_structural_cdx_file_not_found);
    } catch (dbf_invalid_index_key_len const&) {
        throw RuntimeError(error_invalid_key_length);
    } catch (dbf_error_record_in_use const&) {
        throw RuntimeError(error_file_in_use);
    } catch (dbf_error_lock_for_append_failed const&) {
        throw RuntimeError(error_file_in_use);
    } catch (dbf_illegal_recursion const&) {
        throw RuntimeError(error_rule_recursion);
    } catch (dbf_autoinc_exhausted const& e) {
        throw RuntimeError(error_autoinc_exhausted, field_name_of(e.field, table));
    } catch (dbf_index_filter_must_be_logical const&) {
        // A tag's FOR gave a value of another type for this record.
        throw RuntimeError(error_for_while_not_logical);
    } catch (dbf_error_index_cannot_store_null const&) {
        // A record's key is null and its tag holds no null keys.
        throw RuntimeError(error_index_does_not_accept_null);
    } catch (dbf_error_cptrans_char_lost const&) {
        // A text the table's code page cannot hold: a key sought or built.
        throw RuntimeError(error_character_set_translation_failed);
    } catch (dbf_exception const&) {
        throw RuntimeError(error_generic_table);
    } catch (file_access_denied const&) {
        throw RuntimeError(error_file_access_denied);
    } catch (file_lock_interrupted const&) {
        raise_lock_wait_stopped();
    } catch (file_read_failed const&) {
        raise_with_path(error_reading_file, table);
    } catch (file_write_failed const& e) {
        // The file that refused the write: the table's .cdx or .fpt when it
        // was one of those.
        if (e.name.size() != 0) throw RuntimeError(error_writing_to_file, e.name);
        raise_with_path(error_writing_to_file, table);
    } catch (file_error const&) {
        throw RuntimeError(error_generic_filesystem);
    } catch (abi::__forced_unwind&) {
        throw;  // thread cancellation unwinds on
    } catch (...) {
        // assert_failed_exception, standard exceptions and anything else.
        throw RuntimeError(error_native_table_engine, String(operation));
    }
}

// The language errors of building a tag; anything else is the engine's.
[[noreturn]] void raise_tag_error(char const* operation, DbfFile const* table, String const& tag) {
    try {
        throw;
    } catch (dbf_error_collation_not_supported const& e) {
        throw RuntimeError(error_generic_table, collation_refusal(e, tag));
    } catch (dbf_error_index_tag_name_duplicate const&) {
        throw RuntimeError(error_duplicate_tag_name, tag);
    } catch (dbf_error_index_tag_name_invalid_characters const&) {
        throw RuntimeError(error_invalid_tag_name, tag);
    } catch (dbf_error_index_tag_name_too_long const&) {
        throw RuntimeError(error_tag_name_too_long, tag);
    } catch (dbf_illegal_recursion const&) {
        throw RuntimeError(error_rule_recursion);
    } catch (dbf_invalid_index_key_len const&) {
        throw RuntimeError(error_invalid_key_length);
    } catch (dbf_unique_key_violation const& e) {
        throw RuntimeError(error_uniqueness_of_index_violated, e.tag_name);
    } catch (dbf_index_filter_must_be_logical const&) {
        throw RuntimeError(error_for_while_not_logical);
    } catch (dbf_error_type_index_expression const&) {
        throw RuntimeError(error_invalid_for_memo_field);
    } catch (dbf_error_cannot_create_cdx const&) {
        throw RuntimeError(error_file_already_exists);
    } catch (...) {
        raise_engine_error(operation, table);
    }
}

void raise_made_write_error(std::string const& made, std::string const& shown) {
    String failed;
    try {
        throw;
    } catch (file_write_failed const& e) {
        failed = e.name;
    } catch (RuntimeError const& e) {
        if (e.number != error_writing_to_file) return;
        failed = e.parameter;
    } catch (...) {
        return;
    }
    namespace fs = std::filesystem;
    fs::path failed_path(std::string(failed.read(), failed.size()));
    fs::path made_path(made);
    if (fs::path(failed_path).replace_extension() != fs::path(made_path).replace_extension()) return;
    std::string named = fs::path(shown).replace_extension(failed_path.extension()).string();
    throw RuntimeError(error_writing_to_file, String::fromBytes(named.data(), named.size(), Charset::utf8));
}

}  // namespace tarvokit
