// Compiler, CodePath and CompiledCodeCollection: the state every code
// generator writes into.
//
// A Compiler holds one compilation: its mode, the frame slots handed out,
// the libraries calls may bind to, the labels and the errors recorded. A
// CodePath is the context of one block of statements; a collection is an
// ordered buffer of code records (an operation with its location, or a
// label). create_program turns a finished collection into a Program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "program/program.h"
#include "frontend/location.h"
#include "tarvokit/string.h"

namespace tarvokit {

class Compiler;
class CodePath;
class Library;
class Variable;
class VmStack;

// Mode bits of a Compiler.
enum CompilerMode : int {
    MODE_FRAME_SLOTS = 1,       // locals and temporaries get frame slots
    MODE_BASE = 2,              // set in every mode; tested nowhere
    MODE_METHOD = 4,            // THIS holds frame slot 1
    MODE_IMPLICIT_RETURN = 8,   // a VmOpReturn ends the program
    MODE_EXPRESSION = 10,       // command lines, expressions, operands
    MODE_FUNCTION = 11,         // main parts, functions, scripts, defaults
    MODE_CLASS_METHOD = 15,     // methods of DEFINE CLASS
};

enum ParameterMemoryClass : int {
    PARAMS_LOCAL = 0,    // LPARAMETERS: frame locals
    PARAMS_PRIVATE = 1,  // PARAMETERS: private memory variables
    PARAMS_NONE = 2,
};

// Deepest nesting of operands compiled; a deeper one records 103.
inline constexpr int max_operand_depth = 1000;

struct library_func_def_st;

// A library function found for a name.
struct library_function_match {
    int kind;  // always 0: a library function
    Library* library;
    library_func_def_st const* entry;
};

struct compiler_error_st {
    int32_t code;
    error_location_st location;  // both halves the same span
};

enum CodeRecordKind : int32_t { RECORD_OPERATION = 0, RECORD_LABEL = 1 };

class CodeRecord {
public:
    explicit CodeRecord(int32_t k) noexcept : kind(k) {}
    virtual ~CodeRecord() = default;
    CodeRecord(CodeRecord const&) = delete;
    CodeRecord& operator=(CodeRecord const&) = delete;
    int32_t kind;
};

class VmOpRecord : public CodeRecord {
public:
    VmOpRecord(VmOp* op, document_location_st const& where) noexcept
        : CodeRecord(RECORD_OPERATION), operation(op), location(where) {}
    ~VmOpRecord() override { delete operation; }
    VmOp* operation;  // owned until create_program takes it
    document_location_st location;
};

// A jump target. Its id is its address; create_program stores the position
// of the operation it stands before.
class AddressLabelRecord : public CodeRecord {
public:
    explicit AddressLabelRecord(String n) noexcept
        : CodeRecord(RECORD_LABEL), name(static_cast<String&&>(n)) {}
    uint64_t id() const noexcept { return reinterpret_cast<uint64_t>(this); }
    String name;       // for reading and debugging only
    uint64_t position = 0;  // set while a program is assembled
    bool placed = false;
};

class CompiledCodeCollection {
public:
    explicit CompiledCodeCollection(CodePath* owner) noexcept : owner(owner) {}
    ~CompiledCodeCollection();
    CompiledCodeCollection(CompiledCodeCollection const&) = delete;
    CompiledCodeCollection& operator=(CompiledCodeCollection const&) = delete;

    // Appends the operation (taking it) with the statement key of the
    // Compiler and its location (the override's, when set).
    void push_back(document_location_st const& location, VmOp* operation);
    // Appends a prologue or epilogue operation: key 0, no location.
    void push_unlocated(VmOp* operation);
    // The next operation appended is the label's target.
    void push_label(AddressLabelRecord* label);
    // Moves every record of `other` to the end; `other` is left empty.
    void append(CompiledCodeCollection* other);
    // Moves the records from index `from` on to the end of `other`.
    void split_to(size_t from, CompiledCodeCollection* other);
    // Destroys the records from index `from` on (labels stay the Compiler's).
    void drop_from(size_t from);

    Compiler* compiler() const noexcept;
    size_t size() const noexcept { return records.size(); }

    std::vector<CodeRecord*> records;  // owned, except labels
    CodePath* owner;
};

class CodePath {
public:
    CodePath(Compiler* compiler, CodePath* parent) noexcept;
    explicit CodePath(CodePath& parent);
    CodePath(CodePath const&) = delete;
    CodePath& operator=(CodePath const&) = delete;

