// Helpers for programs that answer web requests: URL encoding and decoding,
// query strings, HTML escaping, MIME encoded words and dates, STRCONV()'s
// hexadecimal mode and HASH() with its digests.
//
// Text is handled as bytes of the engine's own character sets; dates go
// through ICU, digests through the digest service.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <unicode/ucal.h>
#include <unicode/udat.h>

#include "builtins/builtin_arguments.h"
#include "builtins/digest.h"
#include "builtins/json.h"
#include "vm/objects/class.h"
#include "vm/objects/class_registry.h"
#include "vm/objects/collection_object.h"
#include "vm/vm_state.h"
#include "tarvokit/charset.h"
#include "tarvokit/collation.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "text/hex_digit.h"
#include "text/symtable.h"
#include "values/date.h"
#include "vm/vm_stack.h"

namespace tarvokit {
namespace {
constexpr unsigned symbol_collection = 75;

char const upper_hex[] = "0123456789ABCDEF";

String ascii_text(std::string const& bytes) {
    return String::fromBytes(bytes.data(), bytes.size(), Charset::ascii);
}

String in(String text, Charset const* cs) {
    text.convert(cs);
    return text;
}

bool url_unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

// "%" and two hexadecimal digits become their byte, "+" a blank; the bytes
// must be UTF-8 (9009 otherwise). A "%" without two digits raises 11.
String url_decode(String const& text) {
    String a = in(text, Charset::ascii);
    std::string out;
    out.reserve(a.size());
    for (char const* p = a.read(); p < a.end(); ++p) {
        if (*p == '+') {
            out.push_back(' ');
        } else if (*p == '%') {
            int hi = a.end() - p > 2 ? hex_digit_value(static_cast<unsigned char>(p[1])) : -1;
            int lo = hi >= 0 ? hex_digit_value(static_cast<unsigned char>(p[2])) : -1;
            if (lo < 0) throw RuntimeError(error_invalid_argument);
            out.push_back(static_cast<char>(hi << 4 | lo));
            p += 2;
        } else {
            out.push_back(*p);
        }
    }
    if (json_first_invalid_utf8(out.data(), out.data() + out.size()) != out.data() + out.size())
        throw RuntimeError(error_invalid_byte_sequence, String("utf-8"));
    return String::fromBytes(out.data(), out.size(), Charset::utf8);
}

// http.urlencode(text): unreserved characters as they are, every other
// byte of the UTF-8 form as "%" and two upper-case hex digits.
void http_url_encode(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    String u8 = in(text_argument(stack, 1), Charset::utf8);
    std::string out;
    out.reserve(u8.size());
    for (char const* p = u8.read(); p < u8.end(); ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (url_unreserved(c)) {
            out.push_back(static_cast<char>(c));
        } else {
            char escaped[3] = {'%', upper_hex[c >> 4], upper_hex[c & 15]};
            out.append(escaped, 3);
        }
    }
    result->set(ascii_text(out));
}

void http_url_decode(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    result->set(url_decode(text_argument(stack, 1)));
}

// http.parsequery(query): a Collection of the decoded values keyed by the
// decoded names, in text order; a name without "=" or value gets "".
void http_parse_query_string(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    String query = in(text_argument(stack, 1), Charset::utf8);
    Class* cls = stack->vm->classes.find(symbol_collection);
    Object* object = nullptr;
    cls->create_instance(stack, &object);
    result->set_new_object(object);
    auto* collection = dynamic_cast<Collection_Object*>(object);
    if (collection == nullptr) throw RuntimeError(error_invalid_argument);

    char const* p = query.read();
    char const* end = query.end();
    auto run_end = [end](char const* q) {
        while (q < end && *q != '&' && *q != '=') ++q;
        return q;
    };
    while (p < end) {
        if (*p == '&' || *p == '=') {
            ++p;
            continue;
        }
        char const* key_end = run_end(p);
        String key = url_decode(String(query, p, key_end));
        Variant value;
        p = key_end;
        if (p < end && *p == '=') {
            ++p;
            if (p < end && *p != '&' && *p != '=') {
                char const* value_end = run_end(p);
                value.set(url_decode(String(query, p, value_end)));
                p = value_end;
            }
        }
        if (value.type != type_string) value.set(String::fromBytes("", 0, Charset::utf8));
        try {
            collection->add(stack, key, &value);
        } catch (...) {
            value.release(stack);
            throw;
        }
        value.release(stack);
    }
}

namespace {

// The entity of each markup character, indexed by its byte; empty for the
// rest. In UTF-8 and in a set of one byte a character that keeps ASCII
// (windows-1252, ASCII, ...) these bytes are those characters wherever they
// stand, so the text is escaped byte by byte in two passes: the size, then
// the copy.
struct MarkupEntities {
    char const* text[256] = {};
    uint8_t size[256] = {};
    constexpr MarkupEntities() {
        set('&', "&amp;");
        set('"', "&quot;");
        set('\'', "&apos;");
        set('<', "&lt;");
        set('>', "&gt;");
    }
    constexpr void set(unsigned char c, char const* entity) {
        text[c] = entity;
        size[c] = static_cast<uint8_t>(std::char_traits<char>::length(entity));
    }
};

constexpr MarkupEntities markup_entities;

String escape_markup_bytes(String const& text) {
    char const* begin = text.read();
    char const* end = begin + text.size();
    size_t grown = 0;
    for (char const* p = begin; p < end; ++p) {
        uint8_t size = markup_entities.size[static_cast<unsigned char>(*p)];
        if (size != 0) grown += size - 1u;
    }
    if (grown == 0) return text;
    String result(text.size() + grown, text.get_charset());
    char* out = result.write();
    for (char const* p = begin; p < end; ++p) {
        auto c = static_cast<unsigned char>(*p);
        if (markup_entities.size[c] == 0) {
            *out++ = *p;
        } else {
            std::memcpy(out, markup_entities.text[c], markup_entities.size[c]);
            out += markup_entities.size[c];
        }
    }
    return result;
}

}  // namespace

// html.escape(text): the five characters of markup as their entities.
void escapehtml(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    String text = text_argument(stack, 1);
    Charset const* cs = text.get_charset();
    if (cs == Charset::utf8 || (cs->keeps_ascii() && cs->get_row().max_bytes == 1)) {
        result->set(escape_markup_bytes(text));
        return;
    }
    static char const* const from[] = {"&", "\"", "'", "<", ">"};
    static char const* const to[] = {"&amp;", "&quot;", "&apos;", "&lt;", "&gt;"};
    const_string_st search[5], replace[5];
    for (int i = 0; i < 5; ++i) {
        search[i] = {from[i], from[i] + std::strlen(from[i]), Charset::ascii};
        replace[i] = {to[i], to[i] + std::strlen(to[i]), Charset::ascii};
    }
    result->set(text.strmultitran(search, 5, replace));
}

namespace {

// The name a mail reader knows the text's bytes by: a set read with its
// byte-order mark stores the bytes without one, so it is named as its
// plain set.
std::string mime_charset_name(Charset const* cs) {
    std::string name = cs->get_row().name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, "-bom") == 0) name.resize(name.size() - 4);
    return name;
}

// The Q encoding of one byte.
void q_encode(unsigned char c, std::string* out) {
    if (c == ' ') {
        out->push_back('_');
    } else if (c >= 0x21 && c <= 0x7E && c != '=' && c != '?' && c != '_') {
        out->push_back(static_cast<char>(c));
    } else {
        char escaped[3] = {'=', upper_hex[c >> 4], upper_hex[c & 15]};
        out->append(escaped, 3);
    }
}

}  // namespace

