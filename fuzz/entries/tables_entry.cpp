// Fuzzing entry of the table readers: the input is a table set, the first
// byte a set of flags and the rest cut at the marker into the `.dbf`, the
// `.fpt` and the `.cdx` file (a missing part is a missing file). The files
// are written into a folder of this process, and the table is opened
// through the cursor layer, walked record by record and field by field,
// each tag selected, walked both ways and sought, and, when the flags ask,
// changed and given a new tag.
//
// Every failure must reach the caller as a numbered language error naming
// a table file; the catch-alls of the cursor (9006 for what is no engine
// exception, 9902 for an engine exception no operation names) count as
// faults, and so does a file grown far beyond its input. A write refused
// with an error must leave the three files as they were, and the keys of a
// walk in tag order must come in that order unless the walk raised an
// error. Each step goes on after an error, as a program that catches one
// does.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "entries.h"
#include "quiet_screen.h"
#include "tarvokit/runtime.h"
#include "tables/cursor/table_object.h"
#include "tables/cursor/table_object_dbf.h"
#include "tables/dbf/dbf_file.h"
#include "tables/dbf/dbf_tags.h"
#include "tables/fields/fpt_file.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/screen.h"
#include "tarvokit/table_defs.h"
#include "tarvokit/variant.h"
#include "vm/vm_stack.h"

