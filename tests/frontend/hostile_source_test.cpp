// Source text from outside must never crash, hang or exhaust the process:
// lines whose parse nests as deep as they are long, lines whose readings
// multiply, deeply nested conditionals and definitions that double. Each is
// either compiled in time proportional to its length or refused with a
// diagnostic, also on a thread with a small stack.
#include <gtest/gtest.h>
#include <time.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frontend/directives.h"
#include "frontend/parse_events.h"
#include "frontend/preprocessor.h"
#include "frontend/statement.h"
#include "frontend/statement_types.h"
#include "frontend/tokenizer.h"
#include "parse_harness.h"
#include "support/small_stack.h"
#include "tarvokit/charset.h"

using namespace tarvokit;
using tarvokit::test::on_small_stack;

namespace {

std::string repeat(std::string const& piece, size_t n) {
    std::string out;
    out.reserve(piece.size() * n);
    for (size_t i = 0; i < n; ++i) out += piece;
    return out;
}

// Sanitizers make everything several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr double time_scale = 10;
#else
constexpr double time_scale = 1;
#endif

double thread_cpu_seconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// A module compiled by the preprocessor: the statements delivered, the
// diagnostics made and the CPU time it took.
struct Module {
    explicit Module(std::string source) : text(std::move(source)), pp(nullptr) {
        pp.callback = [](void* user, ParseEvent event, parse_event_st const& value,
                         document_location_st const&) {
            if (event != EVENT_STATEMENT || value.statement == nullptr) return;
            static_cast<Module*>(user)->statements.emplace_back(value.statement);
        };
        pp.user = this;
        double start = thread_cpu_seconds();
        tokenize(text.data(), text.data() + text.size(), Charset::utf8, &tokens);
        pp.parse_tokens(tokens);
        seconds = thread_cpu_seconds() - start;
    }

    size_t diagnostics_with(int code) const {
        size_t n = 0;
        for (auto const& d : pp.diagnostics) n += d.code == code;
        return n;
    }

    std::string text;
    std::vector<token_st> tokens;
    Preprocessor pp;
    std::vector<std::unique_ptr<Statement>> statements;
    double seconds = 0;
};

}  // namespace

// A parse that stays split over a whole line defers a derivation as deep as
// the line; resolving it once took one native frame per level. A line too
// deep for the thread's stack is refused: on the main thread at tens of
// thousands of levels, on a small stack already at thousands.
TEST(HostileSource, DeepDeferredDerivationsAreRefused) {
    struct Case {
        std::string prefix;
        std::string rest;
    };
    Case const cases[] = {{"-", "1"}, {"!", "-1"}};
    for (Case const& c : cases) {
        for (size_t depth : {size_t(30000), size_t(60000)}) {
            std::string line = "x = " + repeat(c.prefix, depth) + c.rest;
            SCOPED_TRACE(line.substr(0, 12) + " depth " + std::to_string(depth));
            parse_test::Outcome o = parse_test::parse(line);
            EXPECT_EQ(o.result, 2);
            EXPECT_EQ(o.error_code, 9013);
            EXPECT_EQ(o.deliveries, 0);
        }
        std::string line = "x = " + repeat(c.prefix, 3000) + c.rest;
        SCOPED_TRACE(line.substr(0, 12) + " on a small stack");
        int result = -1;
        on_small_stack(256 * 1024, [&] { result = parse_test::parse(line).result; });
        EXPECT_EQ(result, 2);
    }
}

// A thread with a small stack parses ordinary lines as the main thread
// does, and long expression chains (trees as deep as the line is long) are
// built and destroyed without native recursion.
TEST(HostileSource, SmallStacksParseOrdinaryLinesAndLongChains) {
    size_t statements = 0;
    on_small_stack(256 * 1024, [&] {
        Module m("x = 1 + 2\n? a, b\nIF x > 1 .AND. y\n" + std::string("x = a") +
                 repeat("+a", 30000) + "\nx = " + repeat("(", 10000) + "1" + repeat(")", 10000) + "\n");
        statements = m.statements.size();
    });
    EXPECT_EQ(statements, 5u);
}

// A "\\" line has one reading: long ones are text lines like short ones.
TEST(HostileSource, LongBackslashLinesAreTextLines) {
    for (std::string line : {"\\\\" + repeat("-", 3000), "\\" + repeat("<td>x</td> ", 300),
                             "\\\\" + repeat("<td>x</td> ", 3000)}) {
        SCOPED_TRACE(line.substr(0, 12));
        int result = -1;
        on_small_stack(256 * 1024, [&] { result = parse_test::parse(line).result; });
        EXPECT_EQ(result, 0);
        parse_test::Outcome o = parse_test::parse(line);
        ASSERT_EQ(o.result, 0);
        EXPECT_EQ(o.statement->kind, STMT_TEXT_LINE);
    }
    EXPECT_EQ(parse_test::parse("\\\\ab").tree, parse_test::parse("\\\\ab").tree);
}

