// Symtable: the two-way map between names of the language and symbol ids.
//
// Every name is turned once into an unsigned id; the compiler, linker, VM and
// object model key their maps by it. Names compare without regard to case.
// Ids 1-100 belong to predefined names (THIS = 1, INIT = 3, DESTROY = 4,
// "[]" = 6, ...); other names get ids from 1024 on, in the order first seen.
// One table per runtime, shared by its threads.
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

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

class Symtable {
public:
    Symtable();
    Symtable(Symtable const&) = delete;
    Symtable& operator=(Symtable const&) = delete;

    // The id of `name`, case-insensitively; a new name gets the next id.
    unsigned symbolize(String name);
    unsigned symbolize(char const* name);  // UTF-8
    // The predefined text of ids 1-100, else the name as first seen, upper
    // case. An id never issued breaks an invariant (assert_failed_exception).
    String resolve(unsigned id) const;

private:
    std::unordered_map<String, unsigned, StringHash_Unicode_Machine_CI,
                       StringEqual_Unicode_Machine_CI>
        names;
    std::unordered_map<unsigned, String> names_by_id;
    uint32_t next_id;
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
