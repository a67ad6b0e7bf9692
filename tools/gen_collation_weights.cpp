// Generator of the weight tables of the mapped (language) collations.
//
// Built and run by tools/gen_collation_weights.sh; writes
// src/text/collation_weights.h and src/text/collation_weights.cpp.
//
// For every MAPPED_ROW of src/text/collation_table.inc it decodes the 256
// bytes of the row's code page, asks ICU's collator for the row's language
// for the collation elements of each character (and of the language's
// contractions), and packs what it learns into one entry per byte:
//
//   primary weights   the ICU primary classes in ICU order, packed into
//                     fixed ranges: ignorable 0x01, characters that sort
//                     before the space up to 0x10, the space 0x11, other
//                     punctuation and symbols 0x12-0x55, digits 0x56-0x5F,
//                     letters (and everything after them) from 0x60. A
//                     range with more classes than slots is compressed.
//                     Anchors taken from the reference rows below move a
//                     class up to its fixed value, leaving a gap.
//   secondary weights the diacritic that sets a character apart from the
//                     plain member of its primary class: 0 plain, 1 acute,
//                     2 grave, 3 circumflex, 4 diaeresis, 5 tilde, 6 ring,
//                     7 cedilla, 8 caron, 9 ogonek, 10 breve, 11 double
//                     acute, 12 dot above, 13 macron, 14 any other
//                     difference. Case never matters (secondary strength).
//   types             0 primary only, 1 primary and secondary (the class
//                     has members that differ in accent), 2 expansion into
//                     two bytes of the same code page, 3 two primaries
//                     (expansions of the German tables and of characters
//                     whose parts are not all in the code page), 6/7 pair
//                     contraction without/with secondary, 8 triple.
//
// Finally the reference rows are applied over the generated entries; each
// one that changed a generated value is reported on stderr.
#include <unicode/coleitr.h>
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/tblcoll.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/uvernum.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

struct TableRow {
    int colid;
    char const* name;
    int codepage;
    int group;
    int listed_entries;
};

TableRow const table_rows[] = {
#define COLLATION_ROW(colid, name, codepage, group, cls)
#define MAPPED_ROW(colid, name, codepage, group, entries) {colid, #name, codepage, group, entries},
#include "../src/text/collation_table.inc"
#undef COLLATION_ROW
#undef MAPPED_ROW
};

// ---- code pages -----------------------------------------------------------

struct CodePage {
    int codepage;
    char const* icu_name;  // null: the 437 map with the overrides below
};

CodePage const code_pages[] = {
    {437, "ibm-437_P100-1995"},   {620, nullptr},
    {737, "ibm-737_P100-1997"},   {850, "ibm-850_P100-1995"},
    {852, "ibm-852_P100-1995"},   {857, "ibm-857_P100-1995"},
    {861, "ibm-861_P100-1995"},   {865, "ibm-865_P100-1995"},
    {866, "ibm-866_P100-1995"},   {895, nullptr},
    {1250, "ibm-5346_P100-1998"}, {1251, "ibm-5347_P100-1998"},
    {1252, "ibm-5348_P100-1997"}, {1253, "ibm-5349_P100-1998"},
    {1254, "ibm-5350_P100-1998"}, {10000, "macos-0_2-10.2"},
};

// Mazovia (620) and Kamenicky (895) are code page 437 with Polish and Czech
// letters in place of some of its upper half.
struct ByteOverride {
    unsigned char byte;
    char16_t unit;
};

ByteOverride const mazovia_overrides[] = {
    {0x86, u'ą'}, {0x8D, u'ć'}, {0x8F, u'Ą'}, {0x90, u'Ę'}, {0x91, u'ę'}, {0x92, u'ł'},
    {0x95, u'Ć'}, {0x98, u'Ś'}, {0x9C, u'Ł'}, {0x9E, u'ś'}, {0xA0, u'Ź'}, {0xA1, u'Ż'},
    {0xA3, u'Ó'}, {0xA4, u'ń'}, {0xA5, u'Ń'}, {0xA6, u'ź'}, {0xA7, u'ż'},
};

