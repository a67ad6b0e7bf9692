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
    static row_st const rows[] = {
        {"IF .T.\n?? 1\nELSE\n?? 2\nENDIF",
         "CONST_TRUE COND_FALSE_JUMP>5 CONST_INTEGER CALL_NATIVE_VOID JUMP>7 CONST_INTEGER "
         "CALL_NATIVE_VOID RETURN"},
        {"IF .T.\n?? 1\nENDIF",
         "CONST_TRUE COND_FALSE_JUMP>4 CONST_INTEGER CALL_NATIVE_VOID RETURN"},
        {"DO CASE\nCASE .T.\n?? 1\nCASE .F.\n?? 2\nOTHERWISE\n?? 3\nENDCASE",
         "CONST_TRUE COND_FALSE_JUMP>5 CONST_INTEGER CALL_NATIVE_VOID JUMP>12 CONST_FALSE "
         "COND_FALSE_JUMP>10 CONST_INTEGER CALL_NATIVE_VOID JUMP>12 CONST_INTEGER "
         "CALL_NATIVE_VOID RETURN"},
        {"DO WHILE .T.\n?? 1\nENDDO",
         "CONST_TRUE COND_FALSE_JUMP>5 CONST_INTEGER CALL_NATIVE_VOID JUMP>0 RETURN"},
        {"FOR i = 1 TO 3\n?? i\nENDFOR",
         "CONST_INTEGER WRITE_MEMVAR DEF_LOCAL CONST_INTEGER WRITE_MEMVAR DEF_LOCAL "
         "CONST_INTEGER WRITE_MEMVAR READ_MEMVAR READ_MEMVAR READ_MEMVAR FOR_COND READ_BY_NAME "
         "CALL_NATIVE_VOID READ_MEMVAR READ_ADD_WRITE JUMP>8 RETURN"},
        {"TRY\n?? 1\nCATCH\n?? 2\nENDTRY",
         "TRY CONST_INTEGER CALL_NATIVE_VOID JUMP>8 RESET_ESP CONST_INTEGER CALL_NATIVE_VOID "
         "JUMP>8 RETURN"},
        // get_enumerator(a) into the temporary | next: MoveNext false-jump |
        // Value into v | body | jump next.
        {"FOR EACH v IN a\n?? v\nENDFOR",
         "DEF_LOCAL ESP_ALLOC READ_BY_NAME CHECK_NOT_NULL CALL_NATIVE:1 WRITE_MEMVAR ESP_ALLOC "
         "READ_MEMVAR CALL_METHOD COND_FALSE_JUMP>17 ESP_ALLOC READ_MEMVAR READ_PROPERTY "
         "WRITE_MEMVAR READ_BY_NAME CALL_NATIVE_VOID JUMP>6 RETURN"},
        // SELECT() into the area temporary | GO TOP | at end(area) true-jump
        // endscan | record: body | end of body: area, SCAN_NEXT back to record.
        {"SCAN\n?? 1\nENDSCAN",
         "DEF_LOCAL ESP_ALLOC CALL_NATIVE:0 WRITE_MEMVAR CONST_INTEGER READ_MEMVAR "
         "CALL_NATIVE_VOID ESP_ALLOC READ_MEMVAR CALL_NATIVE:1 COND_TRUE_JUMP CONST_INTEGER "
         "CALL_NATIVE_VOID READ_MEMVAR SCAN_NEXT>11 RETURN"},
        // REST: no GO TOP; FOR jumps to the step at the end of the body.
        {"SCAN REST FOR .T.\n?? 1\nENDSCAN",
         "DEF_LOCAL ESP_ALLOC CALL_NATIVE:0 WRITE_MEMVAR ESP_ALLOC READ_MEMVAR CALL_NATIVE:1 "
         "COND_TRUE_JUMP CONST_TRUE COND_FALSE_JUMP>12 CONST_INTEGER CALL_NATIVE_VOID "
         "READ_MEMVAR SCAN_NEXT>8 RETURN"},
        // Both variants: pretext 0, show 1, (0, 'a').
        {"TEXT\na\nENDTEXT",
         "TEST_TEXTMERGE COND_TRUE_JUMP ESP_ALLOC CONST_INTEGER CHECK_NOT_NULL CONST_INTEGER "
         "CHECK_NOT_NULL CONST_INTEGER CHECK_NOT_NULL CONST_STRING CHECK_NOT_NULL CALL_NATIVE:4 "
         "ESP_FREE JUMP>25 ESP_ALLOC CONST_INTEGER CHECK_NOT_NULL CONST_INTEGER CHECK_NOT_NULL "
         "CONST_INTEGER CHECK_NOT_NULL CONST_STRING CHECK_NOT_NULL CALL_NATIVE:4 ESP_FREE RETURN"},
        // \\ writes (0, text); \ adds (2, line break).
        {"\\\\a",
         "TEST_TEXTMERGE COND_TRUE_JUMP CONST_INTEGER CONST_STRING CALL_NATIVE_VOID JUMP>9 "
         "CONST_INTEGER CONST_STRING CALL_NATIVE_VOID RETURN"},
        {"\\a",
         "TEST_TEXTMERGE COND_TRUE_JUMP CONST_INTEGER CONST_STRING CONST_INTEGER CONST_STRING "
         "CALL_NATIVE_VOID JUMP>13 CONST_INTEGER CONST_STRING CONST_INTEGER CONST_STRING "
         "CALL_NATIVE_VOID RETURN"},
    };
    for (row_st const& row : rows)
        EXPECT_EQ(layout_of_text(row.text, AS_COMMAND), row.layout) << row.text;
}

