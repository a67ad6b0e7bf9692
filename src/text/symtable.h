// Symtable: the two-way map between names of the language and symbol ids.
//
// Every name is turned once into an unsigned id; the compiler, linker, VM and
// object model key their maps by it. Names compare without regard to case.
// Ids 1-100 belong to predefined names (THIS = 1, INIT = 3, DESTROY = 4,
// "[]" = 6, ...); other names get ids from 1024 on, in the order first seen,
// and keep them for the life of the runtime.
//
// Names that only values carry (the member names of decoded JSON) come in
// from outside without bound, so they are counted instead: acquire gives
// them ids from first_counted_symbol on, each holder keeps a count, and the
// last release forgets the name and frees its id for reuse. A counted name
// that symbolize meets (code that names it) is kept from then on.
// One table per runtime, shared by its threads.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "tarvokit/string.h"
#include "text/name_map.h"

namespace tarvokit {

class Symtable;

// Fixed ids of predefined names that the engine tests for.
enum PredefinedSymbol : unsigned {
    SYM_THIS = 1,
    SYM_THISFORM = 2,
    SYM_INIT = 3,
    SYM_DESTROY = 4,
    SYM_ADD = 5,
    SYM_INDEX_OPERATOR = 6,  // "[]"
    SYM_COUNT = 7,
    SYM_REMOVE = 8,
    SYM_GET_ENUMERATOR = 94,
};

inline constexpr unsigned first_dynamic_symbol = 1024;
inline constexpr unsigned first_counted_symbol = 0x80000000u;

class Symtable {
public:
    Symtable();
    Symtable(Symtable const&) = delete;
    Symtable& operator=(Symtable const&) = delete;

    // The id of `name`, case-insensitively; a new name gets the next id.
    // The name is kept for the life of the table.
    unsigned symbolize(String name);
    unsigned symbolize(char const* name);  // UTF-8
    // The id of `name` with one more count on it when it is counted; a new
    // name gets a counted id. Each acquire and retain is paired with one
    // release.
    unsigned acquire(String const& name);
    void retain(unsigned id);
    void release(unsigned id) noexcept;
    static bool is_counted(unsigned id) noexcept { return id >= first_counted_symbol; }
    // How many names the table holds (for tests).
    size_t size() const;
    // The predefined text of ids 1-100, else the name as first seen, upper
    // case. An id never issued breaks an invariant (assert_failed_exception).
    String resolve(unsigned id) const;

private:
    std::unordered_map<String, unsigned, StringHash_Unicode_Machine_CI,
                       StringEqual_Unicode_Machine_CI>
        names;
    std::unordered_map<unsigned, String> names_by_id;
    std::unordered_map<unsigned, uint64_t> holders;  // counted ids not kept: their counts
    std::vector<unsigned> free_counted_ids;
    uint32_t next_id;
    uint32_t next_counted_id = first_counted_symbol;
    mutable std::mutex lock;
};

// A name with its id, for the structures that need both.
struct SymbolName {
    SymbolName();
    SymbolName(String const& name, Symtable* owner);

    String name;   // UTF-8, followed by a zero byte
    uint32_t id;
    Symtable* owner;
};

// The predefined rows, ended by a row with a null name.
struct predefined_symbol_st {
    char const* name;
    unsigned id;
};
extern predefined_symbol_st const predefined_symbols[];

}  // namespace tarvokit