ByteOverride const kamenicky_overrides[] = {
    {0x80, u'Č'}, {0x81, u'ü'}, {0x82, u'é'}, {0x83, u'ď'}, {0x84, u'ä'}, {0x85, u'Ď'},
    {0x86, u'Ť'}, {0x87, u'č'}, {0x88, u'ě'}, {0x89, u'Ě'}, {0x8A, u'Ĺ'}, {0x8B, u'Í'},
    {0x8C, u'ľ'}, {0x8D, u'ĺ'}, {0x8E, u'Ä'}, {0x8F, u'Á'}, {0x90, u'É'}, {0x91, u'ž'},
    {0x92, u'Ž'}, {0x93, u'ô'}, {0x94, u'ö'}, {0x95, u'Ó'}, {0x96, u'ů'}, {0x97, u'Ú'},
    {0x98, u'ý'}, {0x99, u'Ö'}, {0x9A, u'Ü'}, {0x9B, u'Š'}, {0x9C, u'Ľ'}, {0x9D, u'Ý'},
    {0x9E, u'Ř'}, {0x9F, u'ť'}, {0xA0, u'á'}, {0xA1, u'í'}, {0xA2, u'ó'}, {0xA3, u'ú'},
    {0xA4, u'ň'}, {0xA5, u'Ň'}, {0xA6, u'Ů'}, {0xA7, u'Ô'}, {0xA8, u'š'}, {0xA9, u'ř'},
    {0xAA, u'ŕ'}, {0xAB, u'Ŕ'}, {0xAC, u'¼'}, {0xAD, u'§'},
};

[[noreturn]] void fail(std::string const& what) {
    std::fprintf(stderr, "gen_collation_weights: %s\n", what.c_str());
    std::exit(1);
}

std::vector<icu::UnicodeString> decode_code_page(int codepage) {
    char const* icu_name = nullptr;
    for (auto const& cp : code_pages)
        if (cp.codepage == codepage) icu_name = cp.icu_name ? cp.icu_name : "ibm-437_P100-1995";
    if (!icu_name) fail("no converter for code page " + std::to_string(codepage));
    UErrorCode status = U_ZERO_ERROR;
    UConverter* conv = ucnv_open(icu_name, &status);
    if (U_FAILURE(status)) fail(std::string("cannot open converter ") + icu_name);
    std::vector<icu::UnicodeString> chars(256);
    for (int b = 0; b < 256; ++b) {
        char byte = static_cast<char>(b);
        UChar units[4];
        status = U_ZERO_ERROR;
        int32_t n = ucnv_toUChars(conv, units, 4, &byte, 1, &status);
        if (U_SUCCESS(status)) chars[b] = icu::UnicodeString(units, n);
    }
    ucnv_close(conv);
    auto apply = [&](auto const& overrides) {
        for (auto const& o : overrides) chars[o.byte] = icu::UnicodeString(o.unit);
    };
    if (codepage == 620) apply(mazovia_overrides);
    if (codepage == 895) apply(kamenicky_overrides);
    return chars;
}

// ---- languages ------------------------------------------------------------

struct Language {
    int group;
    char const* locale;
    std::vector<char const*> contractions;  // lower case
    int expansion_type;                     // 2 through bytes, 3 two primaries
};

std::vector<Language> const languages = {
    {2, "root", {}, 2},
    {3, "el", {}, 2},
    {4, "de@collation=phonebook", {}, 3},
    {5, "pl", {}, 2},
    {6, "tr", {}, 2},
    {7, "is", {}, 2},
    {8, "da", {"aa"}, 2},
    {9, "sv", {}, 2},
    {10, "ru", {}, 2},
    {12, "cs", {"ch"}, 2},
    {13, "sk", {"ch"}, 2},
    {14, "hu", {"cs", "dz", "dzs", "gy", "ly", "ny", "sz", "ty", "zs"}, 2},
    {15, "es@collation=traditional", {"ch", "ll"}, 2},
    {16, "nl", {}, 2},
};

Language const& language_of(int group) {
    for (auto const& l : languages)
        if (l.group == group) return l;
    fail("no language for group " + std::to_string(group));
}

