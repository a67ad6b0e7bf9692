// Releasing structures of any depth: chains of objects, Collections, Maps
// and arrays, each level holding the next, are released on a thread whose
// stack holds a few thousand nested releases at most, and every DESTROY
// still runs once, in the order of the chain.
#include <gtest/gtest.h>

#include <string>

#include "builtins/program_fixture.h"
#include "support/small_stack.h"

namespace tarvokit::test {
namespace {

// The sanitizer tree's frames are several times larger and its programs
// slower: a bigger stack and shorter chains, still far deeper than the
// stack would hold nested.
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t stack_bytes = 4u << 20;
constexpr int long_chain = 100000;
constexpr int custom_chain = 20000;
#else
constexpr size_t stack_bytes = 1u << 20;
constexpr int long_chain = 1000000;
constexpr int custom_chain = 50000;  // each object with its own member tables
#endif

// Leaf counts its DESTROY events and checks that they come in the order
// ids were given out backwards (the last made first), as releasing the
// head of a chain reaches them.
constexpr char const* leaf_class =
    "DEFINE CLASS Leaf AS Custom\n"
    "  id = 0\n"
    "  nxt = .NULL.\n"
    "  PROCEDURE Init(id, nxt)\n"
    "    This.id = id\n"
    "    This.nxt = nxt\n"
    "  ENDPROC\n"
    "  PROCEDURE Destroy\n"
    "    IF This.id # _expected\n"
    "      _in_order = .F.\n"
    "    ENDIF\n"
    "    _expected = This.id - 1\n"
    "    _destroyed = _destroyed + 1\n"
    "  ENDPROC\n"
    "ENDDEFINE\n";

// A program that builds a chain of `n` levels with `link` (which makes
// `p`, the new head, from `head`, the old one, and the loop counter `i`),
// releases it and prints what the Leaf events saw.
std::string chain_program(int n, std::string const& link) {
    return "PUBLIC _expected, _in_order, _destroyed\n"
           "_expected = " + std::to_string(n) + "\n"
           "_in_order = .T.\n"
           "_destroyed = 0\n"
           "LOCAL head, p, i, b\n"
           "head = .NULL.\n"
           "FOR i = 1 TO " + std::to_string(n) + "\n" + link +
           "  head = p\n"
           "ENDFOR\n"
           "p = .NULL.\n"
           "head = .NULL.\n"
           "b = .NULL.\n"
           "? _destroyed, _in_order\n" +
           leaf_class;
}

struct Case {
    char const* name;
    int levels;
    char const* link;
    bool ordered;  // false: added properties, released in no set order
};

// Each link holds a Leaf numbered i, so that every level's release shows.
Case const cases[] = {
    {"class nodes with DESTROY", long_chain, "  p = CREATEOBJECT(\"Leaf\", i, head)\n", true},
    {"Custom objects with an added property", custom_chain,
     "  p = CREATEOBJECT(\"Custom\")\n"
     "  ADDPROPERTY(p, \"leaf\", CREATEOBJECT(\"Leaf\", i))\n"
     "  ADDPROPERTY(p, \"nxt\", head)\n",
     false},
    {"Collections", long_chain,
     "  p = CREATEOBJECT(\"Collection\")\n"
     "  p.Add(CREATEOBJECT(\"Leaf\", i))\n"
     "  p.Add(head)\n",
     true},
    {"Maps", long_chain,
     "  p = CREATEOBJECT(\"Map\")\n"
     "  p[\"a leaf\"] = CREATEOBJECT(\"Leaf\", i)\n"
     "  p[\"next\"] = head\n",
     true},
    {"arrays", long_chain,
     "  DIMENSION b[2]\n"
     "  b[1] = CREATEOBJECT(\"Leaf\", i)\n"
     "  b[2] = head\n"
     "  p = b\n",
     true},
};

struct DeepRelease : ::testing::TestWithParam<Case> {};

TEST_P(DeepRelease, EveryLevelGoesOnABoundedStack) {
    Case const& c = GetParam();
    std::string shown, err;
    int status = -1;
    on_small_stack(stack_bytes, [&] {
        TempDir dir;
        RecordingScreen screen;
        Runtime* runtime = Runtime::create_instance(&screen);
        std::string path = dir / "chain.prg";
        write_file(path, chain_program(c.levels, c.link));
        status = runtime->run_program(String(path.c_str()), 0, nullptr);
        runtime->shutdown();
        delete runtime;
        shown = screen.out;
        err = screen.err;
    });
    EXPECT_EQ(status, 0) << err;
    std::string count = std::to_string(c.levels);
    if (c.ordered)
        EXPECT_EQ(shown, count + " true\n") << err;
    else
        EXPECT_EQ(shown.substr(0, count.size() + 1), count + " ") << err;
}

INSTANTIATE_TEST_SUITE_P(Chains, DeepRelease, ::testing::ValuesIn(cases),
                         [](::testing::TestParamInfo<Case> const& info) {
                             std::string name;
                             for (char const* p = info.param.name; *p && *p != ' '; ++p)
                                 name += *p;
                             return name + std::to_string(info.index);
                         });

}  // namespace
}  // namespace tarvokit::test