TEST_F(StatementLayout, DeclarationsByNameAndBySlot) {
    // Command texts have no frame slots: LOCAL is DEF_LOCAL and writes go by
    // name; scripts give the local slot 1.
    EXPECT_EQ(layout_of_text("LOCAL x\nx = 5", AS_COMMAND),
              "DEF_LOCAL CONST_INTEGER WRITE_MEMVAR RETURN");
    EXPECT_EQ(layout_of_text("LOCAL x\nx = 5", AS_SCRIPT),
              "DEF_LOCAL_OFFSET CONST_INTEGER WRITE_LOCAL RETURN");
    // Without LOCAL a script writes by name although the name has a slot.
    EXPECT_EQ(layout_of_text("x = 5", AS_SCRIPT), "CONST_INTEGER WRITE_MEMVAR RETURN");
    // n = n + 1: the constant, then the addition to the name or the slot.
    EXPECT_EQ(layout_of_text("n = n + 1", AS_COMMAND), "CONST_INTEGER READ_ADD_WRITE RETURN");
    EXPECT_EQ(layout_of_text("LOCAL n\nn = n + 1", AS_SCRIPT),
              "DEF_LOCAL_OFFSET CONST_INTEGER READ_ADD_WRITE_LOCAL RETURN");
    EXPECT_EQ(layout_of_text("n = 1 + n", AS_COMMAND),
              "CONST_INTEGER READ_BY_NAME ADD WRITE_MEMVAR RETURN");
    // s = s + a + b: the name read, each operand appended past the end of
    // the variable's text, the result written; another first operand or a
    // chain with another operator adds as usual.
    EXPECT_EQ(layout_of_text("LOCAL s, a\ns = s + a + \"x\" + a", AS_SCRIPT),
              "DEF_LOCAL_OFFSET DEF_LOCAL_OFFSET READ_BY_NAME READ_BY_NAME APPEND_PAST CONST_STRING "
              "APPEND_PAST READ_BY_NAME APPEND_PAST WRITE_LOCAL RETURN");
    EXPECT_EQ(layout_of_text("s = s + a + b", AS_COMMAND),
              "READ_BY_NAME READ_BY_NAME APPEND_PAST READ_BY_NAME APPEND_PAST WRITE_MEMVAR RETURN");
    EXPECT_EQ(layout_of_text("s = a + s + b", AS_COMMAND),
              "READ_BY_NAME READ_BY_NAME ADD READ_BY_NAME ADD WRITE_MEMVAR RETURN");
    EXPECT_EQ(layout_of_text("s = s + a - b", AS_COMMAND),
              "READ_BY_NAME READ_BY_NAME ADD READ_BY_NAME SUB WRITE_MEMVAR RETURN");
    // A bare call drops its value; RETURN ends without the implicit return.
    EXPECT_EQ(layout_of_text("RETURN 1", AS_COMMAND), "CONST_INTEGER RETURN_VALUE");
}

