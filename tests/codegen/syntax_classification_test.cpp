// Syntax classification through the exported pair SyntaxClassifyString and
// SyntaxFetchClassifications: the groups of class spans, runtime-macro
// spans, error locations, and that classifying runs and reads nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tarvokit/runtime.h"
#include "support/temp_dir.h"
#include "tarvokit/charset.h"
#include "tarvokit/screen.h"
#include "tarvokit/syntax.h"

namespace tarvokit::test {
namespace {

class QuietScreen : public Screen {
public:
    void internal_out(String const&) override {}
    void internal_err(String const&) override {}
};

struct Classified {
    std::vector<syntax_info_st> spans;
    std::vector<document_location_st> macro_spans;
    std::vector<error_location_st> errors;
};

struct SyntaxClassificationTest : ::testing::Test {
    SyntaxClassificationTest() : runtime(Runtime::create_instance(&screen)) {
        std::string path = std::string("PATH=") + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
        char const* env[] = {path.c_str(), nullptr};
        runtime->pass_environment(env);
    }
    ~SyntaxClassificationTest() override {
        runtime->shutdown();
        delete runtime;
    }

    // Classifies `text` and fetches into arrays one record longer than
    // counted, checking that the extra record is left as it was.
    Classified classify(std::string const& text) {
        source = text;
        int64_t handle = 0;
        unsigned span_count = 99, location_count = 99, error_count = 99;
        EXPECT_EQ(SyntaxClassifyString(runtime, text.data(), text.size(), Charset::utf8, &handle,
                                       &span_count, &location_count, &error_count),
                  0);
        std::vector<syntax_info_st> spans(span_count + 1);
        std::vector<document_location_st> locations(location_count + 1);
        std::vector<error_location_st> errors(error_count + 1);
        std::memset(spans.data(), 0xA5, spans.size() * sizeof(syntax_info_st));
        std::memset(locations.data(), 0xA5, locations.size() * sizeof(document_location_st));
        std::memset(errors.data(), 0xA5, errors.size() * sizeof(error_location_st));
        EXPECT_EQ(SyntaxFetchClassifications(handle, spans.data(), locations.data(), errors.data()),
                  0);
        EXPECT_EQ(spans.back().syntax_class, static_cast<int32_t>(0xA5A5A5A5));
        EXPECT_EQ(locations.back().start.char_index, static_cast<int32_t>(0xA5A5A5A5));
        EXPECT_EQ(errors.back().error.start.char_index, static_cast<int32_t>(0xA5A5A5A5));
        spans.pop_back();
        locations.pop_back();
        errors.pop_back();
        return {spans, locations, errors};
    }

    // The source text of a span (the tests' texts are ASCII).
    std::string text_of(document_location_st const& span) const {
        size_t from = std::min<size_t>(span.start.byte_offset, source.size());
        size_t to = std::min<size_t>(std::max(span.end.byte_offset, 0), source.size());
        return source.substr(from, to > from ? to - from : 0);
    }

    // "class:text" for every span of the given class, in list order.
    std::vector<std::string> of_class(Classified const& c, int32_t syntax_class) const {
        std::vector<std::string> out;
        for (auto const& s : c.spans)
            if (s.syntax_class == syntax_class) out.push_back(text_of(s.span));
        return out;
    }

    // The texts of the spans of one class, joined.
    std::string joined(Classified const& c, int32_t syntax_class) const {
        std::string out;
        for (std::string const& s : of_class(c, syntax_class)) out += s;
        return out;
    }

