// The character-set registry: lookups by id, name, code page and locale,
// and the get-or-create step that makes each instance on first use.
//
// The registry is built when the library is loaded and freed when it is
// unloaded (engine/library_load.cpp). Afterwards the row, name and
// code-page maps are only read; the map of loaded instances grows on any
// thread and is guarded by one lock.
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include <unicode/uloc.h>

#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "text/charset_registry.h"
#include "text/required_pointer.h"

namespace tarvokit {
namespace {

struct Registry {
    std::mutex lock;
    std::unordered_map<uint32_t, Charset const*> loaded;
    std::unordered_map<uint16_t, charset_st const*> rows;
    std::unordered_map<std::string, uint64_t> names;
    std::unordered_map<int, uint64_t> windows_codepages;
    std::unordered_map<int, uint64_t> xbase_codepages;
};

// Allocated at load and deleted at unload, so that no static destructor can
// take it away while the library is still in use.
Registry* registry = nullptr;

Registry& the_registry() {
    TARVOKIT_ASSERT(registry != nullptr);
    return *registry;
}

template <typename Key>
uint64_t find_csid(std::unordered_map<Key, uint64_t> const& map, Key const& key) {
    auto it = map.find(key);
    return it == map.end() ? 0 : it->second;
}

}  // namespace

Charset const* load_charset_by_key(size_t key) {
    TARVOKIT_TRACE();
    if (key == 2) key = 2 | nocptrans_key_bit;
    // Only the row id and the nocptrans bit make a key; anything else would
    // create stray instances.
    if (key > (0xFFFF | nocptrans_key_bit)) return nullptr;
    Registry& r = the_registry();
    std::lock_guard<std::mutex> guard(r.lock);
    auto found = r.loaded.find(static_cast<uint32_t>(key));
    if (found != r.loaded.end()) return found->second;
    auto row = r.rows.find(static_cast<uint16_t>(key & 0xFFFF));
    if (row == r.rows.end()) return nullptr;
    Charset const* cs = row->second->loader(*row->second, (key & nocptrans_key_bit) != 0);
    r.loaded.emplace(static_cast<uint32_t>(key), cs);
    return cs;
}

Charset const* GetCharsetByCSID(size_t key) {
    TARVOKIT_TRACE();
    return load_charset_by_key(key);
}

// A code page that no row has is error 1001 ("Feature is not available.").
Charset const* GetCharsetByWindowsCodepage(int cp) {
    TARVOKIT_TRACE();
    uint64_t csid = find_csid(the_registry().windows_codepages, cp);
    if (csid == 0) throw RuntimeError(error_feature_not_available);
    return load_charset_by_key(csid);
}

size_t GetCharsetCPID(Charset const* cs) {
    return static_cast<size_t>(required(cs)->get_row().cpid);
}

size_t GetCharsetCSID(Charset const* cs) {
    return static_cast<size_t>(required(cs)->get_row().csid);
}

Charset const* get_charset_by_codepage(int cpid, bool nocptrans) {
    TARVOKIT_TRACE();
    uint64_t csid = find_csid(the_registry().xbase_codepages, cpid);
    if (csid == 0) return nullptr;
    return load_charset_by_key(csid | (nocptrans ? nocptrans_key_bit : 0));
}

// The name is first brought into ASCII (stopping at the first character
// ASCII cannot hold, at most 100 bytes), then lower-cased letter by letter.
Charset const* get_charset_by_name(String const& name) {
    TARVOKIT_TRACE();
    char buffer[101] = {};
    char const* src = name.read();
    char* dst = buffer;
    name.get_charset()->convert(&src, name.end(), &dst, buffer + 100, Charset::ascii, CstranStop);
    std::string key(buffer, static_cast<size_t>(dst - buffer));
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    uint64_t csid = find_csid(the_registry().names, key);
    return csid == 0 ? nullptr : load_charset_by_key(csid);
}

Charset const* get_charset_by_name(char const* name) {
    return get_charset_by_name(String::fromBytes(name, Charset::ascii));
}

namespace {

// Locale codes that ICU reports today for rows of the locale table written
// with older or non-standard codes.
struct LocaleRename {
    char const* current;  // "ll_CC", or "ll_" for every country of a language
    char const* listed;
};
constexpr LocaleRename locale_renames[] = {
    {"he_IL", "iw_IL"},  // Hebrew: ICU reports he, the table lists iw
    {"sl_SI", "sl_SL"},  // Slovenia is SI
    {"sr_RS", "sh_SP"},  // Serbian in Latin script (checked below), Serbia
    {"sr_ME", "sh_SP"},  //   and Montenegro
    {"ar_", "ar_AA"},    // the table's one Arabic row stands for all of them
};

int codepage_of_locale(char const* locale) {
    for (size_t i = 0; i < charset_locales_size; ++i)
        if (std::strcmp(charset_locales[i].locale, locale) == 0) return charset_locales[i].cpid;
    return 0;
}

bool is_latin_serbian(char const* icu_locale, char const* language) {
    if (std::strcmp(language, "sr") != 0) return true;
    char script[8] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getScript(icu_locale, script, sizeof script, &status);
    return U_SUCCESS(status) && std::strcmp(script, "Latn") == 0;
}

}  // namespace

Charset const* get_charset_by_country_lang(char const*) {
    TARVOKIT_TRACE();
    char const* icu_locale = uloc_getDefault();
    char language[3] = {};
    char country[3] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLanguage(icu_locale, language, sizeof language, &status);
    bool fits = status == U_ZERO_ERROR;
    status = U_ZERO_ERROR;
    uloc_getCountry(icu_locale, country, sizeof country, &status);
    fits = fits && status == U_ZERO_ERROR;

    int cpid = 0;
    if (fits) {
        char locale[8];
        std::snprintf(locale, sizeof locale, "%s_%s", language, country);
        cpid = codepage_of_locale(locale);
        for (LocaleRename const& r : locale_renames) {
            if (cpid != 0) break;
            size_t n = std::strlen(r.current);
            if (std::strncmp(locale, r.current, n) == 0 && (n == 3 || locale[n] == 0) &&
                is_latin_serbian(icu_locale, language))
                cpid = codepage_of_locale(r.listed);
        }
    }
    Charset const* cs = cpid != 0 ? get_charset_by_codepage(cpid, false) : nullptr;
    return cs != nullptr ? cs : get_charset_by_codepage(437, false);
}

void list_supported_charset(void* ctx, void const* (*fn)(void* ctx, char const* name)) {
    TARVOKIT_TRACE();
    for (size_t i = 0; i < charset_table_size; ++i) fn(ctx, charset_table[i].name);
}

void __init_character_sets() {
    if (Charset::binary != nullptr) return;
    registry = new Registry;
    Registry& r = *registry;

    charset_st const& ascii_row = charset_table[0];
    Charset const* ascii = ascii_row.loader(ascii_row, false);
    Charset::ascii = ascii;
    r.loaded.emplace(1, ascii);

    for (size_t i = 0; i < charset_table_size; ++i) {
        charset_st const& row = charset_table[i];
        r.rows.emplace(static_cast<uint16_t>(row.csid), &row);
        r.names.emplace(row.name, row.csid);
        if (row.windows_codepage > 0) r.windows_codepages.emplace(row.windows_codepage, row.csid);
        if (row.cpid > 0) r.xbase_codepages.emplace(row.cpid, row.csid);
    }
    for (size_t i = 0; i < charset_aliases_size; ++i)
        r.names.emplace(charset_aliases[i].name, charset_aliases[i].csid);

    Charset::utf8 = load_charset_by_key(36);
    Charset::utf16le = load_charset_by_key(37);
    Charset::utf32le = load_charset_by_key(39);
    Charset::binary = load_charset_by_key(2);
}

void __free_character_sets() {
    if (registry == nullptr) return;
    for (auto& [key, cs] : registry->loaded) delete cs;
    delete registry;
    registry = nullptr;
    Charset::ascii = nullptr;
    Charset::binary = nullptr;
    Charset::utf8 = nullptr;
    Charset::utf16le = nullptr;
    Charset::utf32le = nullptr;
}

}  // namespace tarvokit
