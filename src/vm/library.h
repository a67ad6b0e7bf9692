// Library: the name maps of one library of native code, and LibraryFile,
// the shared object a plug-in library was loaded from.
//
// Every native function, statement, result-type hook and system variable
// that programs use comes from a Library: the built-in one, made from the
// engine's own tables, or a plug-in that described itself through its
// entry. register_module turns the description into the maps that the
// compiler and the late call by name read. The built-in library is read
// through its generated sorted names instead (builtin_name_index.h), each
// row's signatures read when the row is first found; its maps are built
// only when something walks them or asks for a name outside ASCII.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "vm/builtin_name_index.h"
#include "vm/function_signature.h"
#include "tarvokit/export.h"
#include "tarvokit/plugin.h"
#include "tarvokit/string.h"
#include "text/name_map.h"
#include "vm/late_call.h"

namespace tarvokit {

struct VmState;

struct library_func_def_st {
    char const* name;
    native_function_fn handler;
    function_signature_st arguments;
    function_signature_st result;
    // The argument records as the late call by name checks them.
    std::vector<late_call_param_st> late_params;
    late_call_param_st late_repeated;
};

struct library_stmt_def_st {
    char const* name;
    native_statement_fn handler;
    function_signature_st arguments;
};

// A system variable's getter (handler is a function) or setter (a
// statement; result stays empty).
struct library_var_def_st {
    char const* name;
    native_function_fn getter;
    native_statement_fn setter;
    function_signature_st arguments;
    function_signature_st result;
};

template <typename V>
using NameMap = std::map<String, V, StringLessThan_Unicode_Machine_CI>;

// A loaded shared object. Unloaded when deleted.
class TARVOKIT_API LibraryFile {
public:
    // Loads the object: a name without "/" through the loader's search,
    // else that path. Null when it cannot be loaded.
    static LibraryFile* openLibrary(std::filesystem::path const& name);
    virtual ~LibraryFile();
    LibraryFile(LibraryFile const&) = delete;
    LibraryFile& operator=(LibraryFile const&) = delete;

    // The plug-in entry, or null when the object exports none.
    virtual describe_module_fn describe_entry() const;

    std::filesystem::path path;  // canonical path of the loaded file

protected:
    LibraryFile() = default;

private:
    void* handle = nullptr;
};

class TARVOKIT_API Library {
public:
    // A library over a loaded file whose describe entry exists (it is called
    // here), or, with null, one whose description the caller fills.
    explicit Library(LibraryFile* file);
    ~Library();
    Library(Library const&) = delete;
    Library& operator=(Library const&) = delete;

    // Enters every row of the description into the maps, then runs the
    // attach hook. Every signature is read before anything is entered: a
    // signature outside the notation, or a row without one, refuses the
    // library, and false is returned with the maps left empty.
    bool register_module(VmState* vm);

    // The engine's own library: the attach hook runs now, but each name map
    // is built, its signatures read, the first time it is read, and each
    // class the first time it is looked up, so that a small program pays only for the
    // kinds of names it uses. The tables are the engine's own: a signature
    // outside the notation is a broken build and fails an assertion there
    // (the start-up test reads every map).
    void register_builtin_module(VmState* vm);
    // The built-in library's sorted names (generated with its tables): the
    // find_ functions below then search them and read a row's signatures
    // the first time the row is found, building no map; the maps stay for
    // names outside ASCII and for walks over every name.
    void use_name_indexes(BuiltinNameIndexes indexes);

    // The function a call by this name or abbreviation reaches; null when
    // there is none.
    library_func_def_st const* find_function(String const& name) const;
    // The function of this full name (no abbreviation); null when none.
    library_func_def_st const* find_full_function(String const& name) const;
    // The statement, the system variable's getter or its setter of this
    // name; null when none.
    library_stmt_def_st const* find_statement(String const& name) const;
    library_var_def_st const* find_getter(String const& name) const;
    library_var_def_st const* find_setter(String const& name) const;

    // The names under which this library offers `handler`, appended to
    // `names` in name order: of functions and system variables' getters, or
    // of statements and setters. Several names may share a handler (TRIM
    // and RTRIM). A walk over the maps, for the disassembler: running code
    // never asks.
    void names_of(native_function_fn handler, std::vector<String>& names) const;
    void names_of(native_statement_fn handler, std::vector<String>& names) const;

    // The name maps, safe to read from any thread.
    NameMap<library_func_def_st> const& functions() const;
    NameMap<String> const& abbreviations() const;  // full names and abbreviations -> full name
    NameMap<result_type_hook_st> const& result_type_hooks() const;
    NameMap<library_stmt_def_st> const& statements() const;
    NameMap<library_var_def_st> const& getters() const;
    NameMap<library_var_def_st> const& setters() const;

    LibraryFile* file;  // owned; null for the built-in library
    module_description_st description;

    // A description's rows with their signatures read (library.cpp).
    struct PreparedRows;

private:
    void enter_functions(PreparedRows& rows);
    void enter_hooks();
    void enter_statements(PreparedRows& rows);
    void enter_variables(PreparedRows& rows);
    // Builds a map group on its first read when the maps are deferred.
    void build_once(std::once_flag& flag, void (Library::*build)()) const;
    void build_functions();
    void build_statements();
    void build_variables();
    // Rows of the description read the first time each is found in an
    // index (row -1: none). They are kept in chunks, each made when a row
    // of it is first read: a program reads a few dozen of some hundreds of
    // rows, and the whole array would be a block of a size the rest of a
    // short run never asks the allocator for.
    template <typename Def>
    struct LazyRows {
        static constexpr size_t chunk_rows = 32;
        std::unique_ptr<std::unique_ptr<Def[]>[]> chunks;
        std::unique_ptr<std::once_flag[]> chunk_made;
        std::unique_ptr<std::once_flag[]> read;
        void size_to(size_t rows);
        template <typename Read>
        Def const* row(int64_t at, Read read_row) const;
    };
    library_func_def_st const* indexed_function(int64_t row) const;
    library_var_def_st const* indexed_variable(LazyRows<library_var_def_st> const& rows,
                                               String const& name, bool setter) const;

    NameMap<library_func_def_st> function_map;
    NameMap<result_type_hook_st> hook_map;
    NameMap<String> abbreviation_map;
    NameMap<library_stmt_def_st> statement_map;
    NameMap<library_var_def_st> getter_map;
    NameMap<library_var_def_st> setter_map;
    bool maps_deferred = false;
    BuiltinNameIndexes indexes;
    LazyRows<library_func_def_st> function_rows;
    LazyRows<library_stmt_def_st> statement_rows;
    LazyRows<library_var_def_st> getter_rows;
    LazyRows<library_var_def_st> setter_rows;
    mutable std::once_flag functions_built, hooks_built, statements_built, variables_built;
};

}  // namespace tarvokit
