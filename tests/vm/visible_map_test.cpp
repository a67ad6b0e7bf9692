// VisibleMap and VisibleCache: every change of a binding changes the count,
// so a remembered binding is never reused after the map changed; looking
// changes nothing.
#include <gtest/gtest.h>

#include "vm/visible_map.h"

namespace tarvokit {
namespace {

TEST(VisibleMap, EveryChangeMovesTheCountAndLookingDoesNot) {
    Memvar x, y;
    VisibleMap map;
    VisibleMap const& view = map;
    uint64_t g = map.generation();
    EXPECT_NE(g, 0u);
    auto changes = [&](char const* what) {
        EXPECT_NE(map.generation(), g) << what;
        g = map.generation();
    };
    map.emplace(1, &x);
    changes("emplace");
    EXPECT_NE(view.find(1), view.end());
    EXPECT_EQ(map.generation(), g) << "const find";
    map.find(1)->second = &y;
    changes("writable find");
    map.erase(map.find(1));
    changes("erase by position");
    map.emplace(2, &x);
    g = map.generation();
    EXPECT_EQ(map.erase(2u), 1u);
    changes("erase by symbol");
    EXPECT_EQ(map.erase(2u), 0u);
    map.emplace(3, &x);
    g = map.generation();
    map.clear();
    changes("clear");
    EXPECT_TRUE(map.empty());
}

// The memory answers what the map says at every step, also for symbols
// that share an entry of the memory and for names without a binding.
TEST(VisibleCache, FollowsTheMapThroughEveryChange) {
    Memvar x, y;
    VisibleMap map;
    VisibleCache cache;
    uint32_t const s = 5, t = 5 + VisibleCache::size;  // same entry
    EXPECT_EQ(cache.lookup(map, s), nullptr);
    map.emplace(s, &x);
    EXPECT_EQ(cache.lookup(map, s), &x);
    EXPECT_EQ(cache.lookup(map, t), nullptr);
    map.emplace(t, &y);
    EXPECT_EQ(cache.lookup(map, t), &y);
    EXPECT_EQ(cache.lookup(map, s), &x);
    map.find(s)->second = &y;
    EXPECT_EQ(cache.lookup(map, s), &y);
    map.erase(s);
    EXPECT_EQ(cache.lookup(map, s), nullptr);
    EXPECT_EQ(cache.lookup(map, t), &y);
    map.clear();
    EXPECT_EQ(cache.lookup(map, t), nullptr);
}

}  // namespace
}  // namespace tarvokit
