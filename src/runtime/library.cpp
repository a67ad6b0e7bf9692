// Library: registering a description's rows into the name maps.
#include "runtime/library.h"

#include <cstring>
#include <vector>

#include "objects/class_registry.h"
#include "tarvokit/charset.h"
#include "tarvokit/trace.h"

namespace tarvokit {
namespace {

// The rows of a description with their signatures read, ready to enter.
struct PreparedRows {
    // The rows wait here until all signatures have been read, so register_module can give up
    // before it has touched a map.
    std::vector<library_func_def_st> functions;
    // Entry i belongs to functions[i]; the two vectors are pushed together and must stay in step.
    std::vector<int32_t> min_abbreviations;
    std::vector<library_stmt_def_st> statements;
    // Each system variable gives one row here and one in setters, each with the other handler
    // null.
    std::vector<library_var_def_st> getters;
    std::vector<library_var_def_st> setters;
};

late_call_param_st late_param_of(signature_param_st const& p) {
    return {p.type, p.by_reference != 0};
}

// A null text counts as a failure, so a row without a signature makes the whole registration fail.
bool read_signature(char const* text, function_signature_st* out) {
    return text && parse_function_signature(text, out);
}

// Rows before the closing one whose name is null.
template <typename Row>
size_t count_rows(Row const* row) {
    size_t n = 0;
    for (; row && row->name; ++row) ++n;
    return n;
}

// Stops at the first bad signature and leaves `p` partly filled; register_module then drops the
// rows.
bool prepare_functions(builtin_function_st const* row, PreparedRows* p) {
    p->functions.reserve(count_rows(row));
    p->min_abbreviations.reserve(count_rows(row));
    for (; row && row->name; ++row) {
        library_func_def_st def{row->name, row->handler, {}, {}, {}, {}};
        if (!read_signature(row->signature, &def.arguments) ||
            !read_signature(row->result_signature, &def.result))
            return false;
        // Within this loop `p` is the signature parameter and hides the PreparedRows pointer.
        for (signature_param_st const& p : def.arguments.params)
            def.late_params.push_back(late_param_of(p));
        // Filled in whether or not the signature repeats; resolve_late_call passes it on beside
        // `repeats`.
        def.late_repeated = late_param_of(def.arguments.repeated);
        p->functions.push_back(std::move(def));
        p->min_abbreviations.push_back(row->min_abbreviation);
    }
    return true;
}

bool prepare_statements(builtin_command_st const* row, PreparedRows* p) {
    p->statements.reserve(count_rows(row));
    for (; row && row->name; ++row) {
        library_stmt_def_st def{row->name, row->handler, {}};
        if (!read_signature(row->signature, &def.arguments))
            return false;
        p->statements.push_back(std::move(def));
    }
    return true;
}

bool prepare_variables(system_variable_st const* row, PreparedRows* p) {
    p->getters.reserve(count_rows(row));
    p->setters.reserve(count_rows(row));
    for (; row && row->name; ++row) {
        library_var_def_st getter{row->name, row->getter, nullptr, {}, {}};
        library_var_def_st setter{row->name, nullptr, row->setter, {}, {}};
        // All three texts must parse, so even a variable with a null setter handler needs a setter
        // signature. A setter has no result signature, and its result stays empty.
        if (!read_signature(row->getter_signature, &getter.arguments) ||
            !read_signature(row->getter_result_signature, &getter.result) ||
            !read_signature(row->setter_signature, &setter.arguments))
            return false;
        p->getters.push_back(std::move(getter));
        p->setters.push_back(std::move(setter));
    }
    return true;
}

String key_of(char const* name) { return String::fromBytes(name, Charset::utf8); }

// The name under itself, then every prefix from the minimum length up; a
// key already present keeps its first owner.
void enter_abbreviations(NameMap<String>& map, char const* name, int32_t minimum) {
    String full = key_of(name);
    map.emplace(full, full);
    size_t length = std::strlen(name);
    if (minimum <= 0)
        return;
    // With "ALLTRIM" and a minimum of 4 this enters ALLT, ALLTR and ALLTRI, all leading to
    // ALLTRIM. A minimum of the full length or more adds nothing. Lengths are counted in bytes.
    for (size_t n = static_cast<size_t>(minimum); n < length; ++n)
        map.emplace(String::fromBytes(name, n, Charset::utf8), full);
}

}  // namespace

// Takes ownership of `file_` and lets the library's entry function fill in the description. With a
// null file the description stays value-initialised.
Library::Library(LibraryFile* file_) : file(file_), description{} {
    TARVOKIT_TRACE();
    if (file)
        file->describe_entry()(&description);
}

Library::~Library() {
    TARVOKIT_TRACE();
    delete file;
}

// Works in two phases: first every signature is parsed, then the maps are filled. A false return
// therefore leaves the maps, the runtime's classes and the attach hook untouched.
bool Library::register_module(Runtime* runtime) {
    TARVOKIT_TRACE();
    PreparedRows rows;
    if (!prepare_functions(description.functions, &rows) ||
        !prepare_statements(description.statements, &rows) ||
        !prepare_variables(description.system_variables, &rows))
        return false;

    for (size_t i = 0; i < rows.functions.size(); ++i) {
        // Taken before the move below, because the abbreviations still need the name afterwards.
        char const* name = rows.functions[i].name;
        functions.emplace(key_of(name), std::move(rows.functions[i]));
        enter_abbreviations(abbreviations, name, rows.min_abbreviations[i]);
    }
    for (result_type_hook_st const* h = description.result_type_hooks; h && h->name; ++h)
        result_type_hooks.emplace(key_of(h->name), *h);
    for (auto& def : rows.statements)
        statements.emplace(key_of(def.name), std::move(def));
    if (description.classes)
        register_class_table(runtime, description.classes);
    for (auto& def : rows.getters)
        getters.emplace(key_of(def.name), std::move(def));
    for (auto& def : rows.setters)
        setters.emplace(key_of(def.name), std::move(def));
    // Comes last, so the hook runs with the maps filled and the classes registered.
    if (description.attach)
        description.attach(runtime);
    return true;
}

// Looks up twice: ALLT leads to ALLTRIM in the abbreviations, and ALLTRIM to its definition. The
// result points into the map, and resolve_late_call hands on a pointer to its late_params, so the
// entry must outlive the call target.
library_func_def_st const* Library::find_function(String const& name) const {
    auto abbreviation = abbreviations.find(name);
    if (abbreviation == abbreviations.end())
        return nullptr;
    auto function = functions.find(abbreviation->second);
    return function == functions.end() ? nullptr : &function->second;
}

}  // namespace tarvokit
