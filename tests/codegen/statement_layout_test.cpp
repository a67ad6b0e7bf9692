// Operation layouts of compiled statements: the jumps of the block
// statements, the argument lists of table-driven commands and table
// definitions, and the tables behind them.
#include <cstring>
#include <memory>

#include "codegen/native_commands.h"
#include "codegen/statements.h"
#include "vm/library.h"
#include "statement_harness.h"

namespace tarvokit::test {
namespace {

using StatementLayout = StatementFixture;

// The constants and the void calls of a program: integers as numbers,
// strings quoted, .NULL. as null, a void call as "call/argc".
std::string arguments_of(Program const* p) {
    std::string out;
    for (uint64_t i = 0; i < p->count; ++i) {
        VmOp const* op = p->code[i];
        std::string item;
        switch (op->opcode) {
        case OP_CONST_INTEGER:
            item = std::to_string(static_cast<VmOpReadConstInteger const*>(op)->value);
            break;
        case OP_CONST_STRING:
            item = "'" + static_cast<VmOpReadConstString const*>(op)->value.u8str() + "'";
            break;
        case OP_CONST_NULL:
            item = "null";
            break;
        case OP_CALL_NATIVE_VOID:
            item = "call/" + std::to_string(static_cast<VmOpCallNativeVoid const*>(op)->argc);
            break;
        default:
            continue;
        }
        if (!out.empty()) out += " ";
        out += item;
    }
    return out;
}

std::string arguments_of_text(StatementLayout& f, char const* text) {
    BuildInput input(f.stack);
    input.import_library(f.rt->vm->builtin_library);
    try {
        std::unique_ptr<Program> program(input.build_program(str(text), nullptr));
        return arguments_of(program.get());
    } catch (RuntimeError const& e) {
        return "error " + std::to_string(e.number);
    }
}

TEST_F(StatementLayout, BlockStatements) {
    struct row_st {
        char const* text;
        char const* layout;
    };
    // 31 false-jump, 44 jump, 29 true-jump, 41 FOR test, 84 TRY, 77 text
    // merge test, 50 the implicit return.
    static row_st const rows[] = {
        {"IF .T.\n?? 1\nELSE\n?? 2\nENDIF", "58 31>5 60 18 44>7 60 18 50"},
        {"IF .T.\n?? 1\nENDIF", "58 31>4 60 18 50"},
        {"DO CASE\nCASE .T.\n?? 1\nCASE .F.\n?? 2\nOTHERWISE\n?? 3\nENDCASE",
         "58 31>5 60 18 44>12 59 31>10 60 18 44>12 60 18 50"},
        {"DO WHILE .T.\n?? 1\nENDDO", "58 31>5 60 18 44>0 50"},
        {"FOR i = 1 TO 3\n?? i\nENDFOR",
         "60 78 35 60 78 35 60 78 52 52 51 41 51 18 52 72 44>8 50"},
        {"TRY\n?? 1\nCATCH\n?? 2\nENDTRY", "84 60 18 44>8 1 60 18 44>8 50"},
        // get_enumerator(a) into the temporary | next: MoveNext false-jump |
        // Value into v | body | jump next.
        {"FOR EACH v IN a\n?? v\nENDFOR",
         "35 39 51 27 17:1 78 39 52 46 31>17 39 52 68 78 51 18 44>6 50"},
        // 17:0 SELECT() into the area temporary | GO TOP | condition: SELECT
        // area, EOF() true-jump | body | SELECT area | SKIP | jump condition.
        {"SCAN\n?? 1\nENDSCAN",
         "35 39 17:0 78 60 52 18 52 18 39 17:0 29 60 18 52 18 66 20? 66 18 44>7 50"},
        // REST: no GO TOP; FOR jumps to the SKIP at the end of the body.
        {"SCAN REST FOR .T.\n?? 1\nENDSCAN",
         "35 39 17:0 78 52 18 39 17:0 29 58 31>15 60 18 52 18 66 20? 66 18 44>4 50"},
        // Both variants: pretext 0, show 1, (0, 'a').
        {"TEXT\na\nENDTEXT",
         "77 29 39 60 27 60 27 60 27 63 27 17:4 40 44>25 39 60 27 60 27 60 27 63 27 17:4 40 50"},
        // \\ writes (0, text); \ adds (2, line break).
        {"\\\\a", "77 29 60 63 18 44>9 60 63 18 50"},
        {"\\a", "77 29 60 63 60 63 18 44>13 60 63 60 63 18 50"},
    };
    for (row_st const& row : rows)
        EXPECT_EQ(layout_of_text(row.text, AS_COMMAND), row.layout) << row.text;
}

TEST_F(StatementLayout, DeclarationsByNameAndBySlot) {
    // Command texts have no frame slots: LOCAL is 35 and writes go by name
    // (78); scripts give the local slot 1 (36, then 79).
    EXPECT_EQ(layout_of_text("LOCAL x\nx = 5", AS_COMMAND), "35 60 78 50");
    EXPECT_EQ(layout_of_text("LOCAL x\nx = 5", AS_SCRIPT), "36 60 79 50");
    // Without LOCAL a script writes by name although the name has a slot.
    EXPECT_EQ(layout_of_text("x = 5", AS_SCRIPT), "60 78 50");
    // n = n + 1: the constant, then 72 (by name) or 73 (by slot).
    EXPECT_EQ(layout_of_text("n = n + 1", AS_COMMAND), "60 72 50");
    EXPECT_EQ(layout_of_text("LOCAL n\nn = n + 1", AS_SCRIPT), "36 60 73 50");
    EXPECT_EQ(layout_of_text("n = 1 + n", AS_COMMAND), "60 51 2 78 50");
    // A bare call drops its value; RETURN ends without the implicit return.
    EXPECT_EQ(layout_of_text("RETURN 1", AS_COMMAND), "60 48");
}

// A LOCAL counter's loop ends with the one-operation step (86) before the
// general step it falls back on; other counters keep the general step only.
TEST_F(StatementLayout, ForStepOfALocalCounter) {
    struct row_st {
        char const* text;
        char const* layout;
    };
    static row_st const rows[] = {
        // Slots: counter 1, limit 2, step 3; the test reads the counter by
        // name (51); the body at 13, the loop's end at 19.
        {"LOCAL i\nFOR i = 1 TO 3\n?? i\nENDFOR",
         "36 60 79 36 60 79 36 60 79 55 55 51 41 51 18 86:1/3/2n>13>19 55 73 44>9 50"},
        // M.i: the test reads the slot (55).
        {"LOCAL i\nFOR M.i = 3 TO 1 STEP -1\n?? i\nENDFOR",
         "36 60 79 36 60 79 36 60 79 55 55 55 41 51 18 86:1/3/2>13>19 55 73 44>9 50"},
        // LOOP steps like the end of the loop, then leaves by the loop's end.
        {"LOCAL i\nFOR i = 1 TO 3\nLOOP\nENDFOR",
         "36 60 79 36 60 79 36 60 79 55 55 51 41 86:1/3/2n>13>21 55 73 44>9 "
         "86:1/3/2n>13>21 55 73 44>9 50"},
        {"LOCAL i, j\nFOR i = 1 TO 2\nFOR j = i TO 2\nENDFOR\nENDFOR",
         "36 36 60 79 36 60 79 36 60 79 55 55 51 41 51 79 36 60 79 36 60 79 55 55 51 41 "
         "86:2/6/5n>26>30 55 73 44>22 86:1/4/3n>14>34 55 73 44>10 50"},
        // Undeclared and PRIVATE counters: the general step by name (72).
        {"FOR i = 1 TO 3\n?? i\nENDFOR", "60 78 36 60 79 36 60 79 55 55 51 41 51 18 55 72 44>8 50"},
        {"PRIVATE i\nFOR i = 1 TO 3\n?? i\nENDFOR",
         "37 60 78 36 60 79 36 60 79 55 55 51 41 51 18 55 72 44>9 50"},
    };
    for (row_st const& row : rows)
        EXPECT_EQ(layout_of_text(row.text, AS_SCRIPT), row.layout) << row.text;
    // Without frame slots the counter is a name: no 86.
    EXPECT_EQ(layout_of_text("LOCAL i\nFOR i = 1 TO 3\n?? i\nENDFOR", AS_COMMAND),
              "35 60 78 35 60 78 35 60 78 52 52 51 41 51 18 52 72 44>9 50");
}

TEST_F(StatementLayout, NativeCommandArguments) {
    struct row_st {
        char const* text;
        char const* arguments;
    };
    static row_st const rows[] = {
        // 'B' items: AGAIN and SHARED are bits 2 and 5; absent clauses null.
        {"USE t AGAIN SHARED", "36 't' null null null call/5"},
        {"APPEND BLANK", "1 null call/2"},
        {"APPEND NOMENU", "2 null call/2"},
        {"PACK", "call/0"},
        {"SET PATH TO a, b", "0 'a' 'b' call/3"},
        {"SET PATH TO a ADDITIVE", "1 'a' call/2"},
        {"DO p WITH 1, 2", "'p' null null 1 2 call/5"},
        // Free-text file names lose the quotes that enclose all of them.
        {"DELETE FILE \"a b.txt\"", "'a b.txt' call/1"},
        {"DELETE FILE 'x'", "'x' call/1"},
        {"DELETE FILE [x y]", "'x y' call/1"},
        {"DELETE FILE a\"b\".txt", "'a\"b\".txt' call/1"},
        {"CD \"some dir\"", "'some dir' call/1"},
        {"RUN \"x y\"", "'\"x y\"' call/1"},
        {"DELETE FILE (\"'q'\")", "''q'' call/1"},
    };
    for (row_st const& row : rows)
        EXPECT_EQ(arguments_of_text(*this, row.text), row.arguments) << row.text;
}

TEST_F(StatementLayout, TableDefinitionArguments) {
    struct row_st {
        char const* text;
        char const* arguments;
    };
    static row_st const rows[] = {
        {"CREATE CURSOR c (a I)", "2 'c' null null 1 'a' 3 null null null null 0 call/12"},
        {"CREATE TABLE t (n I AUTOINC NEXTVALUE 10 STEP 2 NULL)",
         "1 't' null null 1 'n' 3 null null 10 2 9 call/12"},
        {"ALTER TABLE t ADD COLUMN x C(10)", "'t' 1 'x' 2 10 null null null 0 call/9"},
        {"ALTER TABLE t DROP COLUMN x", "'t' 'x' call/2"},
    };
    for (row_st const& row : rows)
        EXPECT_EQ(arguments_of_text(*this, row.text), row.arguments) << row.text;
}

TEST_F(StatementLayout, CommandTableMatchesTheLibrary) {
    EXPECT_EQ(basic_command_count(), 63u);
    EXPECT_EQ(statement_compiler_count(), 109u);  // IMPORT included
    Library* lib = rt->vm->builtin_library;
    size_t checked = 0;
    for (int kind = 0; kind < statement_type_limit; ++kind) {
        parsed_command_st const* command = find_basic_command(kind);
        if (!command) continue;
        ++checked;
        auto it = lib->statements.find(String(command->row->name));
        ASSERT_NE(it, lib->statements.end()) << command->row->name;
        bool found = false;
        for (auto const* s = lib->description.statements; s && s->name; ++s)
            if (std::strcmp(s->name, command->row->name) == 0) {
                found = true;
                EXPECT_STREQ(s->signature, command->row->signature) << s->name;
            }
        EXPECT_TRUE(found) << command->row->name;
    }
    EXPECT_EQ(checked, 63u);
}

TEST_F(StatementLayout, CommandSpecs) {
    std::vector<command_item_st> items;
    parse_command_signature("(a,b,a,c),x,y+", &items);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].kind, 'B');
    ASSERT_EQ(items[0].flags.size(), 3u);
    EXPECT_EQ(items[0].flags[2].first, "c");
    EXPECT_EQ(items[0].flags[2].second, 3);  // a repeated name keeps its bit, the count goes on
    EXPECT_EQ(items[1].kind, 'N');
    EXPECT_EQ(items[2].kind, '+');
    EXPECT_EQ(items[2].name, "y");
    parse_command_signature("", &items);
    EXPECT_TRUE(items.empty());
}