// ---- reference rows -------------------------------------------------------
// Fixed values that the generated tables must hold. Anchors fix the primary
// of a class (named by one of its characters, in UTF-8); entry rows fix whole
// entries after generation.

struct Anchor {
    int colid;
    char const* member;
    int primary;
};

Anchor const anchors[] = {
    {2020, "a", 0x60}, {2020, "b", 0x61}, {2020, "z", 0x7E},
    {4020, "a", 0x60}, {4020, "e", 0x66}, {4020, "s", 0x76},
    {15020, "c", 0x62}, {15020, "ch", 0x63}, {15020, "ll", 0x6E},
    {8020, "å", 0x7E},
    {14018, "c", 0x6D}, {14018, "cs", 0x6E}, {14018, "d", 0x6F}, {14018, "dz", 0x71},
    {14018, "dzs", 0x72},
};

struct Entry {
    int type = 0;
    unsigned char chars[3] = {0, 0, 0};
    int primary1 = 0, primary2 = 0, secondary1 = 0, secondary2 = 0;
};

struct EntryRow {
    int colid;
    char const* text;  // UTF-8: one character, or the letters of a contraction
    bool all_case_forms;
    Entry value;       // chars are filled from text
};

Entry entry(int type, int p1, int p2 = 0, int s1 = 0, int s2 = 0) {
    Entry e;
    e.type = type;
    e.primary1 = p1;
    e.primary2 = p2;
    e.secondary1 = s1;
    e.secondary2 = s2;
    return e;
}

EntryRow const entry_rows[] = {
    {2020, " ", false, entry(0, 0x11)},
    {2020, "A", false, entry(1, 0x60, 0, 0)},
    {2020, "a", false, entry(1, 0x60, 0, 0)},
    {2020, "Á", false, entry(1, 0x60, 0, 1)},
    {2020, "á", false, entry(1, 0x60, 0, 1)},
    {2020, "Ä", false, entry(1, 0x60, 0, 4)},
    {2020, "ä", false, entry(1, 0x60, 0, 4)},
    {2020, "B", false, entry(0, 0x61)},
    {2020, "b", false, entry(0, 0x61)},
    {2020, "Æ", false, entry(2, 'A', 'E')},
    {2020, "ß", false, entry(2, 'S', 'S')},
    {2020, "Z", false, entry(0, 0x7E)},
    {2020, "z", false, entry(0, 0x7E)},
    {4020, "Ä", false, entry(3, 0x60, 0x66)},
    {4020, "ä", false, entry(3, 0x60, 0x66)},
    {4020, "ß", false, entry(3, 0x76, 0x76)},
    {15020, "ch", true, entry(6, 0x63)},
    {15020, "ll", true, entry(6, 0x6E)},
    {8020, "aa", true, entry(7, 0x7E, 0, 7)},
    {14018, "cs", true, entry(6, 0x6E)},
    {14018, "dz", true, entry(6, 0x71)},
    {14018, "dzs", true, entry(8, 0x72)},
};

// ---- collation elements ---------------------------------------------------

using Primaries = std::vector<uint64_t>;

Primaries primaries_of(icu::RuleBasedCollator& coll, icu::UnicodeString const& text) {
    // A primary is up to four 16-bit halves (the first half and its
    // continuations), kept most significant first in one 64-bit number.
    Primaries out;
    int halves = 0;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::CollationElementIterator> it(coll.createCollationElementIterator(text));
    for (int32_t ce = it->next(status); ce != icu::CollationElementIterator::NULLORDER;
         ce = it->next(status)) {
        uint32_t u = static_cast<uint32_t>(ce);
        uint64_t p = u >> 16;
        if ((u & 0xC0) == 0xC0) {  // continuation of the previous element
            if (!out.empty() && halves < 4) out.back() |= p << (48 - 16 * halves++);
            continue;
        }
        halves = 4;  // continuations of an ignorable element are ignored too
        if (p == 0) continue;
        out.push_back(p << 48);
        halves = 1;
    }
    return out;
}

