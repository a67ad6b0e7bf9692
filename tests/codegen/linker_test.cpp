// The linker on hand-built modules: calls bound to own and imported
// functions or by name, keys and positions kept, entry functions, and
// class chains.
#include "codegen/linker.h"

#include "codegen_harness.h"
#include "frontend/ast_declaration.h"
#include "vm/objects/class.h"
#include "vm/module.h"

namespace tarvokit::test {
namespace {

struct Linker : CodegenFixture {
    // A user function whose program returns `value`.
    UserFunction* function_returning(int64_t value) {
        // Pushing one constant and returning it gives each function a distinct value, so the
        // result of a call tells which function it was bound to.
        ProgramBuilder b;
        b.add<VmOpReadConstInteger>(value);
        b.add<VmOpReturnValue>();
        return new UserFunction(b.build());
    }
    // A program that calls `name` with no arguments and returns its value.
    Program* caller(char const* name) {
        ProgramBuilder b;
        // The statement key and the position are set before the call is added, so they attach to
        // it. The tests look for both at index 1, after the ESP_ALLOC, to see that the linker
        // keeps them when it replaces the call.
        b.statement(7);
        b.add<VmOpEspAlloc>();
        b.at(3, 5);
        b.add<VmOpUnresolvedCall>(str(name), 0);
        b.add<VmOpReturnValue>();
        return b.build();
    }
    LinkerInfo info() { return LinkerInfo{rt->vm}; }
};

TEST_F(Linker, CallsBindToOwnFunctionsAndDirectImports) {
    Module own(str("/app/main.prg")), imported(str("/app/util.prg")), far(str("/app/far.prg"));
    own.functions[sym("myfn")] = function_returning(1);
    imported.functions[sym("utilfn")] = function_returning(2);
    far.functions[sym("farfn")] = function_returning(3);
    // main imports util, and util imports far. Only direct imports are searched, so from main the
    // name farfn is not bound to a function.
    own.imported_modules.push_back(&imported);
    imported.imported_modules.push_back(&far);
    LinkerInfo li = info();

    struct Case {
        char const* name;
        uint8_t opcode;
        char const* value;
    } const cases[] = {
        {"MyFn", OP_CALL_USER_FUNCTION, "I:1"},
        {"UTILFN", OP_CALL_USER_FUNCTION, "I:2"},
        {"farfn", OP_CALL_BY_NAME, nullptr},
        {"nowhere", OP_CALL_BY_NAME, nullptr},
    };
    for (Case const& c : cases) {
        std::unique_ptr<Program> p(caller(c.name));
        link_program(li, p.get(), &own);
        EXPECT_EQ(p->module, &own);
        // The linker replaces the unresolved call within the code array, so the index stays the
        // same and jump targets would stay valid.
        ASSERT_EQ(p->code[1]->opcode, c.opcode) << c.name;
        EXPECT_EQ(p->code[1]->statement, 7) << c.name;
        EXPECT_NE(p->debug->location_of(1), nullptr);
        if (c.opcode == OP_CALL_BY_NAME) {
            EXPECT_EQ(static_cast<VmOpCallByName*>(p->code[1])->symbol, sym(c.name));
        }
        if (c.value) {
            Variant r;
            execute_program(stack, 0, false, p.get(), &r);
            EXPECT_EQ(show(r), c.value);
            r.release(stack);
        }
    }
    // Without a module every call goes by name and the module stays.
    std::unique_ptr<Program> p(caller("myfn"));
    // myfn would be bound if `own` were given, as the first case shows. Here no module is
    // searched.
    link_anonymous_program(li, p.get());
    EXPECT_EQ(p->code[1]->opcode, OP_CALL_BY_NAME);
    EXPECT_EQ(p->module, nullptr);
}

TEST_F(Linker, ModulesLinkTheirProgramsAndChooseAnEntry) {
    LinkerInfo li = info();
    Module with_main(str("/app/main.prg"));
    with_main.main = new UserFunction(caller("helper"));
    UserFunction* helper = function_returning(5);
    // The helper must be registered before link_module runs, because the call in main is resolved
    // during linking.
    with_main.functions[sym("helper")] = helper;
    link_module(li, &with_main);
    EXPECT_EQ(with_main.entry, with_main.main);
    auto* call = static_cast<VmOpCallUserFunction*>(with_main.main->program->code[1]);
    ASSERT_EQ(call->opcode, OP_CALL_USER_FUNCTION);
    EXPECT_EQ(call->function, helper);
    // The functions of the module are linked as well as its main program, so each of their
    // programs learns its module.
    EXPECT_EQ(helper->program->module, &with_main);

    Module report(str("/app/report.prg"));
    UserFunction* fn = function_returning(1);
    report.functions[sym("report")] = fn;
    link_module(li, &report);
    // With no main program, the entry is the function named like the file: report in report.prg.
    EXPECT_EQ(report.entry, fn);

    Module none(str("/app/none.prg"));
    none.functions[sym("other")] = function_returning(1);
    link_module(li, &none);
    // There is neither a main program nor a function called none, so the module has no entry.
    EXPECT_EQ(none.entry, nullptr);
}

TEST_F(Linker, ClassChainsRunThroughTheModuleThenTheBuiltInClasses) {
    LinkerInfo li = info();
    Module module(str("/app/main.prg"));
    // Custom is not in the module, so the search goes on to the built-in classes. The parent of b
    // is written "A" and must find a regardless of case.
    Class a(SymbolName(str("a"), &rt->vm->symbols), new AsClause(str("Custom"), nullptr));
    Class b(SymbolName(str("b"), &rt->vm->symbols), new AsClause(str("A"), nullptr));
    module.classes[sym("a")] = &a;
    module.classes[sym("b")] = &b;
    std::vector<Class*> chain;
    build_class_chain(li, &b, &module, &chain);
    // The chain starts with the class itself and ends at the built-in one, here b, a, Custom.
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[0], &b);
    EXPECT_EQ(chain[1], &a);
    EXPECT_EQ(chain[2], rt->vm->classes.find(sym("custom")));

    // x is neither in the module nor built in. The error carries the missing name as its
    // parameter.
    Class orphan(SymbolName(str("orphan"), &rt->vm->symbols), new AsClause(str("x"), nullptr));
    try {
        build_class_chain(li, &orphan, &module, &chain);
        ADD_FAILURE() << "a missing parent linked";
    } catch (RuntimeError const& e) {
        EXPECT_EQ(e.number, 1733);
        EXPECT_EQ(e.parameter.u8str(), "x");
    }

    // c and d name each other as parent. Both can be found, so a plain walk would never end; the
    // builder must notice the repeat and raise the same 1733 as for a missing parent.
    Class c(SymbolName(str("c"), &rt->vm->symbols), new AsClause(str("d"), nullptr));
    Class d(SymbolName(str("d"), &rt->vm->symbols), new AsClause(str("c"), nullptr));
    module.classes[sym("c")] = &c;
    module.classes[sym("d")] = &d;
    try {
        build_class_chain(li, &c, &module, &chain);
        ADD_FAILURE() << "a cyclic chain linked";
    } catch (RuntimeError const& e) {
        EXPECT_EQ(e.number, 1733);
    }
    // The classes are declared after the module and so are destroyed before it. Left in the map,
    // they would be dangling pointers when the module is destroyed.
    module.classes.clear();  // the classes are the test's, not the module's
}

}  // namespace
}  // namespace tarvokit::test