namespace tarvokit::fuzz {
namespace {

namespace fs = std::filesystem;

// The runtime and the folder of the table files live as long as the
// process; the folder is removed at its end.
struct TableRuntime {
    QuietScreen screen;
    Runtime* runtime = Runtime::create_instance(&screen);
    fs::path folder = make_folder();
    ~TableRuntime() {
        runtime->shutdown();
        delete runtime;
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    static fs::path make_folder() {
        std::error_code ec;
        fs::path base = fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "tarvokit-fuzz-tables-XXXXXX").string();
        fuzz_check(mkdtemp(pattern.data()) != nullptr, "a folder for the table files");
        return pattern;
    }
};

TableRuntime& table_runtime() {
    static TableRuntime held;
    return held;
}

enum Flags : uint8_t {
    flag_shared = 1,
    flag_read_only = 2,
    flag_change = 4,
    flag_add_tag = 8,
    flag_seek = 16,
};

// Steps of a walk are bounded so that a huge record or key count costs
// little time.
constexpr size_t max_steps = 100;
constexpr size_t sort_budget = 16 << 10;
// A file may grow by what the writes of one run add, never more; a memo
// file whose next free block lies past its end is refused, so it grows
// the same way.
constexpr uintmax_t max_growth = 1 << 20;
constexpr uintmax_t max_memo_growth = max_growth;

// The input past the flags, cut at the markers.
struct TableSet {
    std::string_view dbf, fpt, cdx;
    bool has_fpt = false, has_cdx = false;
};

TableSet split(std::string_view rest) {
    TableSet set;
    size_t at = rest.find(table_set_marker);
    set.dbf = rest.substr(0, at);
    if (at == std::string_view::npos) return set;
    rest.remove_prefix(at + std::strlen(table_set_marker));
    at = rest.find(table_set_marker);
    set.fpt = rest.substr(0, at);
    set.has_fpt = true;
    if (at == std::string_view::npos) return set;
    set.cdx = rest.substr(at + std::strlen(table_set_marker));
    set.has_cdx = true;
    return set;
}

void write_file(fs::path const& path, std::string_view bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    fuzz_check(f != nullptr, "a table file can be written");
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

uintmax_t size_of(fs::path const& path) {
    std::error_code ec;
    uintmax_t n = fs::file_size(path, ec);
    return ec ? 0 : n;
}

// Runs one step of the cursor: a language error is an answer, anything else
// escapes as a fault; so do the catch-all errors.
template <class Fn>
bool step(Fn&& fn) {
    try {
        fn();
        return true;
    } catch (RuntimeError const& e) {
        fuzz_check(e.number != 9006, "no failure is an unnamed native error (9006)");
        fuzz_check(e.number != 9902, "no engine failure is the generic table error (9902)");
        return false;
    }
}

void read_record(VmStack* stack, Table_Object* t) {
    size_t fields = t->cnt_fields();
    for (size_t f = 0; f < fields; ++f) {
        step([&] {
            Variant value;
            t->get_value(static_cast<unsigned short>(f), &value);
            value.release(stack);
        });
        int type = 0;
        step([&] { type = t->get_field_type(f); });
        if (type == 1 || type == 8 || type == 10) step([&] { t->get_memo_size(static_cast<unsigned short>(f)); });
    }
    step([&] { t->deleted(); });
}

// The keys met by one walk in the order of an ascending tag: each one not
// below the one before it (memcmp, the order of a tag's keys) when walking
// down the keys, not above it walking up. A step that raised an error
// starts the comparison over.
class KeyOrder {
public:
    KeyOrder(Table_Object* t, bool in_tag, bool upwards) : t_(t), in_tag_(in_tag), upwards_(upwards) {}

    void at_key(bool moved) {
        if (!in_tag_) return;
        if (!moved) {
            length_ = 0;
            return;
        }
        char key[sizeof last_];
        size_t n = 0;
        if (!step([&] { n = t_->get_index_key(key, sizeof key); }) || n == 0 || n > sizeof key) {
            length_ = 0;
            return;
        }
        if (length_ == n) {
            int c = std::memcmp(last_, key, n);
            fuzz_check(upwards_ ? c <= 0 : c >= 0, "a walk in tag order meets its keys in order");
        }
        std::memcpy(last_, key, n);
        length_ = n;
    }

private:
    Table_Object* t_;
    bool in_tag_, upwards_;
    char last_[256] = {};
    size_t length_ = 0;
};

void walk(VmStack* stack, Table_Object* t, bool in_tag = false) {
    KeyOrder down(t, in_tag, true);
    bool moved = step([&] { t->movefirst(stack); });
    for (size_t n = 0; n < max_steps; ++n) {
        bool at_end = true;
        step([&] { at_end = t->eof(); });
        if (at_end) break;
        down.at_key(moved);
        read_record(stack, t);
        moved = step([&] { t->movenext(stack, 1); });
    }
    KeyOrder up(t, in_tag, false);
    moved = step([&] { t->movelast(stack); });
    for (size_t n = 0; n < max_steps / 4; ++n) {
        bool at_start = true, at_end = true;
        step([&] { at_start = t->bof(); });
        if (at_start) break;
        step([&] { at_end = t->eof(); });
        if (!at_end) up.at_key(moved);
        moved = step([&] { t->moveprevious(stack, 1); });
    }
}

// Seeks the current key, a shorter part of it, and bytes of the input.
void seek_around(VmStack* stack, Table_Object* t, std::string_view input) {
    char key[256];
    size_t n = 0;
    step([&] {
        t->movefirst(stack);
        n = t->get_index_key(key, sizeof key);
    });
    if (n > sizeof key) n = sizeof key;
    step([&] { t->seek(stack, key, n, seek_exact, seek_forward, false); });
    step([&] { t->seek(stack, key, n / 2, seek_beyond, seek_forward, true); });
    step([&] { t->seek(stack, key, n / 2, seek_equal_or_beyond, seek_backward, true); });
    size_t m = input.size() < 16 ? input.size() : 16;
    step([&] { t->seek(stack, input.data() + input.size() - m, m, seek_equal_or_beyond, seek_forward, true); });
    step([&] { t->movenext(stack, 3); });
    step([&] { t->get_index_pos(); });
}

void walk_tags(VmStack* stack, Table_Object* t, uint8_t flags, std::string_view input) {
    size_t tags = t->cnt_indizes();
    for (size_t i = 0; i < tags && i < 4; ++i) {
        if (!step([&] { t->select_index(stack, i, seek_forward); })) continue;
        walk(stack, t, true);
        if (flags & flag_seek) seek_around(stack, t, input);
    }
    step([&] { t->unselect_index(); });
}

std::string bytes_of(fs::path const& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The next value of each autoincrement field, which an append takes even
// when it fails, blanked in a copy of the table file's bytes.
void blank_autoinc_next(std::string* dbf, std::vector<size_t> const& next_at) {
    for (size_t at : next_at)
        if (at + 4 <= dbf->size()) std::memset(dbf->data() + at, 0, 4);
}

// The bytes of the table's three files.
struct TableFiles {
    std::string bytes[3];
};

TableFiles table_files() {
    TableRuntime& held = table_runtime();
    fs::path const files[] = {held.folder / "t.dbf", held.folder / "t.fpt", held.folder / "t.cdx"};
    TableFiles taken;
    for (int i = 0; i < 3; ++i) taken.bytes[i] = bytes_of(files[i]);
    return taken;
}

// Commits the record; when the commit is refused and the change given up,
// the files are as they were before the record was changed (a memo value
// stored for the change is taken back with it).
void commit(VmStack* stack, Table_Object* t, TableFiles const& before_change) {
    std::string before[3] = {before_change.bytes[0], before_change.bytes[1], before_change.bytes[2]};
    std::vector<size_t> next_at;
    size_t fields = t->cnt_fields();
    for (size_t f = 0; f < fields; ++f) {
        fielddef_st def{};
        if (step([&] { t->get_field_info(f, &def); }) && def.autoincrement)
            next_at.push_back(32 + 32 * f + 19);
    }
    if (step([&] { t->update(stack); })) return;
    // Some refusals keep the change pending for the program to mend; once
    // it gives the change up, nothing of it stays in the files.
    step([&] { t->revert(); });
    TableFiles now = table_files();
    for (int i = 0; i < 3; ++i) {
        std::string& after = now.bytes[i];
        if (i == 0) {
            blank_autoinc_next(&before[0], next_at);
            blank_autoinc_next(&after, next_at);
        }
        fuzz_check(after == before[i], "a refused write leaves the table's files as they were");
    }
}

// Changes the first record, appends one and deletes it; each field gets a
// value of its type.
void change_record(VmStack* stack, Table_Object* t) {
    TableFiles before = table_files();
    size_t fields = t->cnt_fields();
    for (size_t f = 0; f < fields && f < 16; ++f) {
        auto field = static_cast<unsigned short>(f);
        int type = 0;
        step([&] { type = t->get_field_type(f); });
        step([&] {
            switch (type) {
            case 2: case 10: case 14: case 1: case 8: case 13:
                t->set_field_string(field, String("fuzzed value"));
                break;
            case 3: case 11: case 12: case 7:
                t->set_field_integer(field, integer_type_st{42});
                break;
            case 9:
                t->set_field_bool(field, true);
                break;
            case 5:
                t->set_field_date(field, date_st{2460370});
                break;
            default:
                t->set_field_null(field);
                break;
            }
        });
    }
    commit(stack, t, before);
}

void change_records(VmStack* stack, Table_Object* t) {
    step([&] { t->go(stack, 1); });
    change_record(stack, t);
    step([&] { t->begin_append(); });
    change_record(stack, t);
    step([&] { t->delete_record(); });
    commit(stack, t, table_files());
}

void add_first_field_tag(VmStack* stack, Table_Object* t) {
    if (t->cnt_fields() == 0) return;
    fielddef_st def{};
    if (!step([&] { t->get_field_info(0, &def); })) return;
    internal_indexdef_st tag;
    tag.name = String("fuzztag");
    tag.key_expression = String(def.name);
    createopts_st options{};
    // A small sort budget: the keys go through runs merged from a scratch
    // file, and no large buffer is taken for each input.
    static_cast<Table_Object_TarvoDbf*>(t)->dbf()->set_sort_budget(sort_budget);
    step([&] { t->create_index(stack, &options, &tag); });
    walk(stack, t);
}

void run_table(VmStack* stack, fs::path const& dbf, uint8_t flags, std::string_view input) {
    object_ptr<Table_Object> t;
    bool writable = (flags & flag_read_only) == 0;
    if (!step([&] {
            t = Table_Object::use(stack, String(dbf.c_str()), (flags & flag_shared) != 0, !writable);
        }))
        return;
    walk(stack, t.get());
    walk_tags(stack, t.get(), flags, input);
    if (writable && (flags & flag_change)) {
        change_records(stack, t.get());
        walk_tags(stack, t.get(), flags, input);
    }
    if (writable && (flags & flag_add_tag)) add_first_field_tag(stack, t.get());
    step([&] { t->close(false); });
}

}  // namespace

void tables(uint8_t const* data, size_t size) {
    if (size == 0) return;
    TableRuntime& held = table_runtime();
    VmStack* stack = held.runtime->get_main_stack();
    std::string_view input(reinterpret_cast<char const*>(data) + 1, size - 1);
    TableSet set = split(input);
    fs::path dbf = held.folder / "t.dbf", fpt = held.folder / "t.fpt", cdx = held.folder / "t.cdx";
    std::error_code ec;
    fs::remove(fpt, ec);
    fs::remove(cdx, ec);
    write_file(dbf, set.dbf);
    if (set.has_fpt) write_file(fpt, set.fpt);
    if (set.has_cdx) write_file(cdx, set.cdx);

    run_table(stack, dbf, data[0], input);

    fuzz_check(size_of(dbf) <= set.dbf.size() + max_growth, "the table grows only by its writes");
    fuzz_check(size_of(fpt) <= set.fpt.size() + max_memo_growth, "the memo file grows only by its writes");
    fuzz_check(size_of(cdx) <= set.cdx.size() + max_growth, "the index grows only by its writes");
}

}  // namespace tarvokit::fuzz
