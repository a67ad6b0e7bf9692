// Writes the seed inputs of the `tables` fuzzing harness into the folder
// named by its argument: small tables made through the engine itself (every
// field type, memo values in two block sizes, tags on a field, on an
// expression, descending, with a FOR condition, a tree of several levels),
// each joined into one input (flags byte, .dbf, marker, .fpt, marker, .cdx)
// under a few sets of flags.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "entries/entries.h"
#include "entries/quiet_screen.h"
#include "tarvokit/runtime.h"
#include "tables/cursor/table_object.h"
#include "tables/dbf/dbf_tags.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/screen.h"
#include "tarvokit/table_defs.h"
#include "vm/vm_stack.h"

using namespace tarvokit;
namespace fs = std::filesystem;

namespace {

// Runs in two phases: main builds each table of its list through a live runtime in a temporary
// folder, then, once the runtime is gone, reads the files back as raw bytes and writes them out as
// seeds. Values come from the record number alone, so repeated runs store the same field values.
// The type codes below serve both the table definitions and the switch in set_field, which
// receives what the engine reports for a field, so they must agree with the engine's numbering.
enum { W = 1, C = 2, I = 3, Y = 4, D = 5, T = 6, B = 7, L = 9, M = 10, N = 11, F = 12, Q = 13, V = 14 };

fielddef_st field(int type, char const* name, uint64_t width = 0, int64_t decimals = -1) {
    return make_fielddef(type, name, width, decimals);
}

// Key and filter are expression texts that create_index receives as they stand. Initialisers are
// positional, so a descending tag must spell out its filter first, as NUM of "people" does.
struct TagDef {
    char const* name;
    char const* key;
    char const* filter = "";
    bool descending = false;
};

struct TableDef {
    char const* stem;
    std::vector<fielddef_st> fields;
    uint64_t block_size;
    size_t records;
    std::vector<TagDef> tags;
};

// Record n's value of a field; the names repeat every 7 records so that
// tags hold equal keys.
void set_field(Table_Object* t, unsigned short i, int type, size_t n) {
    static char const* const names[] = {"ada", "Bob", "carl", "Dora", "eve", "Finn", "gil"};
    switch (type) {
        case C: case V: case Q:
            // The suffix counts the rounds through the seven names: record 0 gives "ada0", record
            // 8 gives "Bob1".
            t->set_field_string(i, String((std::string(names[n % 7]) + std::to_string(n / 7)).c_str()));
            break;
        case M: case W:
            // Every third record (2, 5, 8, ...) gets no value. The other lengths run from 0 to 89
            // and wrap: record 12 stores 84 characters, more than a block of 64, and record 13
            // stores 1.
            if (n % 3 != 2) t->set_field_string(i, String(std::string(n * 7 % 90, 'x').c_str()));
            break;
        case I: case N: case F: case Y: case B:
            // Values stay within 0 to 100 and out of record order: records 0, 1, 2 give 0, 37, 74.
            // They recur after 101 records, so the 400 records of "many" put equal keys in its NUM
            // tag.
            t->set_field_integer(i, integer_type_st{static_cast<int64_t>(n * 37 % 101)});
            break;
        case D:
            t->set_field_date(i, date_st{static_cast<int32_t>(2451545 + n * 13)});
            break;
        case T:
            t->set_field_datetime(i, datetime_st{static_cast<int32_t>(2451545 + n), static_cast<int32_t>(n * 1000)});
            break;
        case L:
            t->set_field_bool(i, n % 2 == 0);
            break;
    }
}

void fill_record(Table_Object* t, size_t n) {
    for (size_t f = 0; f < t->cnt_fields(); ++f) {
        auto i = static_cast<unsigned short>(f);
        // The try block sits inside the loop, so a refused value costs one field and the rest of
        // the record is still filled.
        try {
            set_field(t, i, t->get_field_type(f), n);
        } catch (RuntimeError const&) {
            // A value the field does not take stays blank.
        }
    }
}

std::string bytes_of(fs::path const& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty, which is how write_seed notices that a table
    // has no .fpt or .cdx.
    if (!in) return {};
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void make_table(VmStack* stack, fs::path const& folder, TableDef const& def) {
    createopts_st options{};
    options.codepage = 1252;
    options.blocksize = def.block_size;
    // The definition is const, so create is handed the data of a local, writable copy.
    std::vector<fielddef_st> fields = def.fields;
    fs::path path = folder / (std::string(def.stem) + ".dbf");
    object_ptr<Table_Object> t =
        Table_Object::create(stack, String(path.c_str()), &options, fields.data(), fields.size());
    for (size_t n = 0; n < def.records; ++n) {
        t->begin_append();
        fill_record(t.get(), n);
        t->update(stack);
    }
    // Tags are created after the records are in, so each index is built over a filled table.
    for (TagDef const& tag : def.tags) {
        internal_indexdef_st index;
        index.name = String(tag.name);
        index.key_expression = String(tag.key);
        index.for_expression = String(tag.filter);
        index.descending = tag.descending;
        createopts_st none{};
        t->create_index(stack, &none, &index);
    }
    t->close(false);
}

void write_seed(fs::path const& out, std::string const& name, uint8_t flags, fs::path const& stem) {
    std::string input(1, static_cast<char>(flags));
    input += bytes_of(fs::path(stem).replace_extension(".dbf"));
    std::string fpt = bytes_of(fs::path(stem).replace_extension(".fpt"));
    std::string cdx = bytes_of(fs::path(stem).replace_extension(".cdx"));
    // The .fpt marker is written even when only a .cdx exists, so the index part is always the
    // third: a table without memo gives flags, .dbf, marker, marker, .cdx.
    if (!fpt.empty() || !cdx.empty()) input += fuzz::table_set_marker + fpt;
    if (!cdx.empty()) input += fuzz::table_set_marker + cdx;
    std::ofstream(out / name, std::ios::binary) << input;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <seed folder>\n", argv[0]);
        return 2;
    }
    fs::path out = argv[1];
    fs::create_directories(out);
    char pattern[] = "/tmp/tarvokit-table-seeds-XXXXXX";
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
    if (mkdtemp(pattern) == nullptr) return 1;
    fs::path folder = pattern;

    // Declared before the runtime is created because the runtime keeps using the screen until it
    // is deleted.
    fuzz::QuietScreen screen;
    Runtime* runtime = Runtime::create_instance(&screen);
    VmStack* stack = runtime->get_main_stack();
    TableDef const tables[] = {
        {"plain", {field(C, "NAME", 10), field(N, "NUM", 5, 0)}, 64, 5, {}},
        {"people",
         {field(C, "NAME", 12), field(N, "NUM", 6, 0), field(D, "BORN"), field(M, "NOTES"),
          field(L, "OK"), field(I, "QTY")},
         64, 24,
         {{"NAME", "NAME"}, {"UPNAME", "UPPER(NAME)"}, {"NUM", "NUM", "", true},
          {"SOME", "BORN", "NUM > 40"}}},
        {"types",
         {field(V, "VC", 8), field(Y, "CASH"), field(T, "STAMP"), field(B, "DBL", 0, 2),
          field(F, "FLT", 8, 2), field(Q, "BIN", 6), field(W, "BLOB"), field(M, "MEMO")},
         32, 9, {{"STAMP", "STAMP"}, {"DBL", "DBL"}, {"VC", "VC"}}},
        {"many", {field(C, "CODE", 8), field(N, "NUM", 4, 0)}, 64, 400,
         {{"CODE", "CODE"}, {"NUM", "NUM"}}},
    };
    // The order matters: every table is closed and the runtime deleted before the loop below reads
    // the files from disk.
    for (TableDef const& def : tables) make_table(stack, folder, def);
    runtime->shutdown();
    delete runtime;

    // Four tables under three flag bytes give twelve files. Within one table they differ only in
    // the first byte, and a seed of the same name from an earlier run is overwritten.
    for (TableDef const& def : tables) {
        fs::path stem = folder / def.stem;
        write_seed(out, std::string(def.stem) + "-all", 0x1C, stem);
        write_seed(out, std::string(def.stem) + "-read-only", 0x12, stem);
        write_seed(out, std::string(def.stem) + "-shared-change", 0x05, stem);
    }
    fs::remove_all(folder);
    return 0;
}
