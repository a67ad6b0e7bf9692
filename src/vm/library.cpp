// Library: registering a description's rows into the name maps, at once
// for a plug-in, on first read for the built-in library.
#include "vm/library.h"
#include "vm/vm_state.h"

#include <cstring>
#include <utility>
#include <vector>

#include "vm/objects/class_registry.h"
#include "tarvokit/charset.h"
#include "tarvokit/trace.h"

namespace tarvokit {

// The rows of a description with their signatures read, ready to enter.
struct Library::PreparedRows {
    // functions and min_abbreviations run in step: index i in both comes from the same row, and
    // enter_functions relies on it.
    std::vector<library_func_def_st> functions;
    std::vector<int32_t> min_abbreviations;
    std::vector<library_stmt_def_st> statements;
    // Each system variable row puts one entry in getters and one in setters, so the two lists have
    // equal length and the same order.
    std::vector<library_var_def_st> getters;
    std::vector<library_var_def_st> setters;
};

namespace {

using PreparedRows = Library::PreparedRows;

late_call_param_st late_param_of(signature_param_st const& p) {
    return {p.type, p.by_reference != 0};
}

// A null text fails just as an unreadable one does, so a row that leaves out a required signature
// is refused rather than taken as having no arguments.
bool read_signature(char const* text, function_signature_st* out) {
    return text && parse_function_signature(text, out);
}

// Rows before the closing one whose name is null.
template <typename Row>
size_t count_rows(Row const* row) {
    // A null table counts as empty, so a description may leave out a kind of name altogether.
    size_t n = 0;
    for (; row && row->name; ++row) ++n;
    return n;
}

// A function row with its signatures read; false when one is outside the
// notation.
bool read_function_row(builtin_function_st const& row, library_func_def_st* def) {
    *def = library_func_def_st{row.name, row.handler, {}, {}, {}, {}};
    // Both signatures must be read before the late-call records are made from them. On false the
    // row is left half filled and must not be used.
    if (!read_signature(row.signature, &def->arguments) ||
        !read_signature(row.result_signature, &def->result))
        return false;
    // These records repeat the parsed parameters in the form the late call takes.
    // resolve_in_libraries hands out a pointer to this vector's data, so it must not change once
    // the row can be found.
    for (signature_param_st const& p : def->arguments.params)
        def->late_params.push_back(late_param_of(p));
    def->late_repeated = late_param_of(def->arguments.repeated);
    return true;
}

bool prepare_functions(builtin_function_st const* row, PreparedRows* p) {
    p->functions.reserve(count_rows(row));
    p->min_abbreviations.reserve(count_rows(row));
    for (; row && row->name; ++row) {
        library_func_def_st def;
        // One bad row ends the whole preparation. The rows gathered so far stay in p, and the
        // caller has to drop them.
        if (!read_function_row(*row, &def)) return false;
        p->functions.push_back(std::move(def));
        p->min_abbreviations.push_back(row->min_abbreviation);
    }
    return true;
}

bool read_statement_row(builtin_command_st const& row, library_stmt_def_st* def) {
    *def = library_stmt_def_st{row.name, row.handler, {}};
    return read_signature(row.signature, &def->arguments);
}

// Fills only the getter half: the setter handler stays null. A getter has a result signature,
// which a setter, being a statement, has not.
bool read_getter_row(system_variable_st const& row, library_var_def_st* getter) {
    *getter = library_var_def_st{row.name, row.getter, nullptr, {}, {}};
    return read_signature(row.getter_signature, &getter->arguments) &&
           read_signature(row.getter_result_signature, &getter->result);
}

bool read_setter_row(system_variable_st const& row, library_var_def_st* setter) {
    *setter = library_var_def_st{row.name, nullptr, row.setter, {}, {}};
    return read_signature(row.setter_signature, &setter->arguments);
}

bool prepare_statements(builtin_command_st const* row, PreparedRows* p) {
    p->statements.reserve(count_rows(row));
    for (; row && row->name; ++row) {
        library_stmt_def_st def;
        if (!read_statement_row(*row, &def)) return false;
        p->statements.push_back(std::move(def));
    }
    return true;
}

bool prepare_variables(system_variable_st const* row, PreparedRows* p) {
    p->getters.reserve(count_rows(row));
    p->setters.reserve(count_rows(row));
    for (; row && row->name; ++row) {
        library_var_def_st getter, setter;
        // A row needs all three of its signatures, two for the getter and one for the setter; if
        // one fails, neither half is added.
        if (!read_getter_row(*row, &getter) || !read_setter_row(*row, &setter)) return false;
        p->getters.push_back(std::move(getter));
        p->setters.push_back(std::move(setter));
    }
    return true;
}

String key_of(char const* name) { return String::fromBytes(name, Charset::utf8); }

// Enters a key into a map just after the key entered before it (`hint` is
// the place after that one): the tables list their rows in name order, so
// most rows go in with two comparisons, and any other row finds its place as
// emplace would. A key already present keeps its first owner. Returns the
// hint for the next key.
template <typename V, typename... Args>
typename NameMap<V>::iterator enter(NameMap<V>& map, typename NameMap<V>::iterator hint,
                                    Args&&... args) {
    // When the key is already present, emplace_hint returns the existing entry, so the hint still
    // moves on to the place after it. The value passed in may have been moved from by then, so
    // callers must not read it again.
    return std::next(map.emplace_hint(hint, std::forward<Args>(args)...));
}

// Every prefix of the name from the minimum length up (in increasing
// order), then the name itself, each naming the full name.
NameMap<String>::iterator enter_abbreviations(NameMap<String>& map,
                                              NameMap<String>::iterator hint, char const* name,
                                              int32_t minimum) {
    // Lengths count bytes. With a minimum of 4, a name of 9 bytes enters its prefixes of 4, 5, 6,
    // 7 and 8 bytes and then itself. A minimum of zero or less, or one not below the length,
    // enters the full name alone.
    String full = key_of(name);
    size_t length = std::strlen(name);
    for (size_t n = minimum > 0 ? static_cast<size_t>(minimum) : length; n < length; ++n)
        hint = enter(map, hint, String::fromBytes(name, n, Charset::utf8), full);
    return enter(map, hint, full, full);
}

}  // namespace

// The entry fills the description in place. Nothing reaches the maps until one of the register
// methods is called.
Library::Library(LibraryFile* file_) : file(file_), description{} {
    TARVOKIT_TRACE();
    if (file)
        file->describe_entry()(&description);
}

// Deleting the file closes the shared object that a plug-in's handlers and names come from, so no
// row found in this library may be used afterwards. For the built-in library the pointer is null
// and the delete does nothing.
Library::~Library() {
    TARVOKIT_TRACE();
    delete file;
}

bool Library::register_module(VmState* vm) {
    TARVOKIT_TRACE();
    PreparedRows rows;
    // The rows are gathered in a local first, so a refusal at any of the three steps drops them
    // with no map, class or hook touched.
    if (!prepare_functions(description.functions, &rows) ||
        !prepare_statements(description.statements, &rows) ||
        !prepare_variables(description.system_variables, &rows))
        return false;
    enter_functions(rows);
    enter_hooks();
    enter_statements(rows);
    if (description.classes)
        register_class_table(vm, description.classes);
    enter_variables(rows);
    // Attach runs last, when the names and classes of the library are already entered. Without a
    // vm it is given a null owner.
    if (description.attach)
        description.attach(vm != nullptr ? vm->owner : nullptr);
    return true;
}

void Library::register_builtin_module(VmState* vm) {
    TARVOKIT_TRACE();
    // This must be set before anything reads a map: without it build_once does nothing and the
    // reader would get an empty map. It is a plain bool, so it also has to be set before other
    // threads can reach the library.
    maps_deferred = true;
    if (description.classes)
        defer_class_table(vm, description.classes);
    if (description.attach)
        description.attach(vm != nullptr ? vm->owner : nullptr);
}

void Library::enter_functions(PreparedRows& rows) {
    auto function_hint = function_map.end();
    auto abbreviation_hint = abbreviation_map.end();
    for (size_t i = 0; i < rows.functions.size(); ++i) {
        // The pointer is taken before the row is moved into the map, because the abbreviations
        // still need the name afterwards.
        char const* name = rows.functions[i].name;
        function_hint =
            enter(function_map, function_hint, key_of(name), std::move(rows.functions[i]));
        abbreviation_hint = enter_abbreviations(abbreviation_map, abbreviation_hint, name,
                                                rows.min_abbreviations[i]);
    }
}

// Hooks carry no signatures, so they need no preparing step and cannot be refused. That lets this
// method serve both register_module and the deferred build.
void Library::enter_hooks() {
    auto hint = hook_map.end();
    for (result_type_hook_st const* h = description.result_type_hooks; h && h->name; ++h)
        hint = enter(hook_map, hint, key_of(h->name), *h);
}

void Library::enter_statements(PreparedRows& rows) {
    auto hint = statement_map.end();
    // std::move here is only a cast: the key is made from def.name before enter moves the row's
    // contents.
    for (auto& def : rows.statements)
        hint = enter(statement_map, hint, key_of(def.name), std::move(def));
}

void Library::enter_variables(PreparedRows& rows) {
    auto getter_hint = getter_map.end();
    for (auto& def : rows.getters)
        getter_hint = enter(getter_map, getter_hint, key_of(def.name), std::move(def));
    auto setter_hint = setter_map.end();
    for (auto& def : rows.setters)
        setter_hint = enter(setter_map, setter_hint, key_of(def.name), std::move(def));
}

void Library::build_functions() {
    PreparedRows rows;
    // The call inside the assertion is what fills the rows, so the macro has to evaluate its
    // argument in every build.
    TARVOKIT_ASSERT(prepare_functions(description.functions, &rows));
    enter_functions(rows);
}

void Library::build_statements() {
    PreparedRows rows;
    TARVOKIT_ASSERT(prepare_statements(description.statements, &rows));
    enter_statements(rows);
}

void Library::build_variables() {
    PreparedRows rows;
    TARVOKIT_ASSERT(prepare_variables(description.system_variables, &rows));
    enter_variables(rows);
}

// The maps are the library's cache of its constant description: building
// one on a read changes nothing a reader can tell, hence the const_cast.
void Library::build_once(std::once_flag& flag, void (Library::*build)()) const {
    // After register_module the maps are already full and the flags go unused. When deferred, the
    // first reader builds while others wait on the flag. A build method must therefore write the
    // map members directly: calling the public accessor of its own group would wait on the flag it
    // is holding.
    if (maps_deferred)
        std::call_once(flag, build, const_cast<Library*>(this));
}

NameMap<library_func_def_st> const& Library::functions() const {
    build_once(functions_built, &Library::build_functions);
    return function_map;
}

NameMap<String> const& Library::abbreviations() const {
    // Shares its flag with functions(), since enter_functions fills both maps in one pass; a flag
    // of its own would run that pass twice.
    build_once(functions_built, &Library::build_functions);
    return abbreviation_map;
}

NameMap<result_type_hook_st> const& Library::result_type_hooks() const {
    build_once(hooks_built, &Library::enter_hooks);
    return hook_map;
}

NameMap<library_stmt_def_st> const& Library::statements() const {
    build_once(statements_built, &Library::build_statements);
    return statement_map;
}

NameMap<library_var_def_st> const& Library::getters() const {
    build_once(variables_built, &Library::build_variables);
    return getter_map;
}

NameMap<library_var_def_st> const& Library::setters() const {
    // Getters and setters are likewise built together, under one flag.
    build_once(variables_built, &Library::build_variables);
    return setter_map;
}

namespace {

// Appends the names of the rows of `map` whose `member` is `handler`.
template <class Map, class Member, class Handler>
void names_with(Map const& map, Member member, Handler handler, std::vector<String>& names) {
    for (auto const& [name, row] : map)
        if (row.*member == handler) names.push_back(name);
}

}  // namespace

void Library::names_of(native_function_fn handler, std::vector<String>& names) const {
    // Function names come first, then those of the getters, each group in its map's order. On the
    // built-in library this builds the full maps.
    names_with(functions(), &library_func_def_st::handler, handler, names);
    names_with(getters(), &library_var_def_st::getter, handler, names);
}

void Library::names_of(native_statement_fn handler, std::vector<String>& names) const {
    names_with(statements(), &library_stmt_def_st::handler, handler, names);
    names_with(setters(), &library_var_def_st::setter, handler, names);
}

namespace {

// The row of a map under this name; null when none.
template <typename V>
V const* found_in(NameMap<V> const& map, String const& name) {
    auto it = map.find(name);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace

template <typename Def>
void Library::LazyRows<Def>::size_to(size_t rows) {
    // Rounds up, so 64 rows take 2 chunks and 70 rows take 3. Only the pointers and flags are made
    // here; the rows themselves wait for row().
    size_t chunk_count = (rows + chunk_rows - 1) / chunk_rows;
    chunks = std::make_unique<std::unique_ptr<Def[]>[]>(chunk_count);
    chunk_made = std::make_unique<std::once_flag[]>(chunk_count);
    read = std::make_unique<std::once_flag[]>(rows);
}

// The tables are the engine's own: a signature outside the notation is a
// broken build (the start-up test reads every row).
template <typename Def>
template <typename Read>
Def const* Library::LazyRows<Def>::row(int64_t at, Read read_row) const {
    if (at < 0) return nullptr;
    auto i = static_cast<size_t>(at);
    size_t chunk = i / chunk_rows;
    // Row 70 lies in chunk 2 at slot 6. The chunk has its own flag because threads after different
    // rows of it all need the array made first, and exactly once. Chunks are not moved or resized
    // by later reads, so the returned pointer stays good. Apart from negative values `at` is not
    // checked: it must be below the count given to size_to.
    std::call_once(chunk_made[chunk], [&] { chunks[chunk] = std::make_unique<Def[]>(chunk_rows); });
    Def* def = &chunks[chunk][i % chunk_rows];
    std::call_once(read[i], [&] { TARVOKIT_ASSERT(read_row(i, def)); });
    return def;
}

// The description must be filled in before this call, as the row counts come from it. An index
// answers with a position in the matching table, so both must list the same rows in the same
// order.
void Library::use_name_indexes(BuiltinNameIndexes given) {
    indexes = given;
    function_rows.size_to(count_rows(description.functions));
    statement_rows.size_to(count_rows(description.statements));
    getter_rows.size_to(count_rows(description.system_variables));
    setter_rows.size_to(count_rows(description.system_variables));
}

library_func_def_st const* Library::indexed_function(int64_t row) const {
    return function_rows.row(row, [this](size_t i, library_func_def_st* def) {
        return read_function_row(description.functions[i], def);
    });
}

library_func_def_st const* Library::find_full_function(String const& name) const {
    if (indexes.functions.names != nullptr && indexable_name(name)) {
        // The index also answers to abbreviations, since find_function uses the same search.
        // Comparing lengths sorts them out: a name of 4 characters that reaches a function of 9
        // gives null.
        library_func_def_st const* f = indexed_function(find_name_row(indexes.functions, name));
        return f != nullptr && std::strlen(f->name) == name.size() ? f : nullptr;
    }
    return found_in(functions(), name);
}

library_stmt_def_st const* Library::find_statement(String const& name) const {
    if (indexes.statements.names != nullptr && indexable_name(name))
        return statement_rows.row(find_name_row(indexes.statements, name),
                                  [this](size_t i, library_stmt_def_st* def) {
                                      return read_statement_row(description.statements[i], def);
                                  });
    return found_in(statements(), name);
}

// `rows` and `setter` must agree: getter_rows with false, setter_rows with true. A slot is read
// only once, so a mismatch would leave the wrong half in it for good.
library_var_def_st const* Library::indexed_variable(LazyRows<library_var_def_st> const& rows,
                                                    String const& name, bool setter) const {
    return rows.row(find_name_row(indexes.variables, name),
                    [this, setter](size_t i, library_var_def_st* def) {
                        system_variable_st const& row = description.system_variables[i];
                        return setter ? read_setter_row(row, def) : read_getter_row(row, def);
                    });
}

library_var_def_st const* Library::find_getter(String const& name) const {
    if (indexes.variables.names != nullptr && indexable_name(name))
        return indexed_variable(getter_rows, name, false);
    return found_in(getters(), name);
}

library_var_def_st const* Library::find_setter(String const& name) const {
    if (indexes.variables.names != nullptr && indexable_name(name))
        return indexed_variable(setter_rows, name, true);
    return found_in(setters(), name);
}

library_func_def_st const* Library::find_function(String const& name) const {
    if (indexes.functions.names != nullptr && indexable_name(name))
        return indexed_function(find_name_row(indexes.functions, name));
    // The map path takes two steps, from the name to the full name and from that to the row. Full
    // names are keys of the abbreviation map too, so they pass the same way.
    String const* full = found_in(abbreviations(), name);
    return full == nullptr ? nullptr : found_in(functions(), *full);
}

}  // namespace tarvokit
