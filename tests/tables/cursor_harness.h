// Helpers of the cursor and session tests: a runtime with its main stack,
// a temporary directory, tables made on disk through the cursor layer, and
// the number and message of the language error a call raises.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tarvokit/runtime.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "support/temp_dir.h"
#include "table_harness.h"
#include "tables/cursor/table_object_dbf.h"
#include "tables/data_session.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/screen.h"
#include "vm/vm_stack.h"

namespace tarvokit::test {

class QuietScreen : public Screen {
public:
    void internal_out(String const&) override {}
    void internal_err(String const&) override {}
};

// The number and message of the error a call raises; {0, ""} for none.
struct RaisedError {
    int number = 0;
    std::string message;
};

template <typename Fn>
RaisedError raised(Fn&& fn) {
    try {
        fn();
    } catch (RuntimeError const& e) {
        return {e.number, e.message.u8str()};
    }
    return {};
}

struct CursorFixture : ::testing::Test {
    CursorFixture() : rt(Runtime::create_instance(&screen)), stack(rt->get_main_stack()) {}
    ~CursorFixture() override {
        rt->shutdown();
        delete rt;
    }

    DataSession_Object* session() const { return current_session(stack); }

    // A new table on disk (closed again) holding one C(10) field NAME and
    // one N(5) field NUM with these names, numbered 1...
    std::string make_table(std::string const& stem, std::vector<std::string> const& names,
                           std::vector<fielddef_st> defs = {}) {
        if (defs.empty()) defs = {def(2, "NAME", 10), def(11, "NUM", 5, 0)};
        createopts_st opts = options();
        std::string path = dir / (stem + ".dbf");
        object_ptr<Table_Object> t =
            Table_Object::create(stack, String(path.c_str()), &opts, defs.data(), defs.size());
        fill(t.get(), names);
        t->close(false);
        return path;
    }

    // Appends one record per name: NAME the name, NUM its position.
    void fill(Table_Object* t, std::vector<std::string> const& names) {
        int n = 0;
        for (std::string const& name : names) {
            t->begin_append();
            t->set_field_string(0, String(name.c_str()));
            t->set_field_integer(1, integer_type_st{++n});
            t->update(stack);
        }
    }

    // An in-memory cursor table with the two fields, filled.
    object_ptr<Table_Object> cursor_with(std::vector<std::string> const& names) {
        std::vector<fielddef_st> defs = {def(2, "NAME", 10), def(11, "NUM", 5, 0)};
        createopts_st opts = options();
        opts.cursor = 1;
        object_ptr<Table_Object> t =
            Table_Object::create(stack, String("c"), &opts, defs.data(), defs.size());
        fill(t.get(), names);
        t->movefirst(stack);
        return t;
    }

    // INDEX ON key [FOR filter] [CANDIDATE] TAG name; the error it raised, if any.
    RaisedError index_on(Table_Object* t, char const* name, char const* key,
                         char const* filter = "", bool candidate = false) {
        internal_indexdef_st d;
        d.name = String(name);
        d.key_expression = String(key);
        d.for_expression = String(filter);
        d.candidate = candidate;
        createopts_st opts{};
        return raised([&] { t->create_index(stack, &opts, &d); });
    }

    std::string name_of(Table_Object* t) {
        Variant v;
        t->get_value(0, &v);
        std::string s = v.string().u8str();
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }

    QuietScreen screen;
    Runtime* rt;
    VmStack* stack;
    TempDir dir;
};

}  // namespace tarvokit::test
