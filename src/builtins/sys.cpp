// SYS(n, ...): one built-in whose first argument picks a small service.
//
// The numbers and their services form a constant table sorted by number
// (sys_map.inc, transcribed by tools/transcribe_sys_map.py), searched
// binarily. A number outside the table answers the empty string; numbers in
// it without a service raise "Feature is not available.". Each service gets
// the whole argument list, the number included.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "builtins/checksum.h"
#include "builtins/sys.h"
#include "builtins/null_argument.h"
#include "program/program.h"
#include "services/service_state.h"
#include "services/whole_file.h"
#include "tables/cursor/table_object.h"
#include "tables/data_session.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/screen.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "vm/module.h"
#include "vm/vm_frame.h"
#include "vm/vm_stack.h"

namespace tarvokit {

// DATE() and SECONDS(), whose clock SYS(1) and SYS(2) read.
void date(VmStack* stack, uint64_t argc, Variant* result);
void seconds(VmStack* stack, uint64_t argc, Variant* result);

namespace {

using sys_fn = sys_service_fn;

void require_count(uint64_t argc, uint64_t low, uint64_t high) {
    if (argc < low || argc > high)
        throw RuntimeError(error_invalid_argument);
}

void set_ascii(Variant* result, std::string const& text) {
    VarSetString(result, String::fromBytes(text.data(), text.size(), Charset::ascii));
}

Charset const* default_charset(VmStack* stack) {
    Charset const* cs = stack->services->default_charset;
    return cs ? cs : Charset::utf8;
}

Variant const* argument(VmStack* stack, size_t i) {
    Variant const* v = Param(stack, i);
    return v->type == type_pointer ? v->pointer_target() : v;
}

void sys_not_available(VmStack*, uint64_t, Variant*) { throw RuntimeError(error_feature_not_available); }

// SYS(1): today, as DATE() gives it, as a day number.
void sys_julian_today(VmStack* stack, uint64_t argc, Variant* result) {
    require_count(argc, 1, 1);
    Variant today;
    tarvokit::date(stack, 0, &today);
    result->set_integer(today.d.day);
}

// SYS(2): SECONDS(), rounded to whole seconds.
void sys_seconds(VmStack* stack, uint64_t argc, Variant* result) {
    require_count(argc, 1, 1);
    Variant now;
    tarvokit::seconds(stack, 0, &now);
    result->set(numeric_type_st{std::round(now.n.value), 0});
}

// SYS(3): a random name of 32 letters and digits.
void sys_random_name(VmStack*, uint64_t argc, Variant* result) {
    require_count(argc, 1, 1);
    VarSetString(result, tempname());
}

// SYS(16): the file of the module whose program runs; empty at the prompt.
void sys_program_file(VmStack* stack, uint64_t argc, Variant* result) {
    require_count(argc, 1, 1);
    VmFrame const* frame = stack->frame;
    if (frame && frame->program && frame->program->module) {
        VarSetString(result, frame->program->module->name);
        return;
    }
    VarSetString(result, String::fromBytes("", 0, default_charset(stack)));
}

// SYS(2007, text [, seed [, mode]]): CRC-16 (mode 0), CRC-32 (1) or
// CRC-32C (2) of the text's bytes as stored, as decimal text.
void sys_checksum(VmStack* stack, uint64_t argc, Variant* result) {
    require_count(argc, 2, 4);
    Variant const* text = argument(stack, 2);
    if (!text->is_string())
        throw RuntimeError(error_invalid_argument);
    uint64_t seed = argc >= 3 ? static_cast<uint64_t>(VarGetInt64(Param(stack, 3))) : 0;
    uint64_t mode = argc >= 4 ? static_cast<uint32_t>(VarGetInt64(Param(stack, 4))) : 0;
    size_t length = 0;
    char const* bytes = VarReadString(text, &length);
    uint64_t limit = mode == 0 ? 0xFFFF : 0xFFFFFFFF;
    if (mode > 2)
        throw RuntimeError(error_operand_type_mismatch);
    if (seed > limit)
        throw RuntimeError(error_invalid_argument);
    auto seed32 = static_cast<uint32_t>(seed);
    uint32_t crc = mode == 0   ? crc16_ccitt(seed32, bytes, length)
                   : mode == 1 ? crc32_ieee(seed32, bytes, length)
                               : crc32c_castagnoli(seed32, bytes, length);
    set_ascii(result, std::to_string(crc));
}

// SYS(2018): the parameter of the last recorded error, upper-cased; .NULL.
// when no error is recorded. An error raised without a parameter gives the
// empty character string (its record holds an empty text without a
// character set of its own).
void sys_error_parameter(VmStack* stack, uint64_t argc, Variant* result) {
    require_count(argc, 1, 1);
    if (stack->error_records.empty()) {
        VarSetNull(result);
        return;
    }
    Variant const& parameter = stack->error_records.front().values[2];
    if (!parameter.is_string()) {
        VarSetNull(result);
        return;
    }
    String const& text = VarGetString(&parameter);
    if (text.size() == 0) {
        VarSetString(result, String::fromBytes("", 0, default_charset(stack)));
        return;
    }
    VarSetString(result, text.upper());
}

// SYS(2023): the temporary directory, with its trailing "/", in UTF-32LE.
void sys_temp_dir(VmStack*, uint64_t argc, Variant* result) {
    require_count(argc, 1, 1);
    std::string dir = systemtempdir();
    String text = String::fromBytes(dir.data(), dir.size(), Charset::utf8);
    text.convert(Charset::utf32le);
    VarSetString(result, text);
}

// SYS(2029 [, area]): the version byte of the current table's file, or of
// the table in the area an alias or number names.
void sys_table_version(VmStack* stack, uint64_t argc, Variant* result) {
    require_count(argc, 1, 2);
    Table_Object* table = argc == 2 ? current_session(stack)->select_file(stack, argument(stack, 2))
                                    : stack->current_table(nullptr, true);
    result->set_integer(static_cast<int64_t>(table->get_version()));
}

// SYS(9000): the file offset of the current leaf of the current table's
// active index. Further arguments are ignored.
void sys_index_leaf_offset(VmStack* stack, uint64_t, Variant* result) {
    Table_Object* table = stack->current_table(nullptr, true);
    result->set_integer(table->get_idx_leaf_offset());
}

// SYS(8999, value): the value's type tag; 13 for an argument passed by
// reference.
void sys_type_code(VmStack* stack, uint64_t argc, Variant* result) {
    if (argc < 2)
        throw RuntimeError(error_invalid_argument);
    result->set_integer(static_cast<int64_t>(Param(stack, 2)->type));
}

constexpr char picture[] =
#include "builtins/sys_picture.inc"
    ;

// SYS(9999): prints the picture, then an empty line. .F..
void sys_picture(VmStack* stack, uint64_t, Variant* result) {
    if (Screen* screen = stack->screen())
        screen->outendl(String::fromBytes(picture, sizeof picture - 1, Charset::utf8));
    VarSetFalse(result);
}

struct sys_row_st {
    int32_t number;
    sys_fn service;
};

constexpr sys_row_st sys_rows[] = {
#include "builtins/sys_map.inc"
};

static_assert(std::size(sys_rows) == 109);

constexpr bool rows_sorted() {
    for (size_t i = 1; i < std::size(sys_rows); ++i)
        if (sys_rows[i - 1].number >= sys_rows[i].number) return false;
    return true;
}
static_assert(rows_sorted());

bool is_directory(std::string const& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// The temporary directory: TMPDIR of the process when set and not empty,
// else /tmp, with one trailing "/". 202 when it is not an existing
// directory.
std::string systemtempdir() {
    char const* env = std::getenv("TMPDIR");
    std::string dir = env && *env ? env : "/tmp";
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    if (!is_directory(dir))
        throw RuntimeError(error_invalid_path, String::fromBytes(dir.data(), dir.size(),
                                                                 Charset::utf8));
    if (dir.back() != '/') dir += '/';
    return dir;
}

// The service of a number; null when the number is not in the table.
sys_fn find_sys_service(int32_t number) {
    auto row = std::lower_bound(std::begin(sys_rows), std::end(sys_rows), number,
                                [](sys_row_st const& r, int32_t n) { return r.number < n; });
    return row != std::end(sys_rows) && row->number == number ? row->service : nullptr;
}

size_t sys_row_count() { return std::size(sys_rows); }
size_t sys_unavailable_count() {
    return static_cast<size_t>(std::count_if(std::begin(sys_rows), std::end(sys_rows),
                                             [](sys_row_st const& r) {
                                                 return r.service == sys_not_available;
                                             }));
}

// The handler of SYS(): .NULL. is refused with 11 everywhere but as the
// value SYS(8999) reports on.
void sys_dispatch(int32_t number, VmStack* stack, uint64_t argc, Variant* result) {
    if (number != 8999)
        for (uint64_t i = 1; i <= argc; ++i)
            if (is_null_argument(Param(stack, i)))
                throw RuntimeError(error_invalid_argument);
    sys_fn service = find_sys_service(number);
    if (!service) {
        VarSetString(result, String::fromBytes("", 0, Charset::ascii));
        return;
    }
    service(stack, argc, result);
}

void _sys(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (is_null_argument(Param(stack, 1)))
        throw RuntimeError(error_invalid_argument);
    sys_dispatch(static_cast<int32_t>(VarGetInt64(Param(stack, 1))), stack, argc, result);
}

}  // namespace tarvokit