int diacritic_class(UChar32 mark) {
    switch (mark) {
    case 0x0301: return 1;
    case 0x0300: return 2;
    case 0x0302: return 3;
    case 0x0308: return 4;
    case 0x0303: return 5;
    case 0x030A: return 6;
    case 0x0327: return 7;
    case 0x030C: return 8;
    case 0x0328: return 9;
    case 0x0306: return 10;
    case 0x030B: return 11;
    case 0x0307: return 12;
    case 0x0304: return 13;
    default: return 14;
    }
}

struct Decomposed {
    UChar32 base;
    std::vector<UChar32> marks;
};

Decomposed decompose(icu::UnicodeString const& text) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Normalizer2 const* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString d = nfd->normalize(text, status);
    Decomposed out{d.isEmpty() ? 0 : u_tolower(d.char32At(0)), {}};
    for (int32_t i = d.isEmpty() ? 0 : d.moveIndex32(0, 1); i < d.length(); i = d.moveIndex32(i, 1))
        out.marks.push_back(d.char32At(i));
    return out;
}

// The secondary weight of `member` in a class whose plain member is `base`.
int secondary_between(icu::UnicodeString const& base, icu::UnicodeString const& member,
                      bool differs) {
    if (!differs) return 0;
    Decomposed b = decompose(base), m = decompose(member);
    for (UChar32 mark : m.marks)
        if (std::find(b.marks.begin(), b.marks.end(), mark) == b.marks.end())
            return diacritic_class(mark);
    return 14;
}

// ---- one table ------------------------------------------------------------

struct Item {
    icu::UnicodeString text;
    int byte = -1;           // -1 for contractions
    Primaries primaries;
    std::string secondary_key;
    std::string primary_key;  // orders the classes (reordered scripts included)
};