    QuietScreen screen;
    Runtime* runtime;
    std::string source;
};

TEST_F(SyntaxClassificationTest, EmptyTextGivesThreeZeroCounts) {
    int64_t handle = 0;
    unsigned spans = 9, locations = 9, errors = 9;
    // Length 0 with a null pointer is an empty text.
    ASSERT_EQ(SyntaxClassifyString(runtime, nullptr, 0, Charset::utf8, &handle, &spans,
                                   &locations, &errors),
              0);
    EXPECT_EQ(spans, 0u);
    EXPECT_EQ(locations, 0u);
    EXPECT_EQ(errors, 0u);
    EXPECT_EQ(SyntaxFetchClassifications(handle, nullptr, nullptr, nullptr), 0);
}

TEST_F(SyntaxClassificationTest, SpansComeGroupedBySource) {
    Classified c = classify("#define K 2\n#undef Z\nx = LEN(y) + K && note\n* all comment\n");
    // The parser's classes first, then the called built-in, then comments,
    // macro uses and directive lines, each group whole.
    size_t call = c.spans.size();
    for (size_t i = 0; i < c.spans.size(); ++i)
        if (c.spans[i].syntax_class == 5 && text_of(c.spans[i].span) == "LEN") call = i;
    ASSERT_LT(call, c.spans.size());
    for (size_t i = 0; i < call; ++i) EXPECT_LE(c.spans[i].syntax_class, 5) << i;
    std::vector<int32_t> groups;
    for (size_t i = call + 1; i < c.spans.size(); ++i)
        if (groups.empty() || groups.back() != c.spans[i].syntax_class)
            groups.push_back(c.spans[i].syntax_class);
    EXPECT_EQ(groups, (std::vector<int32_t>{4, 6, 7}));

    EXPECT_EQ(joined(c, 4), "&& note* all comment");
    EXPECT_EQ(of_class(c, 6), std::vector<std::string>{"K"});
    EXPECT_EQ(of_class(c, 0), (std::vector<std::string>{"x", "y"}));
    // Class 5 is a built-in function's name only; a directive's "#" and
    // name are directive text with the rest of its line.
    EXPECT_EQ(of_class(c, 5), std::vector<std::string>{"LEN"});
    EXPECT_EQ(joined(c, 7), "#define #undef \n");
    EXPECT_TRUE(c.errors.empty());
    EXPECT_TRUE(c.macro_spans.empty());
}

TEST_F(SyntaxClassificationTest, OnlyFullNamesOfBuiltInFunctionsAreClassFive) {
    // SUBS abbreviates SUBSTR; len read as a variable is no call; MYFUNC is
    // not built in.
    Classified c = classify("a = SUBSTR('abc', 1)\nb = SUBS('abc', 1)\nlen = 2\nc = MYFUNC(len)\n");
    EXPECT_EQ(of_class(c, 5), std::vector<std::string>{"SUBSTR"});
    EXPECT_TRUE(c.errors.empty());
}

TEST_F(SyntaxClassificationTest, BadLineGivesOneErrorAndTheOtherLinesStillClassify) {
    Classified c = classify("x = 1\ny = (2 +\nz = 3\n");
    ASSERT_EQ(c.errors.size(), 1u);
    EXPECT_EQ(c.errors[0].error.start.line, 2);
    EXPECT_EQ(c.errors[0].span.start.line, 2);
    bool line1 = false, line3 = false;
    for (auto const& s : c.spans) {
        line1 |= s.span.start.line == 1;
        line3 |= s.span.start.line == 3;
    }
    EXPECT_TRUE(line1);
    EXPECT_TRUE(line3);
}

TEST_F(SyntaxClassificationTest, MacroLineGivesItsSpan) {
    Classified c = classify("x = 1\n? &y + 1\n");
    ASSERT_EQ(c.macro_spans.size(), 1u);
    EXPECT_EQ(c.macro_spans[0].start.line, 2);
}

// Classifying runs nothing of the text: the condition of #if is not
// evaluated, its first branch counts as code and the other as inactive.
TEST_F(SyntaxClassificationTest, IfConditionIsNotEvaluated) {
    TempDir dir;
    std::string marker = dir / "m";
    Classified c = classify("#IF SYSTEM(\"touch " + marker + "\") = \"\"\nx = 1\n#ELSE\ny = 2\n#ENDIF\n");
    EXPECT_FALSE(std::filesystem::exists(marker));
    // Class 7: the rest of the #IF line and the statement of the second
    // branch; the first branch is code.
    std::string inactive;
    std::vector<int32_t> lines;
    for (auto const& s : c.spans)
        if (s.syntax_class == 7) {
            inactive += text_of(s.span) + "|";
            lines.push_back(s.span.start.line);
        }
    EXPECT_NE(inactive.find("SYSTEM"), std::string::npos) << inactive;
    EXPECT_NE(inactive.find("y = 2"), std::string::npos) << inactive;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), 2), 0) << inactive;
    EXPECT_TRUE(c.errors.empty());
}

TEST_F(SyntaxClassificationTest, IncludeReadsNothing) {
    TempDir dir;
    // The included lines would sit below line 3 of the including text.
    write_file(dir / "defs.h", "\n\n\n#define LIMIT 10\n* from the included file\nq = LEN('x')\n");
    auto started = std::chrono::steady_clock::now();
    Classified zero = classify("#INCLUDE \"/dev/zero\"\nx = 1\n");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_TRUE(zero.errors.empty());
    EXPECT_EQ(joined(zero, 7), "#INCLUDE \"/dev/zero\"");

    Classified c = classify("#INCLUDE \"" + (dir / "defs.h") + "\"\ny = LIMIT\n");
    EXPECT_TRUE(of_class(c, 4).empty());  // no comment of the file
    EXPECT_TRUE(of_class(c, 6).empty());  // LIMIT stays undefined
    for (auto const& s : c.spans) EXPECT_LE(s.span.end.line, 3) << s.syntax_class;
    EXPECT_TRUE(c.errors.empty());
}

TEST_F(SyntaxClassificationTest, HostileTextsReturnNormally) {
    Classified deep = classify("x = " + std::string(100000, '(') + "1\n");
    ASSERT_EQ(deep.errors.size(), 1u);
    EXPECT_EQ(deep.errors[0].error.start.line, 1);

    Classified bytes = classify(std::string("x = \xff\xfe\x80 1\ny = 2\n"));
    EXPECT_FALSE(bytes.spans.empty());
}

}  // namespace
}  // namespace tarvokit::test
