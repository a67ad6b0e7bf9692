// SET(name), which reads a setting back, and the readers and writer of the
// system variables.
//
// SET() takes the name as the language's keyword scanner does, abbreviations
// included, and finds its reader in a constant table indexed by the
// keyword's token number. The settings live in three places: the current
// data session (EXACT, POINT, DATE, ...), the running stack (SPACE,
// TEXTMERGE) and the runtime (ASSERTS, FDOW, SET PATH), which threads share.
#include <atomic>
#include <cstring>
#include <shared_mutex>
#include <string>

#include "frontend/scanner.h"
#include "frontend/token.h"
#include "frontend/token_numbers.h"
#include "platform/system_name.h"
#include "services/service_state.h"
#include "vm/vm_state.h"
#include "tables/data_session.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "values/session_settings.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

String text_in(std::string const& utf8, Charset const* charset) {
    String s = String::fromBytes(utf8.data(), utf8.size(), Charset::utf8);
    s.convert(charset);
    return s;
}

void set_on_off(Variant* result, bool on) {
    VarSetString(result, text_in(on ? "ON" : "OFF", Charset::utf32le));
}

void set_ascii(Variant* result, char const* text) {
    VarSetString(result, String::fromBytes(text, std::strlen(text), Charset::ascii));
}

// The flags of the runtime that other threads may change while SET() reads.
bool runtime_asserts(ServiceState const* services) {
    return services->asserts.load(std::memory_order_relaxed);
}
int32_t runtime_fdow(ServiceState const* services) {
    return services->fdow.load(std::memory_order_relaxed);
}

using reader_fn = void (*)(VmStack*, Variant*);

SessionSettings const& session(VmStack* stack) { return session_settings(stack); }

void read_asserts(VmStack* s, Variant* r) { set_on_off(r, runtime_asserts(s->services)); }
void read_century(VmStack* s, Variant* r) { set_on_off(r, session(s).century); }
void read_datasession(VmStack* s, Variant* r) { r->set_integer(current_session(s)->id); }
void read_blocksize(VmStack* s, Variant* r) {
    r->set_integer(static_cast<int64_t>(current_session(s)->blocksize));
}
void read_deleted(VmStack* s, Variant* r) { set_on_off(r, current_session(s)->deleted); }
void read_exclusive(VmStack* s, Variant* r) { set_on_off(r, current_session(s)->exclusive); }
void read_near(VmStack* s, Variant* r) { set_on_off(r, current_session(s)->near); }
void read_decimals(VmStack* s, Variant* r) { r->set_integer(session(s).decimals); }
void read_exact(VmStack* s, Variant* r) { set_on_off(r, session(s).exact); }
void read_fdow(VmStack* s, Variant* r) { r->set_integer(runtime_fdow(s->services)); }
void read_hours(VmStack* s, Variant* r) { r->set_integer(session(s).hours); }
void read_seconds(VmStack* s, Variant* r) { set_on_off(r, session(s).seconds); }
void read_space(VmStack* s, Variant* r) { set_on_off(r, s->space_on); }
void read_textmerge(VmStack* s, Variant* r) { set_on_off(r, s->textmerge_on); }

// Names of the date kinds, in the order of DateTimeFormat.
constexpr char const* date_kind_names[] = {
    "AMERICAN", "ANSI", "BRITISH", "DMY", "FRENCH", "GERMAN", "ITALIAN",
    "JAPAN",    "LONG", "MDY",     "SHORT", "TAIWAN", "USA",   "YMD",
};

void read_date(VmStack* s, Variant* r) {
    auto kind = static_cast<uint32_t>(session(s).date_format);
    if (kind >= std::size(date_kind_names))
        throw RuntimeError(error_feature_not_available, String("date region to string const"));
    set_ascii(r, date_kind_names[kind]);
}

void read_point(VmStack* s, Variant* r) {
    SessionSettings const& set = session(s);
    char const* bytes = set.point_bytes;
    VarSetString(r, String::fromBytes(bytes, std::strlen(bytes),
                                      set.point < 0x80 ? Charset::ascii : Charset::utf8));
}

void read_separator(VmStack* s, Variant* r) {
    char32_t c = session(s).separator;
    VarSetString(r, String::fromBytes(reinterpret_cast<char const*>(&c), 4, Charset::utf32le));
}

// The SET PATH entries joined by ";", in the runtime's default set.
void read_path(VmStack* s, Variant* r) {
    std::string joined;
    for (auto const& entry : s->services->search_path_entries()) {
        if (!joined.empty()) joined += ';';
        joined += entry.string();
    }
    Charset const* cs = s->services->default_charset ? s->services->default_charset : Charset::utf8;
    VarSetString(r, text_in(joined, cs));
}

