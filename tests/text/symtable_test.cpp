// The symbol table: predefined ids, new ids from 1024, case-insensitive
// names, and concurrent first use.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tarvokit/charset.h"
#include "tarvokit/trace.h"
#include "text/symtable.h"
#include "text_services_util.h"

using namespace tarvokit;
using namespace tarvokit::test;

// Checks the two-way mapping between names and ids: symbolize finds a name or gives it the next
// free id, and resolve returns the name. New ids count up from 1024 in each Symtable, so every
// test builds its own table and the expected ids depend on the order of its calls.
TEST(Symtable, PredefinedNamesHaveTheirFixedIds) {
    size_t rows = 0;
    std::set<unsigned> ids;
    // The table ends at a row with a null name. As many distinct ids as rows means that no id is
    // used twice.
    for (predefined_symbol_st const* r = predefined_symbols; r->name; ++r, ++rows)
        ids.insert(r->id);
    EXPECT_EQ(rows, 97u);
    EXPECT_EQ(ids.size(), 97u);
    for (unsigned unused : {9u, 10u, 65u}) EXPECT_EQ(ids.count(unused), 0u);

    Symtable t;
    for (char const* name : {"this", "This", "THIS"}) EXPECT_EQ(t.symbolize(name), 1u);
    EXPECT_EQ(t.symbolize("destroy"), 4u);
    EXPECT_EQ(t.symbolize("get_enumerator"), 94u);
    EXPECT_EQ(str(t.resolve(6)), "[]");
    EXPECT_EQ(str(t.resolve(80)), "__TARVO__");
    EXPECT_EQ(str(t.resolve(100)), "CURRENCY");
    EXPECT_THROW(t.resolve(9), assert_failed_exception);
    // Only predefined names were looked up so far, so 1024 is not yet given out in this table.
    EXPECT_THROW(t.resolve(1024), assert_failed_exception);
}

TEST(Symtable, NewNamesFrom1024KeepTheFirstSpellingUpperCased) {
    Symtable t;
    EXPECT_EQ(t.symbolize("customer"), 1024u);
    EXPECT_EQ(t.symbolize("Customer"), 1024u);
    EXPECT_EQ(str(t.resolve(1024)), "CUSTOMER");
    // Gets 1025 because the second spelling of customer used up no id.
    EXPECT_EQ(t.symbolize("order"), 1025u);

    // The simple upper-case mapping keeps ß.
    unsigned strasse = t.symbolize(text("straße"));
    // "STRASSE" is a new name and takes the id after strasse, here 1027 after 1026.
    EXPECT_NE(strasse, t.symbolize("STRASSE"));
    EXPECT_EQ(utf8(t.resolve(strasse)), "STRAßE");

    // The same letters in other character sets and cases are one name.
    unsigned id = t.symbolize(text("Größe", "windows-1252"));
    EXPECT_EQ(t.symbolize(text("GRÖSSE")), id + 1);  // not the same name
    EXPECT_EQ(t.symbolize(text("größe", "utf-16le")), id);
    EXPECT_EQ(t.resolve(id).get_charset(), cs("windows-1252"));
}

TEST(Symtable, SymbolNameHoldsTerminatedUtf8) {
    Symtable t;
    SymbolName n(text("Größe", "utf-16le"), &t);
    EXPECT_EQ(n.id, 1024u);
    EXPECT_EQ(n.owner, &t);
    EXPECT_EQ(n.name.get_charset(), Charset::utf8);
    EXPECT_EQ(str(n.name), "Größe");
    // The terminator lies just past size() and is not counted in it.
    EXPECT_EQ(n.name.read()[n.name.size()], '\0');

    SymbolName empty;
    EXPECT_EQ(empty.id, 0u);
    EXPECT_EQ(empty.owner, nullptr);
    EXPECT_EQ(empty.name.size(), 0u);
}

TEST(Symtable, ConcurrentFirstUseGivesOneIdPerName) {
    Symtable t;
    constexpr int threads = 8, names = 200;
    // Sized before any thread starts, so each worker appends only to its own element and needs no
    // lock.
    std::vector<std::vector<unsigned>> seen(threads);
    std::vector<std::thread> workers;
    for (int w = 0; w < threads; ++w) {
        // The loop variable w is captured by value because it changes while workers run; the rest
        // is by reference and must outlive the joins.
        workers.emplace_back([&, w] {
            for (int i = 0; i < names; ++i) {
                // Each thread spells the names in its own case.
                std::string name = "name_" + std::to_string(i);
                if (w % 2) for (char& c : name) c = static_cast<char>(std::toupper(c));
                seen[w].push_back(t.symbolize(name.c_str()));
            }
        });
    }
    for (auto& w : workers) w.join();
    std::set<unsigned> distinct(seen[0].begin(), seen[0].end());
    EXPECT_EQ(distinct.size(), static_cast<size_t>(names));
    // Equal lists mean that "name_7" and "NAME_7" got the same id in every thread, whichever came
    // first.
    for (int w = 1; w < threads; ++w) EXPECT_EQ(seen[w], seen[0]);
    EXPECT_EQ(*distinct.begin(), 1024u);
    // The ids run from 1024 to 1223 for 200 names, so threads racing for one name leave no gaps.
    EXPECT_EQ(*distinct.rbegin(), 1024u + names - 1);
}