    uint32_t symbolize(String const& name) const;
    uint32_t symbolize(char const* name) const;
    // With frame slots: true with the symbol's slot; *declared set when the
    // symbol is declared in this block or an enclosing one.
    bool variable_get(uint32_t const& symbol, uint64_t* slot, bool* declared) const;
    // A hidden variable for `purpose`, declared at `location`.
    Variable* compile_create_temp_memvar(document_location_st const& location,
                                         char const* purpose,
                                         CompiledCodeCollection* collection);

    Compiler* compiler;
    CodePath* parent;
    bool in_if_branch = false;
    std::unordered_map<uint32_t, bool> declared;
    int32_t loop_kind = 0;  // 0 none, 1 DO WHILE, 2 FOR, 3 FOR EACH, 4 SCAN
    // The open loop's labels (condition or next, body or end of body, end),
    // its statement and the symbol of its step or work-area temporary.
    AddressLabelRecord* loop_labels[3] = {nullptr, nullptr, nullptr};
    void const* loop_node = nullptr;
    uint32_t loop_symbol = 0;
    // FOR with a LOCAL counter: the frame slot of the limit temporary (0
    // when the loop keeps the general step only) and whether the loop test
    // reads the counter by its plain name.
    uint64_t loop_limit_slot = 0;
    std::vector<uint32_t> with_stack;  // WITH temporaries, innermost last
    compiler_type_info_st value_type{0, false, -1};
};

class Compiler {
public:
    Compiler(VmStack* stack, int mode);
    ~Compiler();
    Compiler(Compiler const&) = delete;
    Compiler& operator=(Compiler const&) = delete;

    // Starts the next program of the same compilation.
    void reset(int mode, bool full);
    // Records an error; compiling goes on.
    void error(int code, document_location_st const& location);
    // With frame slots: the symbol's slot, a new one for a new symbol.
    bool compile_time_define_memvar(uint32_t const& symbol, uint64_t* slot);
    // The first library that knows the name or abbreviation.
    bool find_library_function(String const& name, library_function_match* out) const;
    AddressLabelRecord* create_addresslabel(String const& name);
    AddressLabelRecord* create_addresslabel(char const* name);

    // Assembles the collection into a program and empties it.
    static Program* create_program(String const& name, CompiledCodeCollection* collection,
                                   locals_map const& locals, uint64_t parameters,
                                   compiler_type_info_st value_type,
                                   std::vector<uint64_t>* unresolved);
    Program* finish_program();

    bool has_errors() const noexcept { return !errors.empty(); }

    CodePath root;
    std::vector<compiler_error_st> errors;
    int32_t mode;
    VmStack* stack;
    String const* module_path = nullptr;
    document_location_st const* location_override = nullptr;
    std::vector<String> import_module_names;
    // Each class the module defines, by its name's symbol, with the place
    // of its DEFINE CLASS: where a parent found nowhere is reported.
    std::vector<std::pair<uint32_t, document_location_st>> class_places;
    std::vector<Library*> libraries;
    locals_map locals;
    uint64_t parameter_count = 0;
    int32_t parameter_memory_class = PARAMS_NONE;
    std::vector<uint64_t> unresolved_calls;
    std::vector<AddressLabelRecord*> labels;  // owned
    uint64_t statement_counter = 0;
    CompiledCodeCollection code;  // the root collection
    uint64_t temp_counter = 0;    // numbers temporaries without frame slots
    int depth = 0;                // operand nesting being compiled
    int block_depth = 0;          // statement blocks nested being compiled
};

inline Compiler* CompiledCodeCollection::compiler() const noexcept { return owner->compiler; }

// Puts a Compiler's location override back when it ends.
class LocationOverrideGuard {
public:
    explicit LocationOverrideGuard(Compiler* c) noexcept
        : compiler_(c), saved_(c->location_override) {}
    ~LocationOverrideGuard() { compiler_->location_override = saved_; }
    LocationOverrideGuard(LocationOverrideGuard const&) = delete;
    LocationOverrideGuard& operator=(LocationOverrideGuard const&) = delete;

private:
    Compiler* compiler_;
    document_location_st const* saved_;
};

}  // namespace tarvokit