// mime.header(text): plain ASCII as it is; anything else as RFC 2047
// Q-encoded words of at most 75 characters, folded with CR LF and a blank,
// never dividing a character.
void mime_header(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    String const& text = text_argument(stack, 1);
    Charset const* cs = text.get_charset();
    bool plain = true;
    for (char const* p = text.read(); p < text.end() && plain;) {
        char32_t c = cs->next(&p, text.end());
        plain = c >= 32 && c <= 127;
    }
    if (plain) return result->set(in(text, Charset::ascii));

    constexpr size_t word_room = 73;  // before "?=", prefix included
    std::string prefix = "=?" + mime_charset_name(cs) + "?Q?";
    std::string out = prefix, encoded;
    size_t word_start = 0;
    for (char const* p = text.read(); p < text.end();) {
        char const* start = p;
        cs->next(&p, text.end());
        if (p == start) ++p;
        encoded.clear();
        for (char const* b = start; b < p; ++b) q_encode(static_cast<unsigned char>(*b), &encoded);
        bool word_empty = out.size() - word_start == prefix.size();
        if (!word_empty && out.size() - word_start + encoded.size() > word_room) {
            out += "?=\r\n ";
            word_start = out.size();
            out += prefix;
        }
        out += encoded;
    }
    out += "?=";
    result->set(ascii_text(out));
}

