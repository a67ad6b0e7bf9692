// BuildInput: the entry through which text becomes code. It owns the
// tokens of the text, the preprocessor and the errors recorded on the way;
// it knows the module the code will belong to and the libraries calls may
// bind to. Each door parses, compiles with a Compiler of its mode and links.
//
// A door that recorded errors raises a RuntimeError and leaves the records
// here for the caller to print or drop.
#pragma once

#include <cstdint>
#include <vector>

#include "codegen/compiler.h"
#include "frontend/location.h"
#include "frontend/preprocessor.h"
#include "frontend/token.h"
#include "tarvokit/string.h"

namespace tarvokit {

class Library;
class Module;
class Operand;
class Program;
class VmStack;

// One recorded error: kind 0 preprocessor, 1 parser, 2 compiler.
struct build_error_st {
    int32_t kind;
    int32_t code;
    error_location_st location;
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
    // The longest operand at the front of [begin, end); begin moves past it.
    // With `partial`, trailing tokens that cannot continue it are left.
    Operand* parse_operand(token_st*& begin, token_st* end, bool partial);

    void build_expression(String const& text, Program const** out);
    void build_operand(token_st*& begin, token_st* end, bool partial, Operand const** operand,
                       Program const** program);
    void compile_operand(Operand const* operand, Program const** out);

    static void parse_expression_callback(void* target, int event, long long value,
                                          document_location_st const& location);

    Module* context = nullptr;
    std::vector<Library*> imports;
    Preprocessor preprocessor;
    std::vector<build_error_st> errors;
    VmStack* stack;
    std::vector<token_st> tokens;
    std::vector<String> texts;  // the texts the tokens point into

private:
    void init_compiler(Compiler& compiler);
    void log_compiler_errors(Compiler& compiler);
    void link(Program* program);
};

// An expression for the running frame's module, with the built-in library.
void compile_expression(VmStack* stack, String text, Program const** out);
// Reads an #include file for the preprocessor: the whole file in the
// runtime's default character set, with detection.
String read_source_file(VmStack* stack, String const& path);

}  // namespace tarvokit
