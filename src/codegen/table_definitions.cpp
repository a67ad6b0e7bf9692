// Statement compilers of CREATE TABLE / CREATE CURSOR and ALTER TABLE ...
// ADD COLUMN / DROP COLUMN: each statement is flattened into one argument
// list of a void call of "create_table", "add_columns" or "drop_columns".
//
// A column passes seven arguments: name, type code, width, decimals,
// NEXTVALUE, STEP, flags (1 NULL, 2 NOT NULL, 4 NOCPTRANS, 8 AUTOINC).
#include <memory>
#include <vector>

#include "codegen/codegen.h"
#include "codegen/statement_compilers.h"
#include "frontend/option.h"

namespace tarvokit {

namespace {

// The arguments of one call, with the constants made for it.
struct argument_list {
    explicit argument_list(document_location_st const& at) : at(at), null_constant(at) {}

    void add(Operand const* o) { items.push_back(o); }
    void add_integer(int64_t value) {
        made.emplace_back(new Const_Integer(at, value));
        items.push_back(made.back().get());
    }
    void add_option(option_ptr_list const* options, char const* name) {
        Option const* option = options ? options->find(name) : nullptr;
        items.push_back(option && option->value ? option->value : &null_constant);
    }

    document_location_st at;
    Const_Null null_constant;
    std::vector<std::unique_ptr<Operand>> made;
    std::vector<Operand const*> items;
};

void add_column(argument_list& args, ColumnDefinition const* column) {
    args.add(column->name);
    args.add(column->type);
    args.add(column->width);
    args.add(column->decimals);
    args.add_option(column->options, "NEXTVALUE");
    args.add_option(column->options, "STEP");
    args.add_integer(static_cast<int64_t>(
        column->options ? bitflags_from_names("NULL,NOT NULL,NOCPTRANS,AUTOINC", *column->options)
                        : 0));
}

void compile_call(argument_list const& args, char const* name, CompiledCodeCollection* collection,
                  CodePath& path) {
    compile_call_spec_void_core(args.at, args.items.data(), args.items.size(), name, collection,
                                path);
}

}  // namespace

int compile_stmt_create_table(StatementIter, StatementIter& pos,
                              CompiledCodeCollection* collection, CodePath& path) {
    auto const* node = static_cast<Cmd_CreateTable const*>(*pos);
    ++pos;
    argument_list args(node->location);
    args.add_integer(node->is_cursor ? 2 : 1);
    args.add(node->name);
    args.add_option(node->options, "CODEPAGE");
    args.add_option(node->options, "ENGINE");
    args.add(node->column_count);
    if (node->columns)
        for (ColumnDefinition const* column : *node->columns) add_column(args, column);
    compile_call(args, "create_table", collection, path);
    return 0;
}

int compile_stmt_add_column(StatementIter, StatementIter& pos, CompiledCodeCollection* collection,
                            CodePath& path) {
    auto const* node = static_cast<Cmd_AddColumn const*>(*pos);
    ++pos;
    argument_list args(node->location);
    args.add(node->table);
    args.add_integer(1);
    add_column(args, node->column);
    compile_call(args, "add_columns", collection, path);
    return 0;
}

int compile_stmt_drop_column(StatementIter, StatementIter& pos, CompiledCodeCollection* collection,
                             CodePath& path) {
    auto const* node = static_cast<Cmd_DropColumn const*>(*pos);
    ++pos;
    argument_list args(node->location);
    args.add(node->table);
    args.add(node->column);
    compile_call(args, "drop_columns", collection, path);
    return 0;
}

}  // namespace tarvokit
