// The preprocessor's classification mode: #if takes its first branch
// without asking the evaluator and #include never calls the file reader,
// while the rest of the module is processed as usual.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/parse_events.h"
#include "frontend/preprocessor.h"
#include "frontend/statement.h"
#include "frontend/tokenizer.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"

namespace tarvokit {
namespace {

// Runs small modules through a Preprocessor whose evaluator and file reader are replaced by
// counting stubs. ClassifyingRun sets the counters to zero, does the whole run in its constructor
// and collects the results. The counters are shared by all runs, so a test must check them before
// it builds the next one.
int evaluations = 0;
int reads = 0;

void counting_to_bool(VmStack*, String, bool* out) {
    ++evaluations;
    *out = false;
}
void counting_to_string(VmStack*, String text, String* out) {
    ++evaluations;
    *out = text;
}
String counting_reader(VmStack*, String const&) {
    ++reads;
    // Defines a name, so that a file read by mistake would also activate the #ifdef branch in the
    // include test.
    return String::fromBytes("#define FROM_FILE 1\n", Charset::utf8);
}

struct ClassifyingRun {
    explicit ClassifyingRun(std::string source, bool classifying) : text(std::move(source)), pp(nullptr) {
        evaluations = reads = 0;
        // The mode and the hooks must be set before parse_tokens, which does all its work inside
        // this constructor.
        pp.classifying = classifying;
        pp.callback = &on_event;
        pp.user = this;
        pp.evaluator = {counting_to_bool, counting_to_string};
        pp.read_source = counting_reader;
        tokenize(text.data(), text.data() + text.size(), Charset::utf8, &tokens);
        pp.parse_tokens(tokens);
    }
    static void on_event(void* user, ParseEvent event, parse_event_st const& value,
                         document_location_st const&) {
        auto* run = static_cast<ClassifyingRun*>(user);
        // Takes ownership of the statement; events without one are passed over.
        if (event == EVENT_STATEMENT && value.statement)
            run->statements.emplace_back(value.statement);
        else if (event == EVENT_SYNTAX_CLASS && value.syntax_class == 7)
            ++run->inactive;
    }
    std::string directive_text() const {
        std::string out;
        // Tokens point into text, so text must outlive them unchanged.
        for (token_st const& t : pp.directive_tokens) out.append(t.begin, static_cast<size_t>(t.byte_length));
        return out;
    }

    std::string text;
    std::vector<token_st> tokens;
    Preprocessor pp;
    std::vector<std::unique_ptr<Statement>> statements;
    int inactive = 0;
};

TEST(PreprocessorClassifying, IfTakesItsFirstBranchUnevaluated) {
    std::string const source = "#if 1 = 2\nx = 1\n#else\ny = 2\n#endif\n";
    ClassifyingRun normal(source, false);
    // The stub answers false, which sends the normal run to #else after one evaluation.
    EXPECT_EQ(evaluations, 1);
    EXPECT_EQ(normal.statements.size(), 1u);  // the #else branch

    ClassifyingRun classifying(source, true);
    EXPECT_EQ(evaluations, 0);
    ASSERT_EQ(classifying.statements.size(), 1u);  // the first branch
    EXPECT_EQ(classifying.inactive, 1);            // y = 2
    EXPECT_EQ(classifying.directive_text(), "#if 1 = 2#else#endif");
    EXPECT_TRUE(classifying.pp.diagnostics.empty());
}

TEST(PreprocessorClassifying, IncludeReadsNoFile) {
    std::string const source = "#include \"/etc/hostname\"\n#ifdef FROM_FILE\nx = 1\n#endif\n";
    ClassifyingRun classifying(source, true);
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(evaluations, 0);
    EXPECT_TRUE(classifying.statements.empty());  // FROM_FILE was never defined
    // The directive is 24 characters long; the cut leaves out the #ifdef and #endif tokens that
    // follow.
    EXPECT_EQ(classifying.directive_text().substr(0, 24), "#include \"/etc/hostname\"");
    EXPECT_TRUE(classifying.pp.diagnostics.empty());
}

}  // namespace
}  // namespace tarvokit