// Each unclosed "[" (an index, or a bracketed string) once doubled the
// parser's stacks: 100 such lines took over a minute.
TEST(HostileSource, MultiplyingReadingsAreRefusedQuickly) {
    std::string line = "x = " + repeat("a[", 16) + "a\n";
    Module few(repeat(line, 100));
    EXPECT_EQ(few.diagnostics_with(9013), 100u);
    EXPECT_LT(few.seconds, 2.0 * time_scale);
    Module many(repeat(line, 5000) + "? 1\n");
    EXPECT_EQ(many.diagnostics_with(9013), 5000u);
    EXPECT_EQ(many.statements.size(), 1u);
    EXPECT_LT(many.seconds, 3.0 * time_scale);
    // Ordinary nesting of indexes still parses.
    Module nested("x = " + repeat("a[", 5) + "1" + repeat("]", 5) + "\n");
    EXPECT_EQ(nested.statements.size(), 1u);
    EXPECT_EQ(nested.pp.diagnostics.size(), 0u);
}

// Nesting once cost time with the square of its depth.
TEST(HostileSource, DeepNestingTakesLinearTime) {
    struct Case {
        std::string line;
        bool parses;
    } const cases[] = {
        {"x = " + repeat("(", 40000) + "1" + repeat(")", 40000), true},
        {"x = " + repeat("f(", 20000) + "1" + repeat(")", 20000), true},
        {"x = " + repeat("-", 20000) + "a", true},
        {"x = a" + repeat(".b", 10000), false},
        {"x = a" + repeat("[1]", 20000), false},
        {"x = a" + repeat(".b", 100), true},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.line.substr(0, 12));
        Module m(c.line + "\n");
        EXPECT_EQ(m.statements.size(), c.parses ? 1u : 0u);
        EXPECT_EQ(m.diagnostics_with(9013), c.parses ? 0u : 1u);
        EXPECT_LT(m.seconds, 1.5 * time_scale);
    }
}

// Conditionals nest without nesting native calls: 12,000 levels on a
// thread with a 256 KB stack.
TEST(HostileSource, DeeplyNestedConditionals) {
    size_t statements = 0;
    std::string diagnostics;
    on_small_stack(256 * 1024, [&] {
        Module m(repeat("#ifdef A\n", 12000) + "? 1\n" + repeat("#endif\n", 12000) +
                 repeat("#ifndef A\n", 12000) + "? 2\n" + repeat("#else\n? 3\n#endif\n", 12000) +
                 "? 4\n" + repeat("#ifndef B\n", 12000) + "? 5\n");
        statements = m.statements.size();
        for (auto const& d : m.pp.diagnostics) diagnostics += std::to_string(d.code) + " ";
    });
    EXPECT_EQ(statements, 3u);  // ? 2, ? 4 and ? 5
    EXPECT_EQ(diagnostics, "");
}

// Definitions made of earlier ones double with every line; the expansion
// is bounded per definition, per line and per module.
TEST(HostileSource, DoublingDefinitionsAreBounded) {
    std::string defs = "#define A0 x\n";
    for (int i = 1; i <= 22; ++i)
        defs += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" +
                std::to_string(i - 1) + "\n";
    Module m(defs + "? A12\n? 1\n");
    ASSERT_EQ(m.diagnostics_with(error_recursive_macro_definition), 1u);
    EXPECT_EQ(m.pp.diagnostics.front().location.error.start.line, 15);  // #define A14
    EXPECT_LT(m.seconds, 1.0 * time_scale);
    EXPECT_EQ(m.statements.size(), 1u);  // ? 1 (? A12 is "x x ...", a syntax error)

    // A line that would grow past its bound is reported and not parsed.
    Module line("#define B " + repeat("1+", 8000) + "1\n? B+B+B+B+B\n? B\n");
    EXPECT_EQ(line.diagnostics_with(error_recursive_macro_definition), 1u);
    EXPECT_EQ(line.statements.size(), 1u);

    // Ordinary definitions are untouched.
    Module plain("#define MAXV 10\n#define TWICE MAXV + MAXV\n? TWICE\n");
    EXPECT_EQ(plain.statements.size(), 1u);
    EXPECT_EQ(plain.pp.diagnostics.size(), 0u);
}
