// Helpers of the SQL pass-through tests: the SQLite ODBC driver registered
// through test-local odbcinst.ini and odbc.ini files (ODBCSYSINI, ODBCINI;
// no system file is read or written), a data source "tarvo_test" on a
// database in a temporary folder, and readers of result cursors and of the
// stack's error row.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "builtins/row_fixture.h"
#include "support/temp_dir.h"
#include "tables/cursor/table_object.h"
#include "tables/data_session.h"
#include "tarvokit/error_record.h"
#include "vm/vm_harness.h"
#include "support/source_paths.h"

namespace tarvokit::test {

inline std::string const& driver_path() {
    static std::string const path = sqlite_odbc_driver();
    return path;
}

// The folder holding the ini files and the data source's database, made
// once per test program.
inline TempDir& odbc_dir() {
    static TempDir dir;
    static bool written = [] {
        write_file(dir / "odbcinst.ini",
                   "[SQLite3]\nDescription=SQLite3 ODBC\nDriver=" + driver_path() + "\n");
        write_file(dir / "odbc.ini", "[tarvo_test]\nDriver=SQLite3\nDatabase=" +
                                         (dir / "tarvo_test.db") + "\n");
        setenv("ODBCSYSINI", dir.path().c_str(), 1);
        setenv("ODBCINI", (dir / "odbc.ini").c_str(), 1);
        return true;
    }();
    (void)written;
    return dir;
}

// Open descriptors of this process naming the file.
inline int descriptors_naming(std::string const& file) {
    int count = 0;
    std::error_code ec;
    for (auto const& e : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::error_code rc;
        auto target = std::filesystem::read_symlink(e.path(), rc);
        if (!rc && target.string().find(file) != std::string::npos) ++count;
    }
    return count;
}

struct SqlFixture : RowFixture {
    void SetUp() override {
        if (driver_path().empty())
            GTEST_SKIP() << "the SQLite ODBC driver libsqlite3odbc.so is absent: install the "
                            "package libsqliteodbc (scripts/setup)";
        odbc_dir();
    }

    // A connection string of a fresh database of its own.
    std::string fresh_database(char const* stem) {
        return "Driver=SQLite3;Database=" + (dir / (std::string(stem) + ".db"));
    }
    int64_t number(char const* name, std::vector<Arg> const& args) {
        int error = keep(name, args);
        EXPECT_EQ(error, 0) << name << ": " << message;
        return last.type == type_integer ? last.i.value : -999;
    }
    int64_t connect_fresh(char const* stem) {
        std::string s = fresh_database(stem);
        return number("sqlstringconnect", {C(s.c_str())});
    }
    int64_t exec(int64_t h, char const* sql) { return number("sqlexec", {I(h), C(sql)}); }

    // The current cursor and a field of its current record, shown.
    Table_Object* cursor() const { return current_session(stack)->current_cursor(); }
    std::string field(size_t j) {
        Variant v;
        cursor()->get_value(static_cast<unsigned short>(j), &v);
        std::string s = show(v);
        v.release(stack);
        return s;
    }
    // Whether the current work area goes by that alias.
    bool current_alias_is(char const* name) {
        int area = 0;
        return current_session(stack)->resolve(String(name), &rt->vm->symbols, &area) &&
               area == current_session(stack)->current_area() && cursor() != nullptr;
    }
    // The type letter and width of field j of the current cursor ("C10").
    std::string field_type(size_t j) {
        fielddef_st def{};
        cursor()->get_field_info(j, &def);
        static char const letters[] = "?WCIYDTBGLMNFQV";
        std::string s(1, letters[def.type < 15 ? def.type : 0]);
        if (def.type == 2 || def.type == 14) s += std::to_string(def.width);
        return s;
    }
    // The error row's value i (0 to 6), shown.
    std::string row(size_t i) const {
        if (stack->error_records.empty()) return "none";
        return show(stack->error_records.back().values[i]);
    }
    std::string all_rows() const {
        std::string s;
        for (Error const& e : stack->error_records)
            for (Variant const& v : e.values) s += show(v) + "|";
        return s;
    }
    // A public variable of the main stack.
    Variant& variable(char const* name) {
        uint32_t symbol = rt->vm->symbols.symbolize(name);
        Memvar* m;
        if (!stack->get_memvar(symbol, &m)) {
            stack->define_public(0, symbol);
            stack->get_memvar(symbol, &m);
        }
        return m->value;
    }

    TempDir dir;
};

}  // namespace tarvokit::test
