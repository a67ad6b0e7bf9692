// Program assembly and compiler state: empty programs, labels at the end,
// statement keys and the location override, temporaries, the parameter
// prologue and option bit sets.
#include "codegen_harness.h"
#include "frontend/ast_declaration.h"
#include "frontend/option.h"

namespace tarvokit::test {
namespace {

using CompilerCore = CodegenFixture;

document_location_st at_line(int line) {
    return document_location_st{{line * 10, line * 10, line, 1}, {line * 10 + 3, line * 10 + 3, line, 4}};
}

TEST_F(CompilerCore, EmptyCollectionsAndLabelsAtTheEnd) {
    Compiler c(stack, MODE_EXPRESSION);
    std::unique_ptr<Program> empty(c.finish_program());
    EXPECT_EQ(empty->count, 0u);
    // The code array holds one entry more than count: a terminating null, present even when there
    // are no operations.
    EXPECT_EQ(empty->code[0], nullptr);
    EXPECT_EQ(empty->debug->span.start.line, 0);

    // A jump to a label placed after the last operation ends the program;
    // threading stops at the terminating null.
    AddressLabelRecord* end = c.create_addresslabel("end");
    auto* jump = new VmOpCondFalseOrNullJumpKeepEsp();
    // Until finish_program the jump names its target by label id; finishing turns that id into a
    // position in the code array.
    jump->target.label = end->id();
    c.code.push_back(at_line(1), new VmOpReadConstFalse());
    c.code.push_back(at_line(1), jump);
    c.code.push_label(end);
    std::unique_ptr<Program> p(c.finish_program());
    ASSERT_EQ(p->count, 2u);
    // The two operations sit at indexes 0 and 1, so the label behind them resolves to index 2, the
    // slot of the terminating null.
    EXPECT_EQ(jump->target.position, p->code + 2);
    EXPECT_EQ(c.code.size(), 0u);
}

TEST_F(CompilerCore, StatementKeysAndTheLocationOverride) {
    Compiler c(stack, MODE_FUNCTION);
    c.statement_counter = 3;
    c.code.push_back(at_line(1), new VmOpReadConstTrue());
    // An unlocated operation gets neither a location nor the current statement number: it stays at
    // statement 0 although the counter is 3.
    c.code.push_unlocated(new VmOpEspFree());
    document_location_st over = at_line(9);
    {
        // The guard is created before the override is set, so what it puts back at the closing
        // brace is the earlier null. The override is a pointer, so `over` is declared outside the
        // block and outlives its use.
        LocationOverrideGuard guard(&c);
        c.location_override = &over;
        c.statement_counter = 4;
        c.code.push_back(at_line(2), new VmOpReturnValue());
    }
    EXPECT_EQ(c.location_override, nullptr);
    std::unique_ptr<Program> p(c.finish_program());
    EXPECT_EQ(p->code[0]->statement, 3);
    EXPECT_EQ(p->code[1]->statement, 0);
    EXPECT_EQ(p->debug->location_of(1), nullptr);
    EXPECT_EQ(p->debug->location_of(2)->start.line, 9);
    // Statement 0 means no statement, so the unlocated operation gets no entry in the index.
    EXPECT_EQ(p->debug->by_statement.count(0), 0u);
    EXPECT_EQ(p->debug->by_statement.count(4), 1u);
    EXPECT_EQ(p->debug->span.start.line, 1);
    EXPECT_EQ(p->debug->span.end.line, 9);
}

TEST_F(CompilerCore, TemporariesNeverShareAVariable) {
    // Without frame slots each temporary is declared by name under a
    // number of its own.
    Compiler c(stack, MODE_EXPRESSION);
    std::unique_ptr<Variable> first(c.root.compile_create_temp_memvar(at_line(1), "for", &c.code));
    std::unique_ptr<Variable> second(c.root.compile_create_temp_memvar(at_line(1), "for", &c.code));
    EXPECT_EQ(first->name.u8str(), ".local~for~0");
    EXPECT_EQ(second->name.u8str(), ".local~for~1");
    EXPECT_TRUE(first->m_prefix);
    uint64_t slot = 0;
    bool declared = false;
    // Here the temporary exists by name at run time only; the compiler has no slot to report for
    // it.
    EXPECT_FALSE(c.root.variable_get(sym(".local~for~0"), &slot, &declared));

    // With frame slots the number is the slot count before it.
    Compiler f(stack, MODE_FUNCTION);
    uint64_t s1 = 0, s2 = 0;
    // The variables a and b take slots 1 and 2. The temporary is therefore named after the count 2
    // and itself lands in slot 3.
    f.compile_time_define_memvar(sym("a"), &s1);
    f.compile_time_define_memvar(sym("b"), &s2);
    std::unique_ptr<Variable> with(f.root.compile_create_temp_memvar(at_line(1), "with", &f.code));
    EXPECT_EQ(with->name.u8str(), ".local~with~2");
    EXPECT_TRUE(f.root.variable_get(sym(".local~with~2"), &slot, &declared));
    EXPECT_EQ(slot, 3u);
    EXPECT_TRUE(declared);
    std::unique_ptr<Program> p(f.finish_program());
    EXPECT_EQ(layout_of(p.get()), "DEF_LOCAL_OFFSET");

    std::unique_ptr<Program> q(c.finish_program());
    EXPECT_EQ(layout_of(q.get()), "DEF_LOCAL DEF_LOCAL");
}

TEST_F(CompilerCore, ParameterPrologues) {
    auto def = [&](char const* name) {
        return new Definition(new Variable(at_line(1), str(name), false), nullptr, nullptr);
    };
    std::vector<Definition*> params{def("p1"), def("p2")};

    Compiler method(stack, MODE_CLASS_METHOD);
    uint64_t this_slot = 0;
    // THIS takes slot 1 before the parameters are laid out, which moves p1 to slot 2 and p2 to
    // slot 3.
    method.compile_time_define_memvar(SYM_THIS, &this_slot);
    create_parameters_initalization_code(params, PARAMS_LOCAL, &method.code, method.root);
    uint64_t slot = 0;
    bool declared = false;
    EXPECT_TRUE(method.root.variable_get(sym("p2"), &slot, &declared));
    EXPECT_EQ(slot, 3u);
    EXPECT_TRUE(declared);
    std::unique_ptr<Program> m(method.finish_program());
    ASSERT_EQ(layout_of(m.get()), "INIT_LPARAMETERS");
    // The operation's count includes THIS, while the program's parameter count of 2 does not.
    EXPECT_EQ(static_cast<VmOpInitLParameters*>(m->code[0])->count, 3u);
    EXPECT_EQ(m->parameters, 2u);

    Compiler function(stack, MODE_FUNCTION);
    create_parameters_initalization_code(params, PARAMS_PRIVATE, &function.code, function.root);
    std::unique_ptr<Program> f(function.finish_program());
    EXPECT_EQ(layout_of(f.get()), "INIT_PARAMETER INIT_PARAMETER");
    // Without THIS in front, p2 is number 2 here, not 3 as in the method.
    EXPECT_EQ(static_cast<VmOpInitParameter*>(f->code[1])->slot, 2u);
    // Both prologues were generated from the same definitions, so the test keeps ownership and
    // frees them only after the second one.
    for (Definition* d : params) delete d;
}

TEST_F(CompilerCore, OptionBitSets) {
    option_ptr_list options;
    options.push(new Option(str("NOT NULL"), at_line(1)), nullptr, nullptr);
    options.push(new Option(str("autoinc"), at_line(1)), nullptr, nullptr);
    // Each name's position in the list is its bit: NOT NULL is bit 1 (2) and AUTOINC is bit 3 (8),
    // giving 10. The lower-case "autoinc" matches too, and NOT NULL does not set the bit of NULL.
    EXPECT_EQ(bitflags_from_names("NULL,NOT NULL,NOCPTRANS,AUTOINC", options), 10u);
    option_ptr_list none;
    EXPECT_EQ(bitflags_from_names("NULL,NOT NULL,NOCPTRANS,AUTOINC", none), 0u);
}

TEST_F(CompilerCore, ResetStartsTheNextProgram) {
    Compiler c(stack, MODE_FUNCTION);
    uint64_t slot = 0;
    c.compile_time_define_memvar(sym("a"), &slot);
    c.create_addresslabel("x");
    c.error(11, at_line(1));
    c.statement_counter = 5;
    // Locals, labels and the statement counter are cleared, but with false as the second argument
    // the error recorded above survives.
    c.reset(MODE_CLASS_METHOD, false);
    EXPECT_EQ(c.mode, MODE_CLASS_METHOD);
    EXPECT_TRUE(c.locals.empty());
    EXPECT_TRUE(c.labels.empty());
    EXPECT_EQ(c.statement_counter, 0u);
    EXPECT_EQ(c.errors.size(), 1u);
    EXPECT_EQ(c.root.value_type.length, 0);
}

}  // namespace
}  // namespace tarvokit::test
