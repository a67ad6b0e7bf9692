// The build front door's expression path: parsing expressions and operands,
// compiling them in mode 10, linking, and the evaluator the preprocessor
// uses for #if and #include.
#include "codegen/build_input.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "codegen/codegen.h"
#include "codegen/expression_evaluator.h"
#include "codegen/linker.h"
#include "codegen/silent_screen.h"
#include "frontend/operand.h"
#include "frontend/parse_events.h"
#include "frontend/parser.h"
#include "frontend/token_numbers.h"
#include "frontend/tokenizer.h"
#include "services/service_state.h"
#include "vm/vm_state.h"
#include "services/whole_file.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/variant.h"
#include "vm/interpreter.h"
#include "vm/module.h"
#include "vm/screen_swap.h"
#include "vm/vm_frame.h"

namespace tarvokit {

namespace {
}  // namespace

// Turns expression and operand text into linked programs, and answers the preprocessor's own
// questions with the same machinery. Text is tokenized into `tokens`, parsed by run_parser,
// compiled in MODE_EXPRESSION, checked for errors and then linked. Module context and imported
// libraries have to be set before compiling, because init_compiler and link read them then. The
// evaluators handed to the preprocessor create a BuildInput of their own, so an #if met during a
// parse leaves the outer tokens and errors untouched.
BuildInput::BuildInput(VmStack* s) : preprocessor(s), stack(s) {
    preprocessor.evaluator = expression_evaluator_st{evaluate_expression_bool,
                                                     evaluate_expression_string};
    preprocessor.read_source = read_source_file;
}

BuildInput::~BuildInput() = default;

void BuildInput::set_module_context_from_frame(VmStack* s) {
    if (s->frame) context = s->frame->program->module;
}

void BuildInput::import_library(Library* library) { imports.push_back(library); }

// Keeps the operand of the latest EVENT_OPERAND and frees the one it replaces, so the target has
// to start out null, as it does in run_parser.
void BuildInput::parse_expression_callback(void* target, ParseEvent event,
                                           parse_event_st const& value,
                                           document_location_st const&) {
    if (event != EVENT_OPERAND) return;
    auto** out = static_cast<Operand**>(target);
    delete *out;
    *out = value.operand;
}

namespace {

// One parser run over [begin, end) from `start`; the operand or null, and
// the Scanner's error code and stopping point.
Operand* run_parser(token_st* begin, token_st* end, int start, int* code, token_st** stopped) {
    token_st start_token{};
    start_token.kind = start;
    Scanner scanner(begin, end, start_token);
    Operand* operand = nullptr;
    int rc = XBASEparse(&scanner, &operand, BuildInput::parse_expression_callback);
    // A failed run can already have delivered an operand, which is freed here. A run that returns
    // 0 but delivered nothing counts as a failure with code 10. On success `code` and `stopped`
    // are not written.
    if (rc != 0 || !operand) {
        delete operand;
        *code = rc != 0 ? scanner.error_code : 10;
        if (stopped) *stopped = scanner.current;
        return nullptr;
    }
    return operand;
}

}  // namespace

Operand* BuildInput::parse_expression(String const& text) {
    texts.push_back(text);
    String const& kept = texts.back();
    tokens.clear();
    tokenize(kept.read(), kept.end(), kept.get_charset(), &tokens);
    int code = 0;
    Operand* operand = run_parser(tokens.data(), tokens.data() + tokens.size(),
                                  token::START_EXPRESSION, &code, nullptr);
    if (!operand) throw RuntimeError(code ? code : error_syntax);
    return operand;
}

// After a failure with `partial`, the range is shortened from its end, one token per attempt,
// until a prefix parses. An empty range is not tried, and if no attempt succeeds the first
// attempt's code is raised, not that of the last and shortest one.
Operand* BuildInput::parse_operand(token_st*& begin, token_st* end, bool partial) {
    int code = 0;
    token_st* stopped = nullptr;
    Operand* operand = run_parser(begin, end, token::START_OPERAND, &code, &stopped);
    if (!operand && partial) {
        int first_code = code;
        if (stopped && stopped > begin && stopped < end) end = stopped;
        while (!operand && end > begin) {
            --end;
            if (end == begin) break;
            operand = run_parser(begin, end, token::START_OPERAND, &code, nullptr);
        }
        code = first_code;
    }
    if (!operand) throw RuntimeError(code ? code : error_syntax);
    // The operand's end position decides how far `begin` moves. With tokens starting at characters
    // 0, 2, 4 and 6 and an operand ending at 5, the first three are skipped and `begin` stops at
    // the one at 6.
    int32_t stop_at = operand->location.end.char_index;
    while (begin != end && begin->location.start.char_index < stop_at) ++begin;
    return operand;
}

// The module's libraries go ahead of the imports, and find_library_function takes the first match,
// so on a shared name the module's library wins.
void BuildInput::init_compiler(Compiler& compiler) {
    if (context)
        compiler.libraries.insert(compiler.libraries.end(), context->imported_libraries.begin(),
                                  context->imported_libraries.end());
    compiler.libraries.insert(compiler.libraries.end(), imports.begin(), imports.end());
}

void BuildInput::log_compiler_errors(Compiler& compiler) {
    for (compiler_error_st const& e : compiler.errors)
        errors.push_back(build_error_st{2, e.code, e.location});
    // Tests the whole record, not just the errors added above, so parse errors recorded earlier by
    // parse_module also stop the build here.
    if (!errors.empty()) throw RuntimeError(error_syntax);
}

void BuildInput::link(Program* program) {
    LinkerInfo info{stack->vm};
    if (context)
        link_program(info, program, context);
    else
        link_anonymous_program(info, program);
}

void BuildInput::compile_operand(Operand const* operand, Program const** out) {
    Compiler compiler(stack, MODE_EXPRESSION);
    init_compiler(compiler);
    tarvokit::compile_operand(operand, compiler.root);
    // An expression nested beyond the compiler's bound is refused with that
    // bound's own error (103), as one beyond the parser's gets 9013.
    bool too_deep = std::any_of(compiler.errors.begin(), compiler.errors.end(),
                                [](compiler_error_st const& e) { return e.code == error_nesting_level_exceeded; });
    try {
        log_compiler_errors(compiler);
    } catch (RuntimeError const&) {
        if (too_deep) throw RuntimeError(error_nesting_level_exceeded);
        throw;
    }
    // The program stays owned here until linking has succeeded, so a throw from link frees it and
    // leaves `out` unwritten.
    std::unique_ptr<Program> program(compiler.finish_program());
    link(program.get());
    *out = program.release();
}

void BuildInput::build_expression(String const& text, Program const** out) {
    std::unique_ptr<Operand> operand(parse_expression(text));
    compile_operand(operand.get(), out);
}

// `begin` has already moved when compilation starts, so it stays past the operand even if
// compiling throws. The parsed operand is freed in that case, and `operand` is set only once
// `program` has been.
void BuildInput::build_operand(token_st*& begin, token_st* end, bool partial,
                               Operand const** operand, Program const** program) {
    std::unique_ptr<Operand> parsed(parse_operand(begin, end, partial));
    compile_operand(parsed.get(), program);
    *operand = parsed.release();
}

// ---- free functions ----

void compile_expression(VmStack* stack, String text, Program const** out) {
    BuildInput input(stack);
    input.set_module_context_from_frame(stack);
    input.import_library(stack->vm->builtin_library);
    input.build_expression(text, out);
}

namespace {

// Builds and runs `text` as an expression without module context, with the
// built-in library, output silenced; the value lands in *value.
void evaluate_expression(VmStack* stack, String const& text, Variant* value) {
    BuildInput input(stack);
    input.import_library(stack->vm->builtin_library);
    Program const* program = nullptr;
    input.build_expression(text, &program);
    // Declared ahead of the screen objects, so that on leaving, also by an exception, the swap
    // ends first, then the silent screen goes, and the program is freed last.
    std::unique_ptr<Program const> owned(program);
    SilentScreen silent;
    ScreenSwap swap(stack, &silent);
    execute_program(stack, 0, false, program, value);
}

}  // namespace

void evaluate_expression_bool(VmStack* stack, String text, bool* out) {
    Variant value;
    try {
        evaluate_expression(stack, text, &value);
        // Only a logical result is accepted: a number such as 1 is a type mismatch, not true.
        if (value.type != type_true && value.type != type_false) throw RuntimeError(error_operand_type_mismatch);
        *out = value.type == type_true;
    } catch (...) {
        value.release(stack);
        throw;
    }
    value.release(stack);
}

void evaluate_expression_string(VmStack* stack, String text, String* out) {
    Variant value;
    try {
        evaluate_expression(stack, text, &value);
        if (value.type != type_string) throw RuntimeError(error_operand_type_mismatch);
        *out = static_cast<String>(value);
    } catch (...) {
        value.release(stack);
        throw;
    }
    value.release(stack);
}

String read_source_file(VmStack* stack, String const& path) {
    return filetostr(stack->services, path, stack->services->default_charset, true);
}

}  // namespace tarvokit