// ON while the session's regional settings are the system's, one by one.
void read_sysformats(VmStack* s, Variant* r) {
    SessionSettings const& set = session(s);
    read_system_formats(s->services);
    ServiceState const* services = s->services;
    bool same = static_cast<int32_t>(set.point) == services->point_char &&
                static_cast<int32_t>(set.separator) == services->separator_char &&
                set.decimals == services->decimals &&
                static_cast<int32_t>(set.date_format) == services->date_format &&
                std::strcmp(set.mark, services->mark) == 0 && set.century == services->century &&
                set.hours == services->hours && set.seconds == services->seconds &&
                runtime_fdow(s->services) == services->system_first_weekday;
    set_on_off(r, same);
}

// The program files of SET PROCEDURE joined by ";", in the order of the
// cache (their full names sorted by code point), as UTF-8: the names are
// file system names and keep every character.
void read_procedure(VmStack* s, Variant* r) {
    std::string joined;
    {
        ServiceState const* services = s->services;
        VmState const* vm = s->vm;
        std::shared_lock lock(services->lists_lock);
        for (auto const& entry : vm->procedure_cache.domains) {
            if (!joined.empty()) joined += ';';
            joined += entry.second->path.u8str();
        }
    }
    VarSetString(r, String::fromBytes(joined.data(), joined.size(), Charset::utf8));
}

struct reader_row_st {
    int token;
    reader_fn reader;
};

constexpr reader_row_st reader_rows[] = {
    {token::KW_ASSERT, read_asserts},
    {token::KW_ASSERTS, read_asserts},
    {token::KW_BLOCKSIZE, read_blocksize},
    {token::KW_CENTURY, read_century},
    {token::KW_DATASESSION, read_datasession},
    {token::KW_DATE, read_date},
    {token::KW_DECIMALS, read_decimals},
    {token::KW_DELETE, read_deleted},
    {token::KW_DELETED, read_deleted},
    {token::KW_EXACT, read_exact},
    {token::KW_EXCLUSIVE, read_exclusive},
    {token::KW_FDOW, read_fdow},
    {token::KW_HOURS, read_hours},
    {token::KW_NEAR, read_near},
    {token::KW_PATH, read_path},
    {token::KW_POINT, read_point},
    {token::KW_PROCEDURE, read_procedure},
    {token::KW_SECONDS, read_seconds},
    {token::KW_SEPARATOR, read_separator},
    {token::KW_SPACE, read_space},
    {token::KW_SYSFORMATS, read_sysformats},
    {token::KW_TEXT, read_textmerge},
    {token::KW_TEXTMERGE, read_textmerge},
};

constexpr int keyword_count = token::LAST_KEYWORD - token::FIRST_KEYWORD + 1;

// The reader of each keyword by token number; null for none. Built at
// compile time, so concurrent first calls have nothing to race over.
struct ReaderTable {
    reader_fn by_token[keyword_count] = {};
    constexpr ReaderTable() {
        for (reader_row_st const& row : reader_rows)
            by_token[row.token - token::FIRST_KEYWORD] = row.reader;
    }
};

constexpr ReaderTable reader_table;

reader_fn find_reader(String const& name) {
    token_st t{};
    t.kind = TOKEN_IDENTIFIER;
    t.begin = name.read();
    t.end = name.read() + name.size();
    t.byte_length = static_cast<int64_t>(name.size());
    t.charset = name.get_charset();
    int number = 0;
    if (!Scanner::is_keyword(t, &number) || number < token::FIRST_KEYWORD ||
        number > token::LAST_KEYWORD)
        return nullptr;
    return reader_table.by_token[number - token::FIRST_KEYWORD];
}

}  // namespace

// SET(name): the value of the setting the keyword names; 11 for a name that
// is no keyword with a reader.
void set(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    reader_fn reader = find_reader(VarGetString(Param(stack, 1)));
    if (!reader)
        throw RuntimeError(error_invalid_argument);
    reader(stack, result);
}

// System variables: the four platform flags can be read (the engine runs on
// Linux: _UNIX is .T., the others .F.); every other variable is neither
// readable nor writable.
void sysv_win(VmStack*, uint64_t, Variant* result) { result->set_bool(!system_is_unix); }
void sysv_mac(VmStack*, uint64_t, Variant* result) { VarSetFalse(result); }
void sysv_unix(VmStack*, uint64_t, Variant* result) { result->set_bool(system_is_unix); }
void sysv_dos(VmStack*, uint64_t, Variant* result) { VarSetFalse(result); }

void sysnoimplrd(VmStack*, uint64_t, Variant*) {
    throw RuntimeError(error_feature_not_available, String("Read system variable"));
}

void sysnoimplwr(VmStack*, uint64_t) {
    throw RuntimeError(error_feature_not_available, String("Write to system variable"));
}

}  // namespace tarvokit
