// BuildInput: the entry through which text becomes code. It owns the
// tokens of the text, the preprocessor and the errors recorded on the way;
// it knows the module the code will belong to and the libraries calls may
// bind to. Each door parses, compiles with a Compiler of its mode and links.
//
// A door that recorded errors raises a RuntimeError and leaves the records
// here for the caller to print or drop.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "codegen/compiler.h"
#include "frontend/location.h"
#include "frontend/preprocessor.h"
#include "frontend/token.h"
#include "tarvokit/string.h"
#include "vm/module.h"

namespace tarvokit {

class Library;
class Module;
class Operand;
class Program;
class Screen;
class Statement;
class VmStack;
struct SyntaxClassification;

// One recorded error: kind 0 preprocessor, 1 parser, 2 compiler. An error
// in an included file is located in that file's text, which `source` points
// at and `file` names; both are empty for the text being built.
struct build_error_st {
    int32_t kind;
    int32_t code;
    error_location_st location;
    std::filesystem::path file = {};
    String const* source = nullptr;
    String parameter = {};  // fills the message's format, when not empty
};

// What one parse of a module text delivers. Owns its statements.
struct ParseModuleResult {
    struct syntax_class_st {
        int32_t syntax_class;
        document_location_st location;
    };
    struct called_name_st {
        String name;
        document_location_st location;
    };

    ParseModuleResult() = default;
    ~ParseModuleResult();
    ParseModuleResult(ParseModuleResult const&) = delete;
    ParseModuleResult& operator=(ParseModuleResult const&) = delete;

    std::vector<Statement*> statements;  // one per parsed logical line, in order
    std::vector<syntax_class_st> syntax_classes;
    std::vector<called_name_st> called_names;
    std::vector<document_location_st> macro_spans;  // spans left for run time
    std::vector<error_location_st> error_locations;
};

class BuildInput {
public:
    explicit BuildInput(VmStack* stack);
    ~BuildInput();
    BuildInput(BuildInput const&) = delete;
    BuildInput& operator=(BuildInput const&) = delete;

    // The module of the program running in the current frame; unchanged
    // without a frame.
    void set_module_context_from_frame(VmStack* stack);
    void import_library(Library* library);

    // The text as one expression; RuntimeError 10 when it does not parse.
    // The caller owns the operand.
    Operand* parse_expression(String const& text);
    // The text as one statement, without preprocessing; RuntimeError 10
    // when it does not parse. The caller owns the statement.
    Statement* parse_statement(String const& text);
    // The longest operand at the front of [begin, end); begin moves past it.
    // With `partial`, trailing tokens that cannot continue it are left.
    Operand* parse_operand(token_st*& begin, token_st* end, bool partial);

    // Tokenizes, preprocesses and parses a whole text; syntax errors are
    // recorded, never raised.
    void parse_module(String const& text, ParseModuleResult* result);
    static void parse_module_callback(void* target, ParseEvent event, parse_event_st const& value,
                                      document_location_st const& location);
    // The text's syntax classes, runtime-macro spans and error locations
    // (codegen/syntax_classification.h), parsed without running or reading
    // anything. Errors are recorded, never raised. Needs a fresh BuildInput;
    // the caller owns the result.
    SyntaxClassification* classify_syntax(String const& text);

    // A command text (names, no frame slots) or a script (frame slots) up
    // to its first FUNCTION or class, linked. Every operation carries
    // `location` when it is not null. RuntimeError 10 when anything was
    // recorded. The caller owns the program.
    Program* build_program(String const& text, document_location_st const* location);
    Program* build_script(String const& text, document_location_st const* location);

    void build_expression(String const& text, Program const** out);
    void build_operand(token_st*& begin, token_st* end, bool partial, Operand const** operand,
                       Program const** program);
    void compile_operand(Operand const* operand, Program const** out);
    // A program file's text into an unlinked module named by its canonical
    // path. Without errors the module enters `loaded` (which then owns it)
    // and the modules it imports are loaded into the same map; otherwise
    // RuntimeError with the first recorded error's number.
    Module* build_module(String const& path, String const& text, module_map* loaded);

    // Writes every recorded error to the screen's error output; `source` is
    // the text that was compiled (the spans index into it).
    void print_errors(String const& source, Screen* screen);

    static void parse_expression_callback(void* target, ParseEvent event,
                                          parse_event_st const& value,
                                          document_location_st const& location);

    Module* context = nullptr;
    std::vector<Library*> imports;
    Preprocessor preprocessor;
    std::vector<build_error_st> errors;
    VmStack* stack;
    std::vector<token_st> tokens;
    std::vector<String> texts;  // the texts the tokens point into

    // Available to the module layer, which builds on these steps.
    void init_compiler(Compiler& compiler);
    void log_compiler_errors(Compiler& compiler);
    void link(Program* program);

private:
    Program* build_statements(String const& text, document_location_st const* location, int mode);
};

// An expression for the running frame's module, with the built-in library.
void compile_expression(VmStack* stack, String text, Program const** out);
// Reads an #include file for the preprocessor: the whole file in the
// runtime's default character set, with detection.
String read_source_file(VmStack* stack, String const& path);

}  // namespace tarvokit
