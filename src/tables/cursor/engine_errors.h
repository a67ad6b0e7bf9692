// The language errors of the table engine's exceptions.
//
// Each cursor operation first turns the exceptions of its own rows into
// their errors; whatever is left goes through raise_engine_error, so that
// only RuntimeErrors (and the other interruptions) ever leave a cursor.
#pragma once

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
