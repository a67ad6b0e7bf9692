// Program: one compiled unit (a module's main part, a function or method, a
// command line, an expression, a WHEN condition, a macro statement), with
// its debug information; Function and UserFunction, the callable wrappers.
//
// A linked program is shared read-only by every stack that runs it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "program/compiler_type_info.h"
#include "program/vm_op.h"
#include "frontend/location.h"
#include "tarvokit/string.h"

namespace tarvokit {

class Module;
class Variant;
class VmStack;

using locals_map = std::unordered_map<uint32_t, uint64_t>;

class ProgramDebugInfo {
public:
    ProgramDebugInfo(document_location_st s, std::vector<document_location_st> positions,
                     std::multimap<int64_t, uint64_t> statements) noexcept
        : span(s), locations(std::move(positions)), by_statement(std::move(statements)) {}

    // The recorded location of the operation at `position`, or null.
    document_location_st const* location_of(uint64_t position) const;

    document_location_st span;
    // The source of the operation at each position; a start line of 0
    // (lines count from 1) where none was recorded.
    std::vector<document_location_st> locations;
    std::multimap<int64_t, uint64_t> by_statement;   // statement key -> position
};

class Program {
public:
    // Takes ownership of code (count operations and a null) and debug.
    Program(String name, VmOp** code, uint64_t count, uint64_t parameters,
            locals_map const& locals, ProgramDebugInfo* debug,
            compiler_type_info_st result_type);
    ~Program();
    Program(Program const&) = delete;
    Program& operator=(Program const&) = delete;

    // The index of an operation position in `code`.
    uint64_t index_of(VmOp const* const* position) const noexcept {
        return static_cast<uint64_t>(position - const_cast<VmOp const* const*>(code));
    }

    Module* module;  // null for programs linked without a module
    String name;     // empty for a main part or an anonymous program
    VmOp** code;     // null-terminated; owned
    uint64_t count;
    uint64_t parameters;  // the most arguments a call may pass
    compiler_type_info_st result_type;
    locals_map locals;    // symbol -> frame slot; its size is the frame's slot count
    uint64_t frame_slots; // locals.size(), kept for the call path
    // Where a call starts: past a leading INIT_LPARAMETERS, whose work (frame
    // slots 1..entry_locals become LOCALs) the call's frame set-up does.
    VmOp const* const* entry;
    uint64_t entry_locals;
    ProgramDebugInfo* debug;  // owned; may be null
};

// An abstract callable.
class Function {
public:
    virtual ~Function();
    // Calls with the top argc slots (argc + 1 with extra_slot: THIS) as the
    // arguments; the value goes to *result.
    virtual void exec(VmStack* stack, size_t argc, bool extra_slot, Variant* result) const = 0;
};

class UserFunction : public Function {
public:
    explicit UserFunction(Program* p) noexcept : program(p) {}
    ~UserFunction() override;
    void exec(VmStack* stack, size_t argc, bool extra_slot, Variant* result) const override;

    Program* program;  // owned
};

}  // namespace tarvokit
