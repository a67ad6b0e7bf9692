// Collation names of tag headers and their groups.
#include "tables/index/collation_group.h"

#include <cstring>
#include <iterator>

#include "tables/format/dbf_exception.h"
#include "tarvokit/charset.h"
#include "tarvokit/collation.h"
#include "tarvokit/string.h"
#include "text/collation_registry.h"

namespace tarvokit {

namespace {

// Group n + 1 is named by entry n.
constexpr char const* group_names[] = {
    "MACHINE", "GENERAL", "GREEK",  "GERMAN", "POLISH",  "TURKISH", "ICELAND", "NORDAN",
    "SWEFIN",  "RUSSIAN", "THAI",   "CZECH",  "SLOVAK",  "HUNGARY", "SPANISH", "DUTCH",
};

int group_of(String const& name) {
    // A tag without a collation name belongs to group 1, just like "MACHINE"; 0 is left to mean a
    // name that matches no entry.
    if (name.size() == 0) return 1;
    for (size_t i = 0; i < std::size(group_names); ++i) {
        char const* g = group_names[i];
        // Each side is compared under its own charset, so the name need not be ASCII. A match on
        // "GENERAL", entry 1, answers group 2.
        if (Collation::unicode_machine_ci->compare(name.read(), name.end(), name.get_charset(), g,
                                                   g + std::strlen(g), Charset::ascii) == 0)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

}  // namespace

size_t key_bytes_per_char(Collation const* collation) {
    Charset const* cs = collation->get_charset();
    bool copies_bytes = collation->get_row()->group == 1;
    // Group 1 keys scale with the charset's longest character: at 3 bytes, the collation's own
    // figure is tripled. Other groups, or a missing charset, leave it as it is.
    size_t widest = copies_bytes && cs != nullptr ? cs->get_row().max_bytes : 1;
    return collation->get_key_bytes_per_char() * widest;
}

Collation* collation_for_group(Charset const* table_charset, String const& name,
                               bool private_file) {
    using Reason = dbf_error_collation_not_supported::Reason;
    int page = table_charset != nullptr ? table_charset->get_row().cpid : 0;
    int group = group_of(name);
    // Must come before the charset is dereferenced below. A missing charset is also reported as
    // unknown_name, with page 0, even when the name itself is listed.
    if (group == 0 || table_charset == nullptr)
        throw dbf_error_collation_not_supported(Reason::unknown_name, name.upper(), page);
    bool utf8 = table_charset->get_row().csid == Charset::utf8->get_row().csid;
    Collation* c = !private_file            ? GetCollationFromGroup(page, group)
                   : utf8 && group != 1     ? GetUtf8LanguageCollation(group)
                                            : GetPrivateCollationFromGroup(page, group);
    if (c != nullptr) return c;
    // The language collation is looked up here only to pick the reason: utf8_file means it exists
    // but the file is not private.
    Reason why = utf8 && !private_file && GetUtf8LanguageCollation(group) != nullptr
                     ? Reason::utf8_file
                     : Reason::no_table_for_page;
    throw dbf_error_collation_not_supported(why, name.upper(), page);
}

}  // namespace tarvokit
