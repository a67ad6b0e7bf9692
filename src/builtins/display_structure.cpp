// DISPLAY STRUCTURE: the current table's file, record count, last update,
// code page and version, then one line per field with its number, name,
// type, width, decimals, nullability and autoincrement values.
//
// Each line grows as a text of its own, so a long path prints whole; a
// field name is cut to its 44-byte column on a character boundary, so a
// multi-byte character is never split.
#include <cstdio>
#include <cstring>
#include <string>

#include "builtins/display_structure.h"
#include "tables/cursor/table_object.h"
#include "tarvokit/charset.h"
#include "tarvokit/screen.h"
#include "tarvokit/table_defs.h"
#include "tarvokit/trace.h"
#include "text/utf8_steps.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

constexpr size_t name_column = 44;
constexpr size_t type_column = 20;

// Type names by field type code (1 to 14); other codes show "?".
char const* const type_names[] = {
    "?",        "Blob",     "Char",     "Integer", "Currency",  "Date",      "Datetime", "Double",
    "General",  "Logical",  "Memo",     "Numeric", "Float",     "Varbinary", "Varchar",
};
static_assert(sizeof type_names / sizeof type_names[0] == 15);

constexpr uint8_t type_char = 2;
constexpr uint8_t type_memo = 10;
constexpr uint8_t type_varchar = 14;

// Appends printf-formatted text of a short, bounded length.
template <class... Args>
void append_format(std::string& line, char const* format, Args... args) {
    char buffer[64];
    int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n > 0) line.append(buffer, std::min(static_cast<size_t>(n), sizeof buffer - 1));
}

// UTF-8 text left-aligned in a column of `width` bytes: cut at the last
// character boundary within the width, then padded with spaces.
void append_column(std::string& line, char const* text, size_t width) {
    size_t n = utf8_cut(text, std::strlen(text), width);
    line.append(text, n);
    line.append(width - n, ' ');
}

std::string heading(Table_Object* cursor) {
    int year = 0, month = 0, day = 0;
    cursor->last_modified_yyyymmdd(&year, &month, &day);
    int codepage = cursor->codepage();
    Charset const* charset =
        cursor->charset != nullptr ? cursor->charset : get_charset_by_codepage(codepage, false);
    int version = cursor->get_version();

    std::string text = "Structure for table:     ";
    text += cursor->filename().u8str();
    append_format(text, "\nNumber of data records:  %zu", cursor->reccount());
    append_format(text, "\nDate of last update:     %04i-%02i-%02i", year, month, day);
    append_format(text, "\nDBF-Codepage:            %i (", codepage);
    text += charset != nullptr ? charset->get_row().name : "?";
    append_format(text, ")\nDBF-Version:             %i (0x%02X)\n\n", version,
                  static_cast<unsigned>(version));
    text += "#   NAME                                         TYPE                PREC SCALE NULL "
            "      NEXT STEP\n";
    return text;
}

}  // namespace

std::string structure_field_line(size_t number, fielddef_st const& def) {
    std::string type = def.type < sizeof type_names / sizeof type_names[0]
                           ? type_names[def.type] : "?";
    if (def.nocptrans &&
        (def.type == type_char || def.type == type_memo || def.type == type_varchar))
        type += " (binary)";
    char name[sizeof def.name + 1];
    std::memcpy(name, def.name, sizeof def.name);
    name[sizeof def.name] = '\0';

    std::string line;
    append_format(line, "%3hu ", static_cast<unsigned short>(number));
    append_column(line, name, name_column);
    line += ' ';
    append_column(line, type.c_str(), type_column);
    append_format(line, " %3llu   %3llu    %c %10llu %4llu\n",
                  static_cast<unsigned long long>(def.width),
                  static_cast<unsigned long long>(def.decimals), def.null_mode == 1 ? 'Y' : '_',
                  static_cast<unsigned long long>(def.autoinc_next),
                  static_cast<unsigned long long>(def.autoinc_step));
    return line;
}

void void_stackcall_display_structure(VmStack* stack, uint64_t) {
    TARVOKIT_TRACE();
    Table_Object* cursor = stack->current_table(nullptr, true);
    Screen* screen = stack->screen();
    PrintScreenUtf8(screen, heading(cursor).c_str());
    for (size_t i = 0, n = cursor->cnt_fields(); i < n; ++i) {
        fielddef_st def;
        cursor->get_field_info(i, &def);
        PrintScreenUtf8(screen, structure_field_line(i + 1, def).c_str());
    }
    screen->outendl();
}

}  // namespace tarvokit