// A LOCAL counter's loop ends with the one-operation step (FOR_STEP) before
// the general step it falls back on; other counters keep the general step
// only.
TEST_F(StatementLayout, ForStepOfALocalCounter) {
    struct row_st {
        char const* text;
        char const* layout;
    };
    static row_st const rows[] = {
        // Slots: counter 1, limit 2, step 3; the test reads the counter's
        // slot; the body at 13, the loop's end at 19.
        {"LOCAL i\nFOR i = 1 TO 3\n?? i\nENDFOR",
         "DEF_LOCAL_OFFSET CONST_INTEGER WRITE_LOCAL DEF_LOCAL_OFFSET CONST_INTEGER WRITE_LOCAL "
         "DEF_LOCAL_OFFSET CONST_INTEGER WRITE_LOCAL READ_LOCAL READ_LOCAL READ_LOCAL FOR_COND "
         "READ_BY_NAME CALL_NATIVE_VOID FOR_STEP:1/3/2>13>19 READ_LOCAL READ_ADD_WRITE_LOCAL "
         "JUMP>9 RETURN"},
        // M.i: the same.
        {"LOCAL i\nFOR M.i = 3 TO 1 STEP -1\n?? i\nENDFOR",
         "DEF_LOCAL_OFFSET CONST_INTEGER WRITE_LOCAL DEF_LOCAL_OFFSET CONST_INTEGER WRITE_LOCAL "
         "DEF_LOCAL_OFFSET CONST_INTEGER WRITE_LOCAL READ_LOCAL READ_LOCAL READ_LOCAL FOR_COND "
         "READ_BY_NAME CALL_NATIVE_VOID FOR_STEP:1/3/2>13>19 READ_LOCAL READ_ADD_WRITE_LOCAL "
         "JUMP>9 RETURN"},
        // LOOP steps like the end of the loop, then leaves by the loop's end.
        {"LOCAL i\nFOR i = 1 TO 3\nLOOP\nENDFOR",
         "DEF_LOCAL_OFFSET CONST_INTEGER WRITE_LOCAL DEF_LOCAL_OFFSET CONST_INTEGER WRITE_LOCAL "
         "DEF_LOCAL_OFFSET CONST_INTEGER WRITE_LOCAL READ_LOCAL READ_LOCAL READ_LOCAL FOR_COND "
         "FOR_STEP:1/3/2>13>21 READ_LOCAL READ_ADD_WRITE_LOCAL JUMP>9 FOR_STEP:1/3/2>13>21 "
         "READ_LOCAL READ_ADD_WRITE_LOCAL JUMP>9 RETURN"},
        {"LOCAL i, j\nFOR i = 1 TO 2\nFOR j = i TO 2\nENDFOR\nENDFOR",
         "DEF_LOCAL_OFFSET DEF_LOCAL_OFFSET CONST_INTEGER WRITE_LOCAL DEF_LOCAL_OFFSET "
         "CONST_INTEGER WRITE_LOCAL DEF_LOCAL_OFFSET CONST_INTEGER WRITE_LOCAL READ_LOCAL "
         "READ_LOCAL READ_LOCAL FOR_COND READ_BY_NAME WRITE_LOCAL DEF_LOCAL_OFFSET "
         "CONST_INTEGER WRITE_LOCAL DEF_LOCAL_OFFSET CONST_INTEGER WRITE_LOCAL READ_LOCAL "
         "READ_LOCAL READ_LOCAL FOR_COND FOR_STEP:2/6/5>26>30 READ_LOCAL READ_ADD_WRITE_LOCAL "
         "JUMP>22 FOR_STEP:1/4/3>14>34 READ_LOCAL READ_ADD_WRITE_LOCAL JUMP>10 RETURN"},
        // Undeclared and PRIVATE counters: the general step by name.
        {"FOR i = 1 TO 3\n?? i\nENDFOR",
         "CONST_INTEGER WRITE_MEMVAR DEF_LOCAL_OFFSET CONST_INTEGER WRITE_LOCAL DEF_LOCAL_OFFSET "
         "CONST_INTEGER WRITE_LOCAL READ_LOCAL READ_LOCAL READ_MEMVAR FOR_COND READ_BY_NAME "
         "CALL_NATIVE_VOID READ_LOCAL READ_ADD_WRITE JUMP>8 RETURN"},
        {"PRIVATE i\nFOR i = 1 TO 3\n?? i\nENDFOR",
         "DEF_PRIVATE CONST_INTEGER WRITE_MEMVAR DEF_LOCAL_OFFSET CONST_INTEGER WRITE_LOCAL "
         "DEF_LOCAL_OFFSET CONST_INTEGER WRITE_LOCAL READ_LOCAL READ_LOCAL READ_MEMVAR FOR_COND "
         "READ_BY_NAME CALL_NATIVE_VOID READ_LOCAL READ_ADD_WRITE JUMP>9 RETURN"},
    };
    for (row_st const& row : rows)
        EXPECT_EQ(layout_of_text(row.text, AS_SCRIPT), row.layout) << row.text;
    // Without frame slots the counter is a name: no FOR_STEP.
    EXPECT_EQ(layout_of_text("LOCAL i\nFOR i = 1 TO 3\n?? i\nENDFOR", AS_COMMAND),
              "DEF_LOCAL CONST_INTEGER WRITE_MEMVAR DEF_LOCAL CONST_INTEGER WRITE_MEMVAR "
              "DEF_LOCAL CONST_INTEGER WRITE_MEMVAR READ_MEMVAR READ_MEMVAR READ_MEMVAR "
              "FOR_COND READ_BY_NAME CALL_NATIVE_VOID READ_MEMVAR READ_ADD_WRITE JUMP>9 RETURN");
}