namespace {

struct IcuDateFormat {
    void operator()(UDateFormat* f) const { udat_close(f); }
};
struct IcuCalendar {
    void operator()(UCalendar* c) const { ucal_close(c); }
};

// The zone TZ names (without a leading ":"), as UTF-16; empty for ICU's
// default zone.
std::u16string tz_zone() {
    char const* tz = std::getenv("TZ");
    if (tz == nullptr || *tz == '\0') return {};
    if (*tz == ':') ++tz;
    return String(tz).u16str();
}

}  // namespace

// mime.ttoc(datetime): the datetime, taken as local time in the zone TZ
// names, as an RFC 5322 date ("Tue, 31 Dec 2024 22:30:15 +0000").
void mime_ttoc(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    Variant const* v = argument(stack, 1);
    if (v->type != type_datetime) throw RuntimeError(error_invalid_argument);
    datetime_st t = v->t;
    if (t.day == 0 && t.milliseconds == 0) throw RuntimeError(error_invalid_argument);
    int year, month, day, hour, minute, second, ms;
    unserial_julian_date(t, &year, &month, &day, &hour, &minute, &second, &ms);

    std::u16string zone = tz_zone();
    UChar const* zone_id = zone.empty() ? nullptr : reinterpret_cast<UChar const*>(zone.data());
    int32_t zone_length = zone.empty() ? 0 : static_cast<int32_t>(zone.size());
    static char16_t const pattern[] = u"EEE, dd MMM yyyy HH:mm:ss ZZZ";
    char const* locale = "en_US@calendar=gregorian";
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UDateFormat, IcuDateFormat> format(
        udat_open(UDAT_PATTERN, UDAT_PATTERN, locale, zone_id, zone_length,
                  reinterpret_cast<UChar const*>(pattern), -1, &status));
    std::unique_ptr<UCalendar, IcuCalendar> calendar(
        ucal_open(zone_id, zone_length, locale, UCAL_GREGORIAN, &status));
    if (U_FAILURE(status)) throw RuntimeError(error_invalid_argument);
    ucal_setDateTime(calendar.get(), year, month - 1, day, hour, minute, second, &status);
    ucal_set(calendar.get(), UCAL_MILLISECOND, ms);
    UDate when = ucal_getMillis(calendar.get(), &status);
    UChar text[64];
    int32_t n = udat_format(format.get(), when, text, 64, nullptr, &status);
    if (U_FAILURE(status) || n >= 64) throw RuntimeError(error_invalid_argument);
    std::string out;
    for (int32_t i = 0; i < n; ++i) {
        if (text[i] > 0x7F) throw RuntimeError(error_invalid_argument);
        out.push_back(static_cast<char>(text[i]));
    }
    result->set(ascii_text(out));
}

// STRCONV(text, 15): the bytes as upper-case hexadecimal; the other modes
// are not available.
void strconv(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    String const& text = text_argument(stack, 1);
    if (count_argument(stack, 2) != 15) throw RuntimeError(error_feature_not_available);
    std::string out;
    out.reserve(text.size() * 2);
    for (char const* p = text.read(); p < text.end(); ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        out.push_back(upper_hex[c >> 4]);
        out.push_back(upper_hex[c & 15]);
    }
    result->set(String::fromBytes(out.data(), out.size(), Charset::utf8));
}

// HASH(text, algorithm): the binary digest of the text's bytes as stored,
// the algorithm named case-insensitively; .NULL. for a null argument.
void hash(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    if (any_null_argument(stack, 2)) return result->set_null();
    String const& text = text_argument(stack, 1);
    unsigned algorithm = stack->vm->symbols.symbolize(text_argument(stack, 2));
    struct Row {
        unsigned symbol;
        uint32_t id;
        int size;
    };
    static Row const rows[] = {{85, alg_sha256, 32}, {86, alg_sha384, 48}, {87, alg_sha512, 64},
                               {88, alg_sha1, 20},   {89, alg_md5, 16}};
    char digest[64];
    if (algorithm == 80) {  // __TARVO__
        uint32_t h = Collation::unicode_machine->hash(text.read(), text.end(), text.get_charset());
        for (int i = 0; i < 4; ++i) digest[i] = static_cast<char>(h >> (8 * i));
        return result->set(String::fromBytes(digest, 4, Charset::binary));
    }
    for (Row const& row : rows) {
        if (row.symbol != algorithm) continue;
        crypt_hash(text, row.id, digest, row.size);
        return result->set(String::fromBytes(digest, static_cast<size_t>(row.size), Charset::binary));
    }
    throw RuntimeError(error_invalid_argument);
}

}  // namespace tarvokit
