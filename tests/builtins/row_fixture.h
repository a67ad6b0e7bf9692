// A runtime with a silent screen for calling the text and value built-ins
// through their rows, and readers of a result beyond its shown text: its
// bytes, character set and decimals.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvokit/runtime.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "support/builtin_rows.h"
#include "tables/data_session.h"
#include "tarvokit/charset.h"
#include "tarvokit/screen.h"
#include "vm/interpreter.h"
#include "vm/vm_harness.h"

namespace tarvokit::test {

class SilentScreen : public Screen {
public:
    void internal_out(String const&) override {}
    void internal_err(String const&) override {}
};

// A text argument in a given character set.
inline Arg Cs(std::string bytes, Charset const* cs) {
    return [=](Variant& x) { x.set(String::fromBytes(bytes.data(), bytes.size(), cs)); };
}
inline Arg Y(int64_t count) {
    return [=](Variant& x) {
        x.set(money_type_st{static_cast<int32_t>(count < 0 ? -1 : 0),
                            static_cast<uint32_t>(static_cast<uint64_t>(count) >> 32),
                            static_cast<uint32_t>(count)});
    };
}
inline Arg Nd(double v, uint64_t decimals) {
    return [=](Variant& x) { x.set(numeric_type_st{v, decimals}); };
}

struct RowFixture : ::testing::Test {
    RowFixture() : rt(Runtime::create_instance(&screen)), stack(rt->get_main_stack()) {}
    ~RowFixture() override {
        last.release(stack);
        rt->shutdown();
        delete rt;
    }

    // The shown result ("C:abc", "I:3", "X", "error 11").
    std::string call(char const* name, std::vector<Arg> const& args) {
        return call_function_row(rt, stack, name, args);
    }

    // Runs the row and keeps its result in `last`; the error number or 0
    // (its message into `message`).
    int keep(char const* name, std::vector<Arg> const& args) {
        last.release(stack);
        library_func_def_st const* f = rt->vm->builtin_library->find_function(String(name));
        EXPECT_NE(f, nullptr) << name;
        Memvar* result = --stack->esp;
        push_args(stack, args);
        int error = 0;
        try {
            call_native(stack, f->handler, args.size(), result);
            last.assign(result->value, stack);
        } catch (RuntimeError const& e) {
            error = e.number;
            message = e.message.u8str();
        }
        pop_arguments(stack, args.size() + 1);
        return error;
    }
    // The bytes of the kept text.
    std::string bytes() const { return std::string(last.string().read(), last.string().size()); }

    SessionSettings& settings() { return *current_session(stack); }

    SilentScreen screen;
    Runtime* rt;
    VmStack* stack;
    Variant last;
    std::string message;  // of the last error keep() saw
};

}  // namespace tarvokit::test
