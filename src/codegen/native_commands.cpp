// The table-driven commands: each compiles into one void call of a
// statement function of the built-in library, its arguments taken from the
// command's options as the row's clause layout says.
//
// Clause layout items, separated by commas:
//   name      the option's value, a null constant when absent
//   name+     every operand of the option's value list, none when absent
//   (a,b,c)   one integer: bit i set when the i-th option is present
// The specs are parsed once, when the table is first used.
#include <array>
#include <cctype>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "codegen/codegen.h"
#include "codegen/native_commands.h"
#include "codegen/statement_compilers.h"
#include "frontend/option.h"
#include "frontend/statement_types.h"
#include "tables/session/field_replace.h"
#include "tables/session/record_moves.h"
#include "vm/function_signature.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"

namespace tarvokit {

namespace {

constexpr basic_command_st command_rows[] = {
#include "codegen/basic_command_table.inc"
};
static_assert(std::size(command_rows) == 63, "63 table-driven commands");

using command_index = std::array<parsed_command_st const*, statement_type_limit>;

// A command's signature is parsed the first time a program uses the
// command: a short program uses a few of the 63, and parsing all of them
// at every start was a fortieth of a CGI request.
struct command_table_st {
    std::vector<parsed_command_st> parsed;
    std::unique_ptr<std::once_flag[]> items_parsed;
    command_index by_kind{};
};

command_table_st& command_table() {
    static command_table_st table = [] {
        command_table_st t;
        t.parsed.reserve(std::size(command_rows));
        for (basic_command_st const& row : command_rows) {
            parsed_command_st p;
            p.row = &row;
            t.parsed.push_back(std::move(p));
        }
        t.items_parsed = std::make_unique<std::once_flag[]>(t.parsed.size());
        for (parsed_command_st const& p : t.parsed)
            t.by_kind[static_cast<size_t>(p.row->kind)] = &p;
        return t;
    }();
    return table;
}

bool is_name_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// REPLACE of a field named in the text: the name becomes its symbol here,
// once, passed in the name's place, so that the statement does not look the
// name up in the symbol table each time it runs. False, changing nothing,
// when the field is given by an expression.
bool symbolize_field_name(std::vector<Operand const*>& args,
                          std::vector<std::unique_ptr<Operand>>& made, CodePath& path) {
    if (args.empty()) return false;
    Operand const* field = args[0];
    String const* name = nullptr;
    if (field->kind == OPERAND_NAME)
        name = &static_cast<NameOperand const*>(field)->name;
    else if (field->kind == OPERAND_CONSTANT &&
             static_cast<Constant const*>(field)->constant_type == CONST_STRING)
        name = &static_cast<Const_String const*>(field)->value;
    if (name == nullptr) return false;
    made.emplace_back(new Const_Integer(field->location, path.symbolize(*name)));
    args[0] = made.back().get();
    return true;
}

// REPLACE name WITH value without IN: the value, then REPLACE_FIELD with
// the name's symbol, which takes the value from the stack
// (tables/session/field_replace.h). False, compiling nothing, when the
// field is given by an expression or the statement names a work area.
bool compile_field_replace(document_location_st const& location, parsed_command_st const& command,
                           std::vector<Operand const*> const& args, option_ptr_list const* options,
                           CompiledCodeCollection* collection, CodePath& path) {
    if (args.size() != 3 || (options && options->find("in"))) return false;
    Operand const* field = args[0];
    if (field->kind != OPERAND_NAME) return false;
    uint32_t symbol = path.symbolize(static_cast<NameOperand const*>(field)->name);
    compile_statement_argument(location, command.row->name, 1, args[1], collection, path);
    collection->push_back(location, new VmOpReplaceField(symbol, replace_field_of_name));
    return true;
}

// GO n and SKIP [n] without IN: the number's value (SKIP's 1 when it has
// none), then RECORD_MOVE, which takes it from the stack
// (tables/session/record_moves.h). False, compiling nothing, for the
// other commands and for GO ... IN and SKIP ... IN, which go through their
// statement functions.
bool compile_record_move(document_location_st const& location, int kind,
                         option_ptr_list const* options, CompiledCodeCollection* collection,
                         CodePath& path) {
    if (kind != STMT_GO_RECORD && kind != STMT_SKIP) return false;
    if (options && options->find("in")) return false;
    Option const* number = options ? options->find(kind == STMT_SKIP ? "records" : "record")
                                   : nullptr;
    if (number && number->value) {
        // The statement functions' integer argument (SKIP's takes .NULL.),
        // checked so that a number that does not convert fails where it is
        // written.
        compiler_type_info_st info{0, false, -1};
        compile_operand_folded(number->value, collection, path, &info);
        signature_param_st record;
        record.type = SigInteger | (kind == STMT_SKIP ? SigNullable : 0);
        emit_argument_check(record, info, number->value->location, collection);
    } else if (kind == STMT_SKIP) {
        collection->push_back(location, new VmOpReadConstInteger(1));
    } else {
        return false;
    }
    collection->push_back(location, new VmOpRecordMove(kind == STMT_SKIP ? skip_records
                                                                         : go_record_number));
    return true;
}

}  // namespace

void parse_command_signature(char const* layout, std::vector<command_item_st>* out) {
    out->clear();
    char const* p = layout;
    while (*p) {
        if (*p == ',') {
            ++p;
        } else if (*p == '+') {
            if (out->empty()) throw assert_failed_exception();
            out->back().kind = '+';
            ++p;
        } else if (*p == '(') {
            command_item_st group;
            group.kind = 'B';
            ++p;
            int position = 0;
            while (*p && *p != ')') {
                if (*p == ',') {
                    ++p;
                    continue;
                }
                char const* start = p;
                while (is_name_char(*p)) ++p;
                if (p == start) throw assert_failed_exception();
                std::string name(start, p);
                bool known = false;
                for (auto const& flag : group.flags) known = known || flag.first == name;
                if (!known) group.flags.emplace_back(std::move(name), position);
                ++position;
            }
            if (*p != ')') throw assert_failed_exception();
            ++p;
            out->push_back(std::move(group));
        } else if (is_name_char(*p)) {
            char const* start = p;
            while (is_name_char(*p)) ++p;
            command_item_st item;
            item.kind = 'N';
            item.name.assign(start, p);
            out->push_back(std::move(item));
        } else {
            throw assert_failed_exception();
        }
    }
}

parsed_command_st const* find_basic_command(int kind) {
    if (kind < 0 || kind >= statement_type_limit) return nullptr;
    command_table_st& table = command_table();
    parsed_command_st const* found = table.by_kind[static_cast<size_t>(kind)];
    if (found == nullptr) return nullptr;
    size_t at = static_cast<size_t>(found - table.parsed.data());
    std::call_once(table.items_parsed[at],
                   [&] { parse_command_signature(found->row->layout, &table.parsed[at].items); });
    return found;
}

size_t basic_command_count() { return command_table().parsed.size(); }

void compile_native_command_call(document_location_st const& location,
                                 parsed_command_st const& command, option_ptr_list const* options,
                                 CompiledCodeCollection* collection, CodePath& path) {
    if (compile_record_move(location, command.row->kind, options, collection, path)) return;
    Const_Null null_constant(location);
    std::vector<std::unique_ptr<Operand>> made;
    std::vector<Operand const*> args;
    for (command_item_st const& item : command.items) {
        if (item.kind == 'B') {
            int64_t flags = 0;
            for (auto const& flag : item.flags)
                if (options && options->find(flag.first.c_str()))
                    flags |= int64_t{1} << (flag.second % 64);
            made.emplace_back(new Const_Integer(location, flags));
            args.push_back(made.back().get());
            continue;
        }
        Option const* option = options ? options->find(item.name.c_str()) : nullptr;
        if (item.kind == '+') {
            if (!option || !option->value) continue;
            Operand const* value = option->value;
            if (value->kind == OPERAND_LIST) {
                auto const* list = static_cast<OperandList const*>(value);
                for (size_t i = 0; i < list->count; ++i) args.push_back(list->items[i]);
            } else {
                args.push_back(value);
            }
            continue;
        }
        if (!option || !option->value) {
            args.push_back(&null_constant);
            continue;
        }
        args.push_back(option->value);
    }
    if (command.row->kind == STMT_REPLACE && compile_field_replace(location, command, args, options, collection, path))
        return;
    if (command.row->kind == STMT_REPLACE && symbolize_field_name(args, made, path)) {
        compile_call_spec_void_symbol_first(location, args.data(), args.size(), command.row->name,
                                            collection, path);
        return;
    }
    compile_call_spec_void_core(location, args.data(), args.size(), command.row->name, collection,
                                path);
}

int compile_basic_command(Statement const* statement, CompiledCodeCollection* collection,
                          CodePath& path) {
    parsed_command_st const* command = find_basic_command(statement->kind);
    if (!command) throw assert_failed_exception();
    compile_native_command_call(statement->location, *command,
                                static_cast<BasicCommand const*>(statement)->options, collection,
                                path);
    return 0;
}

int compile_stmt_basic_command(StatementIter, StatementIter& pos,
                               CompiledCodeCollection* collection, CodePath& path) {
    Statement const* statement = *pos;
    ++pos;
    return compile_basic_command(statement, collection, path);
}

}  // namespace tarvokit