std::string sort_key(icu::Collator& coll, icu::UnicodeString const& text) {
    uint8_t buf[256];
    int32_t n = coll.getSortKey(text, buf, sizeof buf);
    return std::string(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
}

enum Range { Ignorable, BeforeSpace, Space, Symbol, Digit, Letter };

struct Class {
    uint64_t primary;
    std::vector<int> items;   // indexes into the item list, best first
    Range range = Symbol;
    int weight = 0;
    int plain = -1;           // item index of the plain member
    bool has_secondaries = false;
};

std::vector<icu::UnicodeString> case_forms(icu::UnicodeString const& lower) {
    std::vector<icu::UnicodeString> forms;
    int n = lower.length();
    if (n == 2) {
        // xy, Xy, XY, xY
        for (int mask : {0, 1, 3, 2}) {
            icu::UnicodeString f;
            for (int i = 0; i < n; ++i)
                f.append(static_cast<UChar>((mask >> i) & 1 ? u_toupper(lower[i]) : lower[i]));
            forms.push_back(f);
        }
    } else {
        for (int mask = 0; mask < (1 << n); ++mask) {
            icu::UnicodeString f;
            for (int i = 0; i < n; ++i)
                f.append(static_cast<UChar>((mask >> i) & 1 ? u_toupper(lower[i]) : lower[i]));
            forms.push_back(f);
        }
    }
    return forms;
}

std::string utf8(icu::UnicodeString const& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}

class TableBuilder {
public:
    TableBuilder(TableRow const& row) : row_(row), lang_(language_of(row.group)) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale locale = icu::Locale::createCanonical(lang_.locale);
        coll_.reset(dynamic_cast<icu::RuleBasedCollator*>(icu::Collator::createInstance(locale, status)));
        if (U_FAILURE(status) || !coll_) fail(std::string("no collator for ") + lang_.locale);
        coll_->setStrength(icu::Collator::SECONDARY);
        primary_.reset(coll_->clone());
        primary_->setStrength(icu::Collator::PRIMARY);
        chars_ = decode_code_page(row.codepage);
    }

    std::vector<Entry> build() {
        collect_items();
        form_classes();
        assign_weights();
        std::vector<Entry> entries;
        for (int b = 0; b < 256; ++b) entries.push_back(byte_entry(b));
        for (auto const& c : lang_.contractions) add_contraction(icu::UnicodeString::fromUTF8(c), entries);
        apply_entry_rows(entries);
        if (char const* want = std::getenv("GEN_DUMP"); want && std::string(want) == row_.name) dump();
        return entries;
    }

private:
    void collect_items() {
        for (int b = 0; b < 256; ++b) {
            Item it;
            it.text = chars_[b];
            it.byte = b;
            it.primaries = primaries_of(*coll_, it.text);
            it.secondary_key = sort_key(*coll_, it.text);
            it.primary_key = sort_key(*primary_, it.text);
            items_.push_back(it);
        }
        for (auto const& c : lang_.contractions) {
            Item it;
            it.text = icu::UnicodeString::fromUTF8(c);
            it.primaries = primaries_of(*coll_, it.text);
            if (it.primaries.size() != 1) fail(std::string(c) + " is no contraction in " + lang_.locale);
            it.secondary_key = sort_key(*coll_, it.text);
            it.primary_key = sort_key(*primary_, it.text);
            items_.push_back(it);
        }
    }

    void form_classes() {
        std::map<uint64_t, Class> by_primary;
        for (size_t i = 0; i < items_.size(); ++i) {
            if (items_[i].primaries.size() != 1) continue;
            Class& c = by_primary[items_[i].primaries[0]];
            c.primary = items_[i].primaries[0];
            c.items.push_back(static_cast<int>(i));
        }
        for (auto& [p, c] : by_primary) {
            std::stable_sort(c.items.begin(), c.items.end(), [&](int a, int b) {
                return items_[a].secondary_key < items_[b].secondary_key;
            });
            c.plain = c.items.front();
            for (int i : c.items)
                if (items_[i].secondary_key != items_[c.plain].secondary_key) c.has_secondaries = true;
            classes_.push_back(c);
        }
        std::stable_sort(classes_.begin(), classes_.end(), [&](Class const& a, Class const& b) {
            return items_[a.plain].primary_key < items_[b.plain].primary_key;
        });
        // Ranges, in primary order: everything before the space, the space,
        // symbols, digits, then letters and whatever follows them.
        Range current = BeforeSpace;
        for (auto& c : classes_) {
            UChar32 first = items_[c.plain].text.char32At(0);
            bool is_space = false;
            for (int i : c.items) is_space |= items_[i].text == icu::UnicodeString(u' ');
            if (is_space) current = Space;
            else if (current == Space) current = Symbol;
            if (current >= Symbol && u_isdigit(first)) current = Digit;
            if (current == Digit && !u_isdigit(first)) current = Letter;
            c.range = current;
        }
        for (auto& c : classes_) class_of_.emplace(c.primary, &c);
    }

    Class* class_named(char const* member) {
        icu::UnicodeString text = icu::UnicodeString::fromUTF8(member);
        Primaries p = primaries_of(*coll_, text);
        if (p.size() != 1 || !class_of_.count(p[0])) fail(std::string("no class for ") + member);
        return class_of_[p[0]];
    }

    void assign_weights() {
        std::map<Class*, int> fixed;
        for (auto const& a : anchors)
            if (a.colid == row_.colid) fixed[class_named(a.member)] = a.primary;
        struct Span { Range range; int first, last; };
        for (Span s : {Span{BeforeSpace, 0x02, 0x10}, Span{Space, 0x11, 0x11},
                       Span{Symbol, 0x12, 0x55}, Span{Digit, 0x56, 0x5F},
                       Span{Letter, 0x60, 0xFF}}) {
            std::vector<Class*> in;
            for (auto& c : classes_)
                if (c.range == s.range) in.push_back(&c);
            int slots = s.last - s.first + 1;
            int n = static_cast<int>(in.size());
            if (s.range == BeforeSpace) {
                // Packed against the space, so that a table with few of them
                // keeps 0x02 upwards free.
                int start = std::max(s.first, s.last - n + 1);
                for (int i = 0; i < n; ++i) in[i]->weight = n <= slots ? start + i : s.first + i * slots / n;
                continue;
            }
            if (n > slots) {
                for (int i = 0; i < n; ++i) {
                    if (fixed.count(in[i])) fail("anchor in a compressed range");
                    in[i]->weight = s.first + i * slots / n;
                }
                continue;
            }
            int next = s.first;
            for (int i = 0; i < n; ++i) {
                if (fixed.count(in[i])) {
                    if (fixed[in[i]] < next) {
                        dump();
                        fail(std::string(row_.name) + ": anchor below its place");
                    }
                    next = fixed[in[i]];
                }
                in[i]->weight = next++;
            }
            if (next - 1 > s.last) fail(std::string(row_.name) + ": range overflow");
        }
    }

    void dump() const {
        for (auto const& c : classes_) {
            std::fprintf(stderr, "%02X r%d:", c.weight, c.range);
            for (int i : c.items) std::fprintf(stderr, " %s", utf8(items_[i].text).c_str());
            std::fprintf(stderr, "\n");
        }
    }

    int secondary_of(Class const& c, int item) const {
        return secondary_between(items_[c.plain].text, items_[item].text,
                                 items_[item].secondary_key != items_[c.plain].secondary_key);
    }

    // The byte that stands for a class in an expansion: the lowest byte
    // among its plain members, else the lowest byte; -1 when none.
    int byte_of(Class const& c) const {
        int best = -1;
        bool best_plain = false;
        for (int i : c.items) {
            int b = items_[i].byte;
            if (b < 0) continue;
            bool plain = secondary_of(c, i) == 0;
            if (best < 0 || (plain && !best_plain) || (plain == best_plain && b < best)) {
                best = b;
                best_plain = plain;
            }
        }
        return best;
    }

    Entry byte_entry(int b) {
        Item const& it = items_[b];
        Entry e;
        e.chars[0] = static_cast<unsigned char>(b);
        if (it.primaries.empty()) {
            e.type = 0;
            e.primary1 = 0x01;
            return e;
        }
        if (it.primaries.size() == 1) {
            Class const& c = *class_of_.at(it.primaries[0]);
            e.primary1 = c.weight;
            if (c.has_secondaries) {
                e.type = 1;
                e.secondary1 = secondary_of(c, b);
            }
            return e;
        }
        // An expansion: the classes of its primaries that the code page has.
        std::vector<Class*> parts;
        for (uint64_t p : it.primaries)
            if (class_of_.count(p)) parts.push_back(class_of_[p]);
        if (parts.empty()) {
            e.primary1 = 0x01;
            return e;
        }
        if (parts.size() == 1) {
            e.primary1 = parts[0]->weight;
            return e;
        }
        bool whole = parts.size() == 2 && it.primaries.size() == 2;
        int b1 = byte_of(*parts[0]), b2 = byte_of(*parts[1]);
        if (whole && lang_.expansion_type == 2 && b1 >= 0 && b2 >= 0) {
            e.type = 2;
            e.primary1 = b1;
            e.primary2 = b2;
        } else {
            e.type = 3;
            e.primary1 = parts[0]->weight;
            e.primary2 = parts[1]->weight;
        }
        return e;
    }

    void add_contraction(icu::UnicodeString const& lower, std::vector<Entry>& entries) {
        Primaries p = primaries_of(*coll_, lower);
        Class const& c = *class_of_.at(p[0]);
        int item = -1;
        for (int i : c.items)
            if (items_[i].byte < 0 && items_[i].text == lower) item = i;
        for (auto const& form : case_forms(lower)) {
            Entry e;
            std::string bytes = encode(form);
            for (size_t i = 0; i < bytes.size(); ++i) e.chars[i] = static_cast<unsigned char>(bytes[i]);
            e.primary1 = c.weight;
            if (bytes.size() == 3) {
                e.type = 8;
            } else if (c.has_secondaries) {
                e.type = 7;
                e.secondary1 = secondary_of(c, item);
            } else {
                e.type = 6;
            }
            entries.push_back(e);
        }
    }

    std::string encode(icu::UnicodeString const& text) const {
        std::string out;
        for (int i = 0; i < text.length(); ++i) {
            int found = -1;
            for (int b = 0; b < 256 && found < 0; ++b)
                if (chars_[b] == icu::UnicodeString(text[i])) found = b;
            if (found < 0) fail(utf8(text) + " is not in code page " + std::to_string(row_.codepage));
            out.push_back(static_cast<char>(found));
        }
        return out;
    }

    static bool same_value(Entry const& a, Entry const& b) {
        return a.type == b.type && a.primary1 == b.primary1 && a.primary2 == b.primary2 &&
               a.secondary1 == b.secondary1 && a.secondary2 == b.secondary2;
    }

    void apply_entry_rows(std::vector<Entry>& entries) {
        for (auto const& r : entry_rows) {
            if (r.colid != row_.colid) continue;
            icu::UnicodeString text = icu::UnicodeString::fromUTF8(r.text);
            std::vector<icu::UnicodeString> forms{text};
            if (r.all_case_forms) forms = case_forms(text);
            for (auto const& form : forms) {
                std::string bytes = encode(form);
                bool found = false;
                for (auto& e : entries) {
                    if (std::string(reinterpret_cast<char*>(e.chars), bytes.size()) != bytes) continue;
                    if (bytes.size() == 1 && e.type >= 6) continue;
                    if (bytes.size() > 1 && (e.type < 6 || (bytes.size() == 3) != (e.type == 8))) continue;
                    if (bytes.size() == 2 && e.chars[2] != 0) continue;
                    if (!same_value(e, r.value))
                        std::fprintf(stderr, "%s: %s set to type %d %02X %02X / %d %d (was type %d %02X %02X / %d %d)\n",
                                     row_.name, utf8(form).c_str(), r.value.type, r.value.primary1,
                                     r.value.primary2, r.value.secondary1, r.value.secondary2, e.type,
                                     e.primary1, e.primary2, e.secondary1, e.secondary2);
                    Entry v = r.value;
                    std::copy(e.chars, e.chars + 3, v.chars);
                    e = v;
                    found = true;
                }
                if (!found) fail(std::string(row_.name) + ": no entry for " + utf8(form));
            }
        }
    }

    TableRow const& row_;
    Language const& lang_;
    std::unique_ptr<icu::RuleBasedCollator> coll_;
    std::unique_ptr<icu::RuleBasedCollator> primary_;
    std::vector<icu::UnicodeString> chars_;
    std::vector<Item> items_;
    std::vector<Class> classes_;  // in collation order
    std::map<uint64_t, Class*> class_of_;
};

