// The language errors of the table engine's exceptions.
//
// Each cursor operation first turns the exceptions of its own rows into
// their errors; whatever is left goes through raise_engine_error, so that
// only RuntimeErrors (and the other interruptions) ever leave a cursor.
#pragma once

#include <string>

namespace tarvokit {

class DbfFile;
class String;

// Called inside a catch handler: raises the language error of the
// exception being handled. Interruptions pass unchanged. `table` (may be
// null) names the files in the messages; `operation` names the operation
// for errors that are no engine exception at all.
[[noreturn]] void raise_engine_error(char const* operation, DbfFile const* table);

// The same for building a tag (INDEX ON, the rebuilds of structure
// operations): the tag's own errors first, naming `tag`, then the rest.
[[noreturn]] void raise_tag_error(char const* operation, DbfFile const* table, String const& tag);

// Called inside a catch handler of a table built under a made name
// (made_files.h) for `shown`, the table the statement makes or changes: a
// write error that names one of the made files is raised again naming the
// file of `shown` it stands for (its .dbf, .cdx or .fpt). Anything else
// returns, the exception still being handled.
void raise_made_write_error(std::string const& made, std::string const& shown);

// Runs `fn`; any failure but an interruption becomes its language error.
template <class Fn>
inline auto engine_call(char const* operation, DbfFile const* table, Fn&& fn) -> decltype(fn()) {
    try {
        return fn();
    } catch (...) {
        raise_engine_error(operation, table);
    }
}

}  // namespace tarvokit