// The marks of name.member = value (54 pushing an empty slot, 82 reading
// the object from the root's LOCAL): only for a root name with one member
// and a value that cannot change a LOCAL. "r" follows a marked 54 and an 82
// whose root is a 54 of the program.
std::string root_writes_of(Program const* p) {
    std::string out;
    for (uint64_t i = 0; i < p->count; ++i) {
        VmOp const* op = p->code[i];
        std::string item;
        if (op->opcode == OP_READ_FILE_OBJECT_OR_MEMVAR) {
            item = op->fused == fused_root_write ? "54r" : "54";
        } else if (op->opcode == OP_WRITE_PROPERTY) {
            VmOp const* root = static_cast<VmOpWriteProperty const*>(op)->root;
            bool in_program = false;
            for (uint64_t j = 0; j < i; ++j) in_program = in_program || p->code[j] == root;
            item = root == nullptr ? "82" : in_program ? "82r" : "82?";
        } else {
            continue;
        }
        if (!out.empty()) out += " ";
        out += item;
    }
    return out;
}

TEST_F(StatementLayout, RootWritesAreMarkedOnlyWhereTheValueLeavesLocalsAlone) {
    struct row_st {
        char const* text;
        char const* marks;
    };
    static row_st const rows[] = {
        {"LOCAL o\no.n = o.n + 1", "54r 54 82r"},
        {"LOCAL o, x\no.n = -x * 2 - o.m", "54r 54 82r"},
        {"LOCAL o, a[2]\no.n = a[1] + 1", "54r 82r"},
        // Calls and references may reach the frame's locals.
        {"LOCAL o\no.n = LEN('ab')", "54 82"},
        {"LOCAL o\no.n = o.m(1)", "54 54 82"},
        {"LOCAL o\no.n = o.n + udf(1)", "54 54 82"},
        // Subscripts, longer paths and STORE keep the plain write.
        {"LOCAL o\no.n[1] = 2", "54 82"},
        {"LOCAL o\no.a.b = 1", "54 82"},
        {"LOCAL o\nSTORE 1 TO o.n", "54 54 82"},
    };
    for (row_st const& row : rows) {
        BuildInput input(stack);
        input.import_library(rt->vm->builtin_library);
        std::unique_ptr<Program> program(input.build_program(str(row.text), nullptr));
        EXPECT_EQ(root_writes_of(program.get()), row.marks) << row.text;
    }
}

}  // namespace
}  // namespace tarvokit::test
