// XBASESTYPE: the parser's 32-byte semantic value.
//
// Every grammar symbol carries one of these forms. All of them are trivially
// copyable: owned children are raw pointers, and the parser's symbol
// destructors (one per owning form, declared in the grammar) free what a
// discarded value owns. The token text comes first because the Scanner
// writes it for every terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>

#include "frontend/scan_string.h"
#include "tarvokit/value_types.h"

namespace tarvokit {

class Operand;
class PathItem;
class Statement;
class MacroItem;
class option_ptr_list;
struct Option;
struct Definition;
struct AsClause;
struct ColumnDefinition;
struct DeclareParameter;
struct macro_item_st;
template <class T>
class ptr_list;

// A value together with the source pieces that spell its phrase.
template <typename T>
struct with_text_st {
    T value;
    scan_string_list_st* text;
};

}  // namespace tarvokit

union XBASESTYPE {
    tarvokit::scan_string_st text;  // terminals and token-text nonterminals
    int number;                     // small integers (visibility, DECLARE types)
    bool flag;                      // one-byte flags
    tarvokit::with_text_st<tarvokit::Operand*> expr;
    tarvokit::with_text_st<tarvokit::PathItem*> item;
    tarvokit::with_text_st<tarvokit::ptr_list<tarvokit::Operand>*> operands;
    tarvokit::with_text_st<tarvokit::ptr_list<tarvokit::PathItem>*> items;
    tarvokit::scan_string_list_st* pieces;  // text only
    tarvokit::with_text_st<int64_t> integer;
    tarvokit::with_text_st<tarvokit::money_type_st> money;
    tarvokit::with_text_st<tarvokit::numeric_type_st> numeric;
    tarvokit::Statement* statement;
    tarvokit::Option* option;
    tarvokit::option_ptr_list* options;
    tarvokit::Definition* definition;
    tarvokit::ptr_list<tarvokit::Definition>* definitions;
    tarvokit::AsClause* as_clause;
    tarvokit::ColumnDefinition* column;
    tarvokit::ptr_list<tarvokit::ColumnDefinition>* columns;
    tarvokit::DeclareParameter* declare_param;
    tarvokit::ptr_list<tarvokit::DeclareParameter>* declare_params;
    std::list<tarvokit::macro_item_st>* macro_text;
    tarvokit::ptr_list<tarvokit::MacroItem>* macro_line;
};

static_assert(sizeof(XBASESTYPE) == 32, "the semantic value is four machine words");
static_assert(offsetof(XBASESTYPE, text) == 0, "the Scanner writes the token text first");
