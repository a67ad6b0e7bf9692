// The build front door's statement path: parsing a whole text through the
// preprocessor, and building command texts and scripts into linked
// programs. Also installs the compiler of statement texts run in place
// (RUN_STATEMENT_TEXT).
#include <memory>

#include "codegen/build_input.h"
#include "codegen/statements.h"
#include "frontend/operand.h"
#include "frontend/parse_events.h"
#include "frontend/parser.h"
#include "frontend/token_numbers.h"
#include "frontend/statement.h"
#include "frontend/tokenizer.h"
#include "tarvokit/runtime_error.h"
#include "vm/interpreter.h"
#include "vm/module.h"
#include "vm/vm_frame.h"
#include "vm/vm_stack.h"

namespace tarvokit {

// Builds whole statement texts: parse_module sends tokens through the preprocessor, whose events
// parse_module_callback collects in a ParseModuleResult, and build_statements compiles the
// collected statements and links the program. Errors gather in `errors` along the way and are
// raised only after compiling, so one run records parse and compile errors together. The
// ParseModuleResult owns the statements and has to outlive the compile that walks them.
// parse_statement is a shorter path, straight to the parser, for one statement.
ParseModuleResult::~ParseModuleResult() {
    for (Statement* s : statements) delete s;
}

void BuildInput::parse_module_callback(void* target, ParseEvent event, parse_event_st const& value,
                                       document_location_st const& location) {
    auto* result = static_cast<ParseModuleResult*>(target);
    switch (event) {
    case EVENT_SEMANTIC_ERROR:
        result->error_locations.push_back(*value.error);
        break;
    case EVENT_STATEMENT:
        // Null statements are dropped, so code walking the list can dereference each entry.
        if (value.statement) result->statements.push_back(value.statement);
        break;
    case EVENT_SYNTAX_CLASS:
        result->syntax_classes.push_back({value.syntax_class, location});
        break;
    case EVENT_MACRO_LINE:
        result->macro_spans.push_back(location);
        break;
    case EVENT_FUNCTION_CALL:
        result->called_names.push_back({value.call->name, location});
        break;
    default:  // expressions are not kept
        break;
    }
}

void BuildInput::parse_module(String const& text, ParseModuleResult* result) {
    texts.push_back(text);
    String const& kept = texts.back();
    tokens.clear();
    tokenize(kept.read(), kept.end(), kept.get_charset(), &tokens);
    preprocessor.callback = parse_module_callback;
    preprocessor.user = result;
    preprocessor.parse_tokens(tokens);
    // The result belongs to the caller, so the preprocessor must not keep pointing at it after the
    // parse.
    preprocessor.callback = nullptr;
    preprocessor.user = nullptr;
    // Diagnostic kinds are copied as numbers, so DIAG_PREPROCESSOR and DIAG_PARSER have to equal
    // kinds 0 and 1 of build_error_st. Other kinds are left out.
    for (preprocessor_error_st const& d : preprocessor.diagnostics)
        if (d.kind == DIAG_PREPROCESSOR || d.kind == DIAG_PARSER)
            errors.push_back(build_error_st{d.kind, d.code, d.location, d.file, d.source});
    for (error_location_st const& e : result->error_locations)
        errors.push_back(build_error_st{1, 10, e});
}

namespace {

void keep_statement(void* target, ParseEvent event, parse_event_st const& value,
                    document_location_st const&) {
    auto** out = static_cast<Statement**>(target);
    // The latest statement wins. Operands the parser also reports have no keeper here and are
    // freed.
    if (event == EVENT_STATEMENT) {
        delete *out;
        *out = value.statement;
    } else if (event == EVENT_OPERAND) {
        delete value.operand;
    }
}

}  // namespace

Statement* BuildInput::parse_statement(String const& text) {
    texts.push_back(text);
    String const& kept = texts.back();
    tokens.clear();
    tokenize(kept.read(), kept.end(), kept.get_charset(), &tokens);
    token_st start{};
    start.kind = token::START_STATEMENT;
    Scanner scanner(tokens.data(), tokens.data() + tokens.size(), start);
    Statement* statement = nullptr;
    int rc = XBASEparse(&scanner, &statement, keep_statement);
    if (rc != 0 || statement == nullptr) {
        // A run can fail after a statement was delivered, so it is freed before the error goes
        // out.
        delete statement;
        throw RuntimeError(error_syntax);
    }
    return statement;
}

Program* BuildInput::build_statements(String const& text, document_location_st const* location,
                                      int mode) {
    ParseModuleResult parsed;
    parse_module(text, &parsed);
    Compiler compiler(stack, mode);
    init_compiler(compiler);
    compiler.location_override = location;
    StatementIter pos = parsed.statements.begin();
    compile_program(parsed.statements.end(), pos, nullptr, compiler.root);
    // finish_program and link are reached only when neither parsing nor compiling recorded an
    // error.
    log_compiler_errors(compiler);
    std::unique_ptr<Program> program(compiler.finish_program());
    link(program.get());
    return program.release();
}

Program* BuildInput::build_program(String const& text, document_location_st const* location) {
    return build_statements(text, location, MODE_EXPRESSION);
}

Program* BuildInput::build_script(String const& text, document_location_st const* location) {
    return build_statements(text, location, MODE_FUNCTION);
}

}  // namespace tarvokit
