// The mapping of engine exceptions that no row of an operation takes: index
// damage, table damage, a missing structural index, key lengths, locks,
// re-entry, file failures, and the generic errors for the rest.
#include "tables/cursor/engine_errors.h"

#include <cxxabi.h>

#include <exception>

#include "runtime/file.h"
#include "tables/dbf/dbf_exception.h"
#include "tables/dbf/dbf_file.h"
#include "tables/index/index_file.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"

namespace tarvokit {

namespace {

String table_path(DbfFile const* table) {
    if (table == nullptr || table->get_file() == nullptr) return String();
    return table->get_file()->name;
}

[[noreturn]] void raise_with_path(int number, DbfFile const* table) {
    String path = table_path(table);
    if (path.size() == 0) throw RuntimeError(number);
    throw RuntimeError(number, path);
}

}  // namespace

void raise_engine_error(char const* operation, DbfFile const* table) {
    try {
        throw;
    } catch (RuntimeInterrupt const&) {
        throw;
    } catch (dbf_index_file_corrupted const& e) {
        if (e.file == nullptr || e.file->file() == nullptr) throw RuntimeError(2066);
        throw RuntimeError(2066, e.file->file()->name);
    } catch (dbf_error_file_corruption const&) {
        raise_with_path(2091, table);
    } catch (dbf_error_buffer_underrun const&) {
        raise_with_path(2091, table);
    } catch (dbf_cdx_file_missing const&) {
        throw RuntimeError(1707);
    } catch (dbf_invalid_index_key_len const&) {
        throw RuntimeError(112);
    } catch (dbf_error_record_in_use const&) {
        throw RuntimeError(3);
    } catch (dbf_error_lock_for_append_failed const&) {
        throw RuntimeError(3);
    } catch (dbf_illegal_recursion const&) {
        throw RuntimeError(1887);
    } catch (dbf_exception const&) {
        throw RuntimeError(9902);
    } catch (file_access_denied const&) {
        throw RuntimeError(1705);
    } catch (file_read_failed const&) {
        raise_with_path(1104, table);
    } catch (file_write_failed const&) {
        raise_with_path(1105, table);
    } catch (file_error const&) {
        throw RuntimeError(9901);
    } catch (abi::__forced_unwind&) {
        throw;  // thread cancellation unwinds on
    } catch (...) {
        // assert_failed_exception, standard exceptions and anything else.
        throw RuntimeError(9006, String(operation));
    }
}

}  // namespace tarvokit
