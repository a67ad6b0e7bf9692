// The table of table-driven commands: per statement kind the statement
// function of the built-in library and how the command's options become its
// arguments, with the clause layouts parsed once.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "codegen/compiler.h"

namespace tarvokit {

class option_ptr_list;

struct basic_command_st {
    int kind;               // statement kind
    char const* name;       // statement function of the built-in library
    char const* layout;     // clause layout, possibly empty
    char const* signature;  // the function's parameter signature
};

// One item of a clause layout: 'N' a named clause, '+' a repeatable clause,
// 'B' a flag group (names with their bit positions).
struct command_item_st {
    char kind = 'N';
    std::string name;
    std::vector<std::pair<std::string, int>> flags;
};

struct parsed_command_st {
    basic_command_st const* row = nullptr;
    std::vector<command_item_st> items;
};

void parse_command_signature(char const* layout, std::vector<command_item_st>* out);
// The command of a statement kind, or null.
parsed_command_st const* find_basic_command(int kind);
size_t basic_command_count();

void compile_native_command_call(document_location_st const& location,
                                 parsed_command_st const& command, option_ptr_list const* options,
                                 CompiledCodeCollection* collection, CodePath& path);

}  // namespace tarvokit
