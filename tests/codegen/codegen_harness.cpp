// The test library and the fixture's helpers.
#include "codegen_harness.h"

#include "tarvokit/value_interface.h"

namespace tarvokit::test {

namespace {

// Gives the number of arguments it was called with.
void count_args(VmStack*, uint64_t argc, Variant* result) { result->set_integer(argc); }

// Twice its integer argument; its hook marks a constant argument's call
// constant.
void twice(VmStack* stack, uint64_t, Variant* result) {
    // Parameters are counted from 1.
    result->set_integer(VarGetInt64(Param(stack, 1)) * 2);
}
void twice_hook(uint64_t argc, compiler_type_info_st const* types, Variant const*,
                compiler_type_info_st* result) {
    result->type = 5;
    // argc is tested first, so types[0] is read only when there is an argument. The call twice(3)
    // is marked constant, twice(v) with a variable is not.
    result->is_constant = argc == 1 && types[0].is_constant;
}

void get_testvar(VmStack*, uint64_t, Variant* result) { result->set_integer(42); }
// The assigned value is dropped, so _TESTVAR reads as 42 even after an assignment.
void set_testvar(VmStack*, uint64_t) {}

// Apart from twice, the entries share count_args and differ in their signatures, so a call's value
// tells how many arguments reached the handler. The null entry ends the table, and static storage
// keeps it valid for every fixture.
builtin_function_st const functions[] = {
    {"takes_c", "C", count_args, "I", 0},
    {"takes_cn", "C?", count_args, "I", 0},
    {"takes_any", ".", count_args, "I", 0},
    {"takes_anyn", ".?", count_args, "I", 0},
    {"takes_arr", "A@", count_args, "I", 0},
    {"takes_arrn", "A?", count_args, "I", 0},
    {"takes_ref", ".@", count_args, "I", 0},
    {"takes_refstar", ".@*", count_args, "I", 0},
    {"takes_refval", ".$", count_args, "I", 0},
    {"takes_many", "I|I+", count_args, "I", 0},
    {"twice", "I", twice, "I", 0},
    {"mylib.encode", "C", count_args, "I", 0},
    {nullptr, nullptr, nullptr, nullptr, 0},
};
result_type_hook_st const hooks[] = {{"twice", twice_hook}, {nullptr, nullptr}};
system_variable_st const variables[] = {
    {"_TESTVAR", "", get_testvar, "I", ".", set_testvar},
    {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
};

void append_target(std::string& out, Program const* p, op_target_u const& t) {
    // The target is a pointer into p's own code array, so the subtraction gives an index counted
    // from 0: a jump to the fourth operation prints ">3".
    out += ">" + std::to_string(t.position - p->code);
}

}  // namespace

std::string layout_of(Program const* p) {
    std::string out;
    for (uint64_t i = 0; i < p->count; ++i) {
        VmOp const* op = p->code[i];
        if (!out.empty()) out += " ";
        out += opcode_name(op->opcode);
        // The opcode decides which structure lies behind op. Each cast must match its case, or
        // fields of another layout are read.
        switch (op->opcode) {
        case OP_COND_TRUE_JUMP_KEEP:
        case OP_COND_FALSE_JUMP_KEEP:
        case OP_COND_FALSE_JUMP:
        case OP_JUMP:
        case OP_SCAN_NEXT:
            append_target(out, p, static_cast<VmOpTargetShape const*>(op)->target);
            break;
        case OP_CALL_NATIVE:
            out += ":" + std::to_string(static_cast<VmOpCallNative const*>(op)->argc);
            break;
        case OP_FOR_STEP: {
            // slots counter/step/limit, then the body's and the loop end's
            // targets
            auto const* f = static_cast<VmOpForStep const*>(op);
            // Slots 0, 1 and 2 with targets 4 and 9 print as ":0/1/2>4>9".
            out += ":" + std::to_string(f->counter) + "/" + std::to_string(f->step) + "/" +
                   std::to_string(f->limit);
            append_target(out, p, f->target);
            append_target(out, p, f->exit);
            break;
        }
        case OP_CHECK_ARGUMENT: {
            auto const* c = static_cast<VmOpCheckArgument const*>(op);
            out += ":" + std::to_string(c->expected) + "/" + std::to_string(c->flags);
            break;
        }
        default:
            // Relies on the conversion opcodes being numbered without a gap from OP_CAST_BOOLEAN
            // to OP_CAST_OBJECT. The range is tested before the cast to VmOpCastShape.
            if (op->opcode >= OP_CAST_BOOLEAN && op->opcode <= OP_CAST_OBJECT &&
                static_cast<VmOpCastShape const*>(op)->null_allowed)
                out += "?";
        }
    }
    return out;
}

// The screen is declared before rt and stack, so it exists when the runtime takes its address, and
// it is destroyed only after the destructor's body has deleted the runtime.
CodegenFixture::CodegenFixture()
    : rt(Runtime::create_instance(&screen)), stack(rt->get_main_stack()) {
    auto lib = std::make_unique<Library>(nullptr);
    lib->description.functions = functions;
    lib->description.result_type_hooks = hooks;
    lib->description.system_variables = variables;
    // The description has to be filled in before this call, which registers the library with the
    // VM.
    EXPECT_TRUE(lib->register_module(rt->vm));
    // Taken before release() below, which leaves lib null and hands the library over to the cache.
    // The fixture keeps a plain pointer and does not delete it.
    library = lib.get();
    rt->vm->library_cache.emplace(String("codegen-test"), lib.release());
}

CodegenFixture::~CodegenFixture() {
    rt->shutdown();
    delete rt;
}

Program const* CodegenFixture::build(char const* text, BuildInput& input) {
    // Both imports come before the build, so that the expression can name functions of either
    // library.
    input.import_library(rt->vm->builtin_library);
    input.import_library(library);
    Program const* program = nullptr;
    input.build_expression(str(text), &program);
    return program;
}

std::string CodegenFixture::eval(char const* text) {
    BuildInput input(stack);
    std::unique_ptr<Program const> program;
    try {
        program.reset(build(text, input));
    } catch (RuntimeError const& e) {
        // A recorded compile error takes precedence over the number of the exception that ended
        // the build, and only the first one is reported.
        if (!input.errors.empty()) return "compile " + std::to_string(input.errors.front().code);
        return "error " + std::to_string(e.number);
    }
    // Declared outside the try block so that it can be released on both paths, after a failed run
    // as well as after show() has made its text.
    Variant r;
    try {
        execute_program(stack, 0, false, program.get(), &r);
    } catch (RuntimeError const& e) {
        r.release(stack);
        return "error " + std::to_string(e.number);
    }
    std::string s = show(r);
    r.release(stack);
    return s;
}

// Builds without running, so an error that only execution would raise does not appear here.
std::string CodegenFixture::layout(char const* text) {
    BuildInput input(stack);
    try {
        std::unique_ptr<Program const> program(build(text, input));
        return layout_of(program.get());
    } catch (RuntimeError const& e) {
        if (!input.errors.empty()) return "compile " + std::to_string(input.errors.front().code);
        return "error " + std::to_string(e.number);
    }
}

int CodegenFixture::compile_error(char const* text, int* column) {
    BuildInput input(stack);
    try {
        std::unique_ptr<Program const> program(build(text, input));
    } catch (RuntimeError const&) {
    }
    // An exception without a recorded compile error also gives 0. In that case *column keeps the
    // value the caller put there.
    if (input.errors.empty()) return 0;
    if (column) *column = input.errors.front().location.error.start.column;
    return input.errors.front().code;
}

}  // namespace tarvokit::test