// ---- output ---------------------------------------------------------------

void write_files(std::string const& dir) {
    std::ofstream h(dir + "/collation_weights.h"), cpp(dir + "/collation_weights.cpp");
    char const* banner =
        "// Weight tables of the mapped collations, one per language row of the\n"
        "// collation table: 256 entries (one per byte) followed by the row's\n"
        "// contractions. Generated by tools/gen_collation_weights.sh; do not edit.\n"
        "// Made from ICU " U_ICU_VERSION ".\n";
    h << banner << "#pragma once\n\n#include \"text/mapped_collation.h\"\n\nnamespace tarvokit {\n\n";
    cpp << banner << "#include \"text/collation_weights.h\"\n\nnamespace tarvokit {\n";
    for (auto const& row : table_rows) {
        std::vector<Entry> entries = TableBuilder(row).build();
        h << "extern collation_entry_st const weights_" << row.name << "[" << entries.size() << "];\n";
        cpp << "\ncollation_entry_st const weights_" << row.name << "[" << entries.size() << "] = {\n";
        char line[160];
        for (size_t i = 0; i < entries.size(); ++i) {
            Entry const& e = entries[i];
            std::snprintf(line, sizeof line,
                          "    {%d, {0x%02X, 0x%02X, 0x%02X}, 0x%02X, 0x%02X, %d, %d, 0, 0},\n", e.type,
                          e.chars[0], e.chars[1], e.chars[2], e.primary1, e.primary2, e.secondary1,
                          e.secondary2);
            cpp << line;
        }
        cpp << "};\n";
    }
    h << "\n}  // namespace tarvokit\n";
    cpp << "\n}  // namespace tarvokit\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) fail("usage: gen_collation_weights OUTPUT_DIR");
    write_files(argv[1]);
    return 0;
}
