// Building programs by hand and running them on a small stack.
//
// A ProgramBuilder collects operations; jump targets, TRY ranges and CATCH
// handlers are written as operation indexes and turned into positions when
// the program is built. Each operation carries the statement key current
// when it was added; `at` records a source location for the next operation.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "program/program.h"
#include "builtins/builtin_class_table.h"
#include "vm/objects/class_registry.h"
#include "tarvokit/runtime.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "tarvokit/charset.h"
#include "vm/interpreter.h"
#include "vm/vm_stack.h"

namespace tarvokit::test {

class ProgramBuilder {
public:
    template <class T, class... Args>
    T* add(Args&&... args) {
        T* op = new T(std::forward<Args>(args)...);
        op->statement = statement_;
        if (has_location_) {
            locations_[ops_.size()] = location_;
            has_location_ = false;
        }
        ops_.push_back(op);
        return op;
    }
    // A jump-like operation to the operation at index `target`.
    template <class T>
    T* jump(uint64_t target) {
        T* op = add<T>();
        op->target.label = target;
        jumps_.push_back(&op->target);
        return op;
    }
    VmOpTry* try_block(uint64_t start, uint64_t end) {
        op_target_u s;
        s.label = start;
        VmOpTry* op = add<VmOpTry>(s);
        op->end.label = end;
        jumps_.push_back(&op->start);
        jumps_.push_back(&op->end);
        return op;
    }
    void catch_clause(VmOpTry* op, uint64_t handler, uint32_t symbol, Program* when) {
        op_target_u h;
        h.label = handler;
        op->catches.push_back(new TryCatchEntry(h, symbol, when));
        jumps_.push_back(&op->catches.back()->handler);
    }
    void statement(int64_t key) { statement_ = key; }
    void at(int32_t line, int32_t column) {
        location_ = document_location_st{{0, 0, line, column}, {0, 0, line, column + 1}};
        has_location_ = true;
    }
    void local(uint32_t symbol, uint64_t slot) { locals_[symbol] = slot; }
    uint64_t size() const { return ops_.size(); }

    Program* build(char const* name = "", uint64_t parameters = 0) {
        size_t n = ops_.size();
        VmOp** code = new VmOp*[n + 1];
        for (size_t i = 0; i < n; ++i) code[i] = ops_[i];
        code[n] = nullptr;
        for (op_target_u* t : jumps_) t->position = code + t->label;
        std::vector<document_location_st> located(n, document_location_st{});
        for (auto const& [position, where] : locations_)
            if (position < n) located[position] = where;
        ProgramDebugInfo* debug = new ProgramDebugInfo(document_location_st{}, std::move(located), {});
        Program* p = new Program(String(name), code, n, parameters, locals_, debug,
                                 compiler_type_info_st{});
        ops_.clear();
        jumps_.clear();
        locations_.clear();
        locals_.clear();
        return p;
    }

private:
    std::vector<VmOp*> ops_;
    std::vector<op_target_u*> jumps_;
    std::unordered_map<uint64_t, document_location_st> locations_;
    locals_map locals_;
    int64_t statement_ = 1;
    document_location_st location_{};
    bool has_location_ = false;
};

// "I:3", "N:2.5", "L:.T.", "X", "C:abc", ...: the type tag as a letter and the
// fixed text of the value (numerics as %.15g).
inline std::string show(Variant const& v) {
    if (v.type == type_null) return "X";
    if (v.type == type_false) return "L:.F.";
    if (v.type == type_true) return "L:.T.";
    static char const letters[] = "??LINYDT??COAP";
    if (v.type == type_numeric) {
        char text[40];
        std::snprintf(text, sizeof text, "N:%.15g", v.n.value);
        return text;
    }
    return std::string(1, letters[v.type]) + ":" + v.to_string().u8str();
}

inline bool register_builtin_classes(Runtime* runtime) {
    register_class_table(runtime->vm, builtin_class_table);
    return true;
}

struct VmFixture : ::testing::Test {

    uint32_t sym(char const* name) { return runtime.vm->symbols.symbolize(name); }

    // Runs the program in a frame of its own with no arguments.
    std::string run(Program* p) {
        std::unique_ptr<Program> owned(p);
        Variant r;
        execute_program(&stack, 0, false, p, &r);
        std::string s = show(r);
        r.release(&stack);
        return s;
    }
    // The error number the program raises, 0 for none.
    int error_of_run(Program* p) {
        std::unique_ptr<Program> owned(p);
        Variant r;
        try {
            execute_program(&stack, 0, false, p, &r);
        } catch (RuntimeError const& e) {
            r.release(&stack);
            return e.number;
        }
        r.release(&stack);
        return 0;
    }
    // The stack is back to its state before any frame: nothing above esp
    // left unreleased, no binding left over.
    void expect_clean() {
        EXPECT_EQ(stack.esp, stack.slots + stack.slot_count);
        EXPECT_EQ(stack.undo_top, stack.undo_begin + stack.undo_count);
        EXPECT_TRUE(stack.visible.empty());
        EXPECT_EQ(stack.frame, nullptr);
        for (size_t i = 0; i < stack.slot_count; ++i) {
            ASSERT_EQ(stack.slots[i].value.type, type_false) << "slot " << i;
            ASSERT_EQ(stack.slots[i].state, memvar_undefined) << "slot " << i;
        }
    }

    Runtime runtime{nullptr};
    bool registered = register_builtin_classes(&runtime);
    VmStack stack{runtime.vm, 1024, 64};
    ProgramBuilder b;
};

inline String str(char const* s) { return String::fromBytes(s, Charset::utf8); }

}  // namespace tarvokit::test
