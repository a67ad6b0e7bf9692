// A runtime with a recording screen for tests of built-in rows whose
// results are checked beyond their shown value (character set, bytes).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/builtin_rows.h"
#include "tarvokit/charset.h"
#include "tarvokit/screen.h"
#include "tarvokit/value_interface.h"

namespace tarvokit::test {

class RecordingScreen : public Screen {
public:
    void internal_out(String const& text) override { out += text.u8str(); }
    void internal_err(String const& text) override { err += text.u8str(); }
    std::string out, err;
};

struct RuntimeRows : ::testing::Test {
    RuntimeRows() : rt(Runtime::create_instance(&screen)), stack(rt->get_main_stack()) {}
    ~RuntimeRows() override {
        last.release(stack);
        rt->shutdown();
        delete rt;
    }
    // Runs a function row; shown like call_function_row, the value kept in
    // `last`.
    std::string function(char const* name, std::vector<Arg> const& args) {
        library_func_def_st const* f = rt->vm->builtin_library->find_function(String(name));
        EXPECT_NE(f, nullptr) << name;
        Memvar* result = --stack->esp;
        push_args(stack, args);
        std::string shown;
        try {
            call_native(stack, f->handler, args.size(), result);
            shown = show(result->value);
            last.assign(result->value, stack);
        } catch (RuntimeError const& e) {
            shown = "error " + std::to_string(e.number);
            message = e.message.u8str();
        }
        pop_arguments(stack, args.size() + 1);
        return shown;
    }
    std::string charset_of_last() const {
        return last.is_string() ? VarGetString(&last).get_charset()->get_row().name : "?";
    }

    RecordingScreen screen;
    Runtime* rt;
    VmStack* stack;
    Variant last;
    std::string message;  // of the last error
};

}  // namespace tarvokit::test