// GO n and SKIP [n] without IN leave the number on the stack for
// RECORD_MOVE; with IN they are their statement functions' calls.
TEST_F(StatementLayout, RecordMoves) {
    struct row_st {
        char const* text;
        char const* layout;
    };
    static row_st const rows[] = {
        {"GO 5", "CONST_INTEGER RECORD_MOVE RETURN"},
        {"GO RECORD 2 + 3", "CONST_INTEGER RECORD_MOVE RETURN"},
        // A number not known to be an integer is cast where it is written.
        {"GO n", "READ_BY_NAME CAST_INTEGER RECORD_MOVE RETURN"},
        {"GO 2.5", "CONST_NUMERIC CAST_INTEGER RECORD_MOVE RETURN"},
        {"GO n IN 2", "CONST_INTEGER READ_BY_NAME CAST_INTEGER CALL_NATIVE_VOID RETURN"},
        {"SKIP", "CONST_INTEGER RECORD_MOVE RETURN"},
        {"SKIP -n", "READ_BY_NAME NEG CAST_INTEGER? RECORD_MOVE RETURN"},
        {"SKIP .NULL.", "CONST_NULL RECORD_MOVE RETURN"},
        {"SKIP IN 2", "CONST_NULL CONST_INTEGER CALL_NATIVE_VOID RETURN"},
        {"GO TOP", "CONST_INTEGER CONST_NULL CALL_NATIVE_VOID RETURN"},
    };
    for (row_st const& row : rows)
        EXPECT_EQ(layout_of_text(row.text, AS_COMMAND), row.layout) << row.text;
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

// REPLACE of a field named in the text, without IN, leaves the value on the
// stack for REPLACE_FIELD, which carries the name's symbol. With IN it
// passes the symbol, made once when the statement compiles, to its
// statement function; a field given by an expression stays a name, looked
// up when the statement runs.
TEST_F(StatementLayout, ReplaceFieldArgument) {
    std::string qty = std::to_string(sym("qty"));
    EXPECT_EQ(layout_of_text("REPLACE qty WITH 1", AS_COMMAND), "CONST_INTEGER REPLACE_FIELD RETURN");
    EXPECT_EQ(layout_of_text("REPLACE qty WITH n + 1", AS_COMMAND),
              "READ_BY_NAME CONST_INTEGER ADD REPLACE_FIELD RETURN");
    EXPECT_EQ(arguments_of_text(*this, "REPLACE Qty WITH 'a' IN t"), qty + " 'a' 't' call/3");
    EXPECT_EQ(arguments_of_text(*this, "REPLACE (\"qty\") WITH 1"), "'qty' 1 null call/3");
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
        auto it = lib->statements().find(String(command->row->name));
        ASSERT_NE(it, lib->statements().end()) << command->row->name;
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


// The marks of name.member = value (READ_FILE_OBJECT_OR_MEMVAR pushing an
// empty slot, WRITE_PROPERTY reading the object from the root's LOCAL):
// only for a root name with one member and a value that cannot change a
// LOCAL. ":root" follows a marked READ_FILE_OBJECT_OR_MEMVAR and a
// WRITE_PROPERTY whose root is one of the program (":root?" one elsewhere).
std::string root_writes_of(Program const* p) {
    std::string out;
    for (uint64_t i = 0; i < p->count; ++i) {
        VmOp const* op = p->code[i];
        std::string item = opcode_name(op->opcode);
        if (op->opcode == OP_READ_FILE_OBJECT_OR_MEMVAR) {
            if (op->fused == fused_root_write) item += ":root";
        } else if (op->opcode == OP_WRITE_PROPERTY) {
            VmOp const* root = static_cast<VmOpWriteProperty const*>(op)->root;
            bool in_program = false;
            for (uint64_t j = 0; j < i; ++j) in_program = in_program || p->code[j] == root;
            if (root != nullptr) item += in_program ? ":root" : ":root?";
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
        {"LOCAL o\no.n = o.n + 1",
         "READ_FILE_OBJECT_OR_MEMVAR:root READ_FILE_OBJECT_OR_MEMVAR WRITE_PROPERTY:root"},
        {"LOCAL o, x\no.n = -x * 2 - o.m",
         "READ_FILE_OBJECT_OR_MEMVAR:root READ_FILE_OBJECT_OR_MEMVAR WRITE_PROPERTY:root"},
        {"LOCAL o, a[2]\no.n = a[1] + 1", "READ_FILE_OBJECT_OR_MEMVAR:root WRITE_PROPERTY:root"},
        // Calls and references may reach the frame's locals.
        {"LOCAL o\no.n = LEN('ab')", "READ_FILE_OBJECT_OR_MEMVAR WRITE_PROPERTY"},
        {"LOCAL o\no.n = o.m(1)",
         "READ_FILE_OBJECT_OR_MEMVAR READ_FILE_OBJECT_OR_MEMVAR WRITE_PROPERTY"},
        {"LOCAL o\no.n = o.n + udf(1)",
         "READ_FILE_OBJECT_OR_MEMVAR READ_FILE_OBJECT_OR_MEMVAR WRITE_PROPERTY"},
        // Subscripts, longer paths and STORE keep the plain write.
        {"LOCAL o\no.n[1] = 2", "READ_FILE_OBJECT_OR_MEMVAR WRITE_PROPERTY"},
        {"LOCAL o\no.a.b = 1", "READ_FILE_OBJECT_OR_MEMVAR WRITE_PROPERTY"},
        {"LOCAL o\nSTORE 1 TO o.n",
         "READ_FILE_OBJECT_OR_MEMVAR READ_FILE_OBJECT_OR_MEMVAR WRITE_PROPERTY"},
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
