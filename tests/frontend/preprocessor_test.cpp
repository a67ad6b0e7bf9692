// The preprocessor: logical lines, comments, continuations, text lines,
// runtime-macro lines, directives and predefined macros, over small module
// texts parsed for real.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frontend/operand.h"
#include "frontend/parse_events.h"
#include "frontend/preprocessor.h"
#include "frontend/statement.h"
#include "frontend/statement_types.h"
#include "frontend/tokenizer.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"

namespace {

using namespace tarvokit;

std::string utf8(String const& s) { return s.u8str(); }

// ---- what a statement says, for comparing with expected texts ----

std::string describe(Operand const* op);

std::string describe_list(OperandList const* list) {
    std::string out;
    for (size_t i = 0; list && i < list->count; ++i) {
        if (i) out += ", ";
        out += describe(list->items[i]);
    }
    return out;
}

std::string describe(Operand const* op) {
    if (!op) return "null";
    switch (op->kind) {
    case OPERAND_CONSTANT: {
        auto const* k = static_cast<Constant const*>(op);
        switch (k->constant_type) {
        case CONST_INTEGER: return std::to_string(static_cast<Const_Integer const*>(k)->value);
        case CONST_LOGICAL: return static_cast<Const_Logical const*>(k)->value ? ".T." : ".F.";
        case CONST_STRING: return "'" + utf8(static_cast<Const_String const*>(k)->value) + "'";
        default: return "const" + std::to_string(k->constant_type);
        }
    }
    case OPERAND_VARIABLE: return utf8(static_cast<Variable const*>(op)->name);
    case OPERAND_NAME: return utf8(static_cast<NameOperand const*>(op)->name);
    case OPERAND_BINARY: {
        auto const* b = static_cast<BinaryOperator const*>(op);
        static char const* const ops[] = {"+", "-", "*", "/", "%", "^", "=", "<",
                                          "<=", ">", ">=", "<>", "==", "AND", "OR", "$"};
        return "(" + describe(b->left) + " " + ops[b->op] + " " + describe(b->right) + ")";
    }
    case OPERAND_FUNCTION_CALL: {
        auto const* f = static_cast<FunctionCall const*>(op);
        return utf8(f->name) + "(" + describe_list(f->args) + ")";
    }
    default:
        return "operand" + std::to_string(op->kind);
    }
}

std::string describe(Statement const* s) {
    switch (s->kind) {
    case STMT_ECHO: return "? " + describe_list(static_cast<Cmd_Echo const*>(s)->values);
    case STMT_ASSIGN: {
        auto const* a = static_cast<Cmd_Assign const*>(s);
        return describe(a->target) + " = " + describe(a->value);
    }
    case STMT_TEXT_LINE: return "text[" + utf8(static_cast<Cmd_TextLine const*>(s)->text) + "]";
    case STMT_MACRO_LINE: return "macro";
    default: return "stmt" + std::to_string(s->kind);
    }
}

// ---- services a module parse needs from the compiler and the runtime ----

// Stands in for the compiler's expression evaluation: a handful of
// expressions with known values, every other text an unknown variable (12).
void test_to_bool(VmStack*, String text, bool* out) {
    std::string t = text.u8str();
    if (t == ".T." || t == "true" || t == "1 = 1") {
        *out = true;
    } else if (t == ".F." || t == "false" || t == "1 = 2") {
        *out = false;
    } else {
        throw RuntimeError(t.find_first_not_of(' ') == std::string::npos ? 10 : 12);
    }
}

// Quoted strings and one concatenation of two of them.
void test_to_string(VmStack*, String text, String* out) {
    std::string t = text.u8str();
    auto quoted = [](std::string const& s) {
        return s.size() >= 2 && (s.front() == '\'' || s.front() == '"') && s.back() == s.front();
    };
    std::string value;
    size_t plus = t.find(" + ");
    if (quoted(t)) {
        value = t.substr(1, t.size() - 2);
    } else if (t.size() > 2 && t.front() == '(' && t.back() == ')' && plus != std::string::npos &&
               quoted(t.substr(1, plus - 1)) && quoted(t.substr(plus + 3, t.size() - plus - 4))) {
        value = t.substr(2, plus - 3) + t.substr(plus + 4, t.size() - plus - 6);
    } else {
        throw RuntimeError(12);
    }
    *out = String::fromBytes(value.data(), value.size(), Charset::utf8);
}

String test_read_source(VmStack*, String const& path) {
    std::ifstream in(path.u8str(), std::ios::binary);
    if (!in) throw RuntimeError(1, path);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return String::fromBytes(bytes.data(), bytes.size(), Charset::utf8);
}

// ---- one module run ----

struct Event {
    ParseEvent event;
    int syntax_class;
    document_location_st location;
};

struct ModuleRun {
    explicit ModuleRun(std::string source, std::filesystem::path path = {})
        : text(std::move(source)), pp(nullptr) {
        pp.callback = &on_event;
        pp.user = this;
        pp.evaluator = {test_to_bool, test_to_string};
        pp.read_source = test_read_source;
        pp.path = path;
        tokenize(text.data(), text.data() + text.size(), Charset::utf8, &tokens);
        pp.parse_tokens(tokens);
    }

    static void on_event(void* user, ParseEvent event, parse_event_st const& value,
                         document_location_st const& location) {
        auto* run = static_cast<ModuleRun*>(user);
        if (event == EVENT_STATEMENT) {
            if (value.statement) run->statements.emplace_back(value.statement);
            else run->note_lines++;
            return;
        }
        run->events.push_back({event, value.syntax_class, location});
    }

    // The statements delivered, one description each, joined by " | ".
    std::string lines() const {
        std::string out;
        for (auto const& s : statements) {
            if (!out.empty()) out += " | ";
            out += describe(s.get());
        }
        return out;
    }

    // "kind:code" of every diagnostic, joined by " ".
    std::string diagnostics() const {
        std::string out;
        for (auto const& d : pp.diagnostics) {
            if (!out.empty()) out += " ";
            out += std::to_string(d.kind) + ":" + std::to_string(d.code);
        }
        return out;
    }

    int count_class(int syntax_class) const {
        int n = 0;
        for (auto const& e : events)
            if (e.event == EVENT_SYNTAX_CLASS && e.syntax_class == syntax_class) ++n;
        return n;
    }

    static std::string texts(std::vector<token_st> const& tokens) {
        std::string out;
        for (auto const& t : tokens) out.append(t.begin, static_cast<size_t>(t.byte_length));
        return out;
    }
    static std::string texts(std::vector<Preprocessor::comment_span_st> const& spans) {
        std::string out;
        for (auto const& s : spans) out.append(s.begin, static_cast<size_t>(s.end - s.begin));
        return out;
    }

    std::string text;
    std::vector<token_st> tokens;
    Preprocessor pp;
    std::vector<std::unique_ptr<Statement>> statements;
    std::vector<Event> events;
    int note_lines = 0;
};

// ---- logical lines ----

TEST(Preprocessor, LogicalLines) {
    struct Case {
        char const* source;
        char const* expected;
    } cases[] = {
        {"x = 1 ;\n   + 2\n", "x = (1 + 2)"},
        {"x = 'a;\nb'\n", "x = 'ab'"},
        {"x = 1 && note\n", "x = 1"},
        {"x = 1 ; && note\n+ 2\n", "x = (1 + 2)"},
        {"&& note ;\ny = 2\n", ""},
        {"* note ;\nmore\n", ""},
        {"   * note\nx = 2 * 3\n", "x = (2 * 3)"},
        {"\n\n   \n\t\n", ""},
        {"x = 1\ny = 2", "x = 1 | y = 2"},
        {"x = \"a && b\"\n", "x = 'a && b'"},
        {"x = [a ; b]\n", "x = 'a ; b'"},
        {"? 1 ;  \n , 2\n", "? 1, 2"},
    };
    for (auto const& c : cases) {
        ModuleRun run(c.source);
        EXPECT_EQ(run.lines(), c.expected) << c.source;
        EXPECT_EQ(run.diagnostics(), "") << c.source;
    }
}

TEST(Preprocessor, EmptyLinesCauseNoParse) {
    ModuleRun run("\n\n   \n\t\n  \r\n");
    EXPECT_TRUE(run.statements.empty());
    EXPECT_TRUE(run.events.empty());
    EXPECT_EQ(run.note_lines, 0);
    EXPECT_TRUE(run.pp.diagnostics.empty());
}

TEST(Preprocessor, CommentsGoToTheCommentTokens) {
    ModuleRun run("x = 1 && note\n* star ;\n  line\ny = 2 ; && more\n + 1\n");
    EXPECT_EQ(run.lines(), "x = 1 | y = (2 + 1)");
    std::string comments = ModuleRun::texts(run.pp.comment_spans);
    EXPECT_NE(comments.find("&& note"), std::string::npos) << comments;
    EXPECT_NE(comments.find("* star"), std::string::npos) << comments;
    EXPECT_NE(comments.find("line"), std::string::npos) << comments;
    EXPECT_NE(comments.find("&& more"), std::string::npos) << comments;
    EXPECT_EQ(comments.find("x ="), std::string::npos) << comments;
}

TEST(Preprocessor, FailedLinesBecomeDiagnosticsAndProcessingGoesOn) {
    ModuleRun run("x = 1\nx = = 2\ny = 3\n");
    EXPECT_EQ(run.lines(), "x = 1 | y = 3");
    ASSERT_EQ(run.pp.diagnostics.size(), 1u);
    auto const& d = run.pp.diagnostics.front();
    EXPECT_EQ(d.kind, DIAG_PARSER);
    EXPECT_EQ(d.code, 10);
    EXPECT_EQ(d.location.error.start.line, 2);
    // The span covers the failed line from its first to its last source
    // token, line end included.
    EXPECT_EQ(d.location.span.start.line, 2);
    EXPECT_EQ(d.location.span.start.column, 1);
    EXPECT_EQ(d.location.span.end.line, 3);
    EXPECT_EQ(d.location.span.end.column, 1);
    EXPECT_EQ(utf8(d.text), "");
    // The failed line's operators were classified: its two "=" besides the
    // one of each good line.
    EXPECT_EQ(run.count_class(SYNTAXINFO_OPERATOR), 4);
}

// A failing line is classified by its own text: a long definition used
// many times on it adds no syntax classes (its uses are macro uses), so
// lines after such a #define cost no more to classify than without it.
TEST(Preprocessor, FailingLinesAreClassifiedByTheirOwnText) {
    std::string text = "#define A " + std::string(600, '-') + "[a[a[a[a\n";
    std::string uses;
    for (int i = 0; i < 17; ++i) uses += "a[";
    for (int i = 0; i < 32; ++i) text += "x = " + uses + "\n";
    ModuleRun run(text);
    EXPECT_TRUE(run.statements.empty());
    ASSERT_EQ(run.pp.diagnostics.size(), 32u);
    auto const& last = run.pp.diagnostics.back();
    EXPECT_EQ(last.location.span.start.line, 33);
    EXPECT_EQ(last.location.span.start.column, 1);
    // The one "=" of each line; before, each line reported all 10,200
    // dashes of its seventeen expansions.
    EXPECT_EQ(run.count_class(SYNTAXINFO_OPERATOR), 32);
    EXPECT_EQ(run.pp.macro_use_tokens.size(), 32u * 17u);
}

// ---- failing lines made long by definitions ----

std::string repeat(std::string const& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

// Copies of a failing line cost the parse of one: the parser reads the
// expansion of the first copy and nothing of the others, and each copy is
// still reported at its own line.
TEST(Preprocessor, CopiesOfAFailingLineCostOneParse) {
    std::string const definition = "#define A " + std::string(600, '-') + "[a[a[a[a\n";
    std::string const line = "x = " + repeat("a[", 17) + "\n";
    ModuleRun one(definition + line);
    ModuleRun copies(definition + repeat(line, 32));
    ModuleRun plain(repeat(line, 32));

    ASSERT_EQ(copies.pp.diagnostics.size(), 32u);
    int at = 2;
    for (auto const& d : copies.pp.diagnostics) {
        EXPECT_EQ(d.code, 10);
        EXPECT_EQ(d.location.error.start.line, at);  // at the line's end
        EXPECT_EQ(d.location.error.start.column, 39);
        EXPECT_EQ(d.location.span.start.line, at);
        EXPECT_EQ(d.location.span.start.column, 1);
        ++at;
    }
    // The variable "x" of each copy, then its "=".
    EXPECT_EQ(copies.count_class(SYNTAXINFO_VARIABLE), 32);
    EXPECT_EQ(copies.count_class(SYNTAXINFO_OPERATOR), 32);

    EXPECT_GT(one.pp.tokens_parsed, 17 * 600);
    EXPECT_EQ(copies.pp.tokens_parsed, one.pp.tokens_parsed);
    EXPECT_LE(copies.pp.tokens_parsed, plain.pp.tokens_parsed + one.pp.tokens_parsed);
}

// What a module reports, in order: its diagnostics and parse events with
// their locations.
std::string report_of(ModuleRun const& run) {
    auto at = [](document_location_st const& l) {
        return std::to_string(l.start.line) + "." + std::to_string(l.start.column) + "/" +
               std::to_string(l.start.char_index) + "-" + std::to_string(l.end.line) + "." +
               std::to_string(l.end.column) + "/" + std::to_string(l.end.byte_offset);
    };
    std::string out;
    for (auto const& e : run.events)
        out += "event " + std::to_string(e.event) + ":" + std::to_string(e.syntax_class) + " " +
               at(e.location) + "\n";
    for (auto const& d : run.pp.diagnostics)
        out += "diagnostic " + std::to_string(d.kind) + ":" + std::to_string(d.code) + " " +
               at(d.location.error) + " " + at(d.location.span) + "\n";
    return out + "statements " + std::to_string(run.statements.size()) + ", uses " +
           std::to_string(run.pp.macro_use_tokens.size());
}

// A failure found again reports what parsing the line would: the same
// module with a definition of its own for each line (so that no line reads
// as another) reports the same, whatever the line, its layout, its events
// and its bounds.
TEST(Preprocessor, FailuresFoundAgainReportWhatTheParseWould) {
    struct Case {
        char const* name;
        std::string body;  // the definition of D00 ... D31
        std::string line;  // "@" stands for the name
        bool found;        // whether copies are found again rather than parsed
    } const cases[] = {
        {"the error at the line end", std::string(600, '-') + "[a[a[a[a", "x = " + repeat("@[", 17),
         true},
        {"the error inside the expansion", "1" + repeat(" + 1", 20) + " +* 2", "x = @ + 1", true},
        {"a comment after the line", "1" + repeat(" + 1", 20) + " +* 2", "x = @ + 1 && note", true},
        {"continued lines", "1" + repeat(" + 1", 20) + " +", "x = @ ;\n   + ) ;\n  + 1", true},
        {"semantic errors and classes before the error",
         "{^2024-13-45} + 99999999999999999999999" + repeat(" + 1", 20), "? ENDWITH + @ + )", true},
        // The first lines fail where the allowance runs out, the others
        // sooner, when the module's pool has run dry.
        {"readings that multiply past the allowance", std::string(60, '-') + "a[a[a",
         "x = @[" + repeat("a[", 13) + "a", true},
        // A function call event points at the line's syntax tree.
        {"a function call before the error", "f(1)" + repeat(" + 1", 20) + " +", "x = @ )", false},
        {"a predefined macro in the line", "1" + repeat(" + 1", 20) + " +* 2", "x = @ + __LINE__",
         false},
        {"a runtime macro line", "\"abc" + repeat(" de", 40), "? &cmd + @", false},
        {"a good line", "1" + repeat(" + 2", 20), "x = @", false},
        {"a short definition", "1 +* 2", "x = @ + 1", false},
    };
    auto name = [](int i) { return std::string(i < 10 ? "D0" : "D") + std::to_string(i); };
    for (auto const& c : cases) {
        std::string definitions;
        for (int i = 0; i < 32; ++i) definitions += "#define " + name(i) + " " + c.body + "\n";
        std::string same_name = definitions;
        std::string own_name = definitions;
        for (int i = 0; i < 32; ++i) {
            // Every other line indented: a line laid out otherwise is parsed.
            std::string indent = i % 2 ? "  " : "";
            std::string line = c.line;
            std::string mine = c.line;
            for (size_t p; (p = line.find('@')) != std::string::npos;) line.replace(p, 1, name(0));
            for (size_t p; (p = mine.find('@')) != std::string::npos;) mine.replace(p, 1, name(i));
            same_name += indent + line + "\n";
            own_name += indent + mine + "\n";
        }
        ModuleRun found_again(same_name);
        ModuleRun parsed(own_name);
        EXPECT_EQ(report_of(found_again), report_of(parsed)) << c.name;
        EXPECT_EQ(found_again.pp.tokens_parsed < parsed.pp.tokens_parsed, c.found) << c.name;
    }
}

// A name defined again after #undef is a new definition, also for a line
// that read as one that failed: the kept failures name definitions by
// their place in memory, which the new one may take, so #undef forgets them.
TEST(Preprocessor, FailuresAreForgottenWithTheirDefinitions) {
    std::string const sum = "1" + repeat(" + 1", 20);
    std::string const failing = "#define A " + sum + " +* 2\nx = A\n";
    ModuleRun kept(failing);
    EXPECT_FALSE(kept.pp.failed_lines.empty());
    ModuleRun other(failing + "#undef B\n");
    EXPECT_FALSE(other.pp.failed_lines.empty());  // B named nothing
    ModuleRun forgotten(failing + "#undef A\n");
    EXPECT_TRUE(forgotten.pp.failed_lines.empty());

    ModuleRun run(failing + "#undef A\n#define A " + sum + "\nx = A\n");
    EXPECT_EQ(run.statements.size(), 1u);
    EXPECT_EQ(run.diagnostics(), "1:10");
}

TEST(Preprocessor, RuntimeMacroLines) {
    ModuleRun macro("? &cVar.\n");
    ASSERT_EQ(macro.statements.size(), 1u);
    EXPECT_EQ(macro.statements[0]->kind, STMT_MACRO_LINE);
    EXPECT_EQ(macro.diagnostics(), "");

    // A quoted "&", also in a text between brackets, is not a runtime macro:
    // the line is parsed as it stands.
    ModuleRun quoted("? 'a&b'\n");
    EXPECT_EQ(quoted.lines(), "? 'a&b'");
    EXPECT_EQ(quoted.diagnostics(), "");
    ModuleRun bracket_text("? [&b]\n");
    EXPECT_EQ(bracket_text.lines(), "? '&b'");
    EXPECT_EQ(bracket_text.diagnostics(), "");
    // Nor is one inside a subscript: the line goes to the parser (which
    // rejects "&b" there) instead of becoming a macro line.
    ModuleRun subscript("x = a[&b]\n");
    EXPECT_TRUE(subscript.statements.empty());
    EXPECT_EQ(subscript.diagnostics(), "1:10");
}

TEST(Preprocessor, TextLinesAndTextBlocks) {
    ModuleRun run(
        "#define NAME world\n"
        "TEXT\n"
        "# hello NAME\n"
        "* not a comment\n"
        "\\ slash\n"
        "ENDTEXT\n"
        "\\ after NAME\n");
    EXPECT_EQ(run.lines(),
              "stmt108 | text[# hello world] | text[* not a comment] | text[\\ slash] | "
              "stmt39 | text[ after world]");
    EXPECT_EQ(run.diagnostics(), "");
}

TEST(Preprocessor, SyntaxClassesOfMacroLines) {
    // Operators (+, -, *), keywords of more than three characters (ENDWITH)
    // and digit runs (12); "?" and the macro "&x" are none of these.
    ModuleRun run("? &x + 12 - ENDWITH * abc\n");
    EXPECT_EQ(run.count_class(SYNTAXINFO_OPERATOR), 3);
    EXPECT_EQ(run.count_class(SYNTAXINFO_KEYWORD), 1);
    EXPECT_EQ(run.count_class(SYNTAXINFO_NUMBER), 1);
}

// ---- directives ----

TEST(Preprocessor, DefineAndUndef) {
    struct Case {
        char const* source;
        char const* expected;
    } cases[] = {
        {"#DEFINE MAXV 10\n? MAXV\n", "? 10"},
        {"#define A 1\n#define A 2\n? A\n", "? 1"},
        {"#define A 1\n#undef A\n#define A 2\n? A\n", "? 2"},
        {"#define A 5\n#define B A + 1\n? B\n", "? (5 + 1)"},
        {"#define B A + 1\n#define A 5\n? B\n", "? (A + 1)"},
        {"#define E\n? 1 E\n", "? 1"},
        {"#define maxv 3\n? MaxV\n", "? 3"},
        {"#define X 1 ;\n + 2\n? X\n", "? (1 + 2)"},
        {"#define X 7 && comment\n? X\n", "? 7"},
        {"#define SELF SELF + 1\n? SELF\n", "? (SELF + 1)"},
        {"# define X 1\n? 1\n", "? 1"},  // a blank after "#": no directive
    };
    for (auto const& c : cases) {
        ModuleRun run(c.source);
        EXPECT_EQ(run.lines(), c.expected) << c.source;
    }
}

TEST(Preprocessor, ConditionalsOnNames) {
    struct Case {
        char const* source;
        char const* expected;
    } cases[] = {
        {"#ifdef __windows__\n? 1\n#else\n? 2\n#endif\n", "? 1"},
        {"#ifdef __TARVO__\n? 1\n#endif\n", "? 1"},
        {"#ifndef NOPE\n? 1\n#else\n? 2\n#endif\n", "? 1"},
        {"#define X\n#ifdef x\n? 1\n#else\n? 2\n#endif\n? 3\n", "? 1 | ? 3"},
        {"#ifdef NOPE\n? 1\n#else\n? 2\n#endif\n? 3\n", "? 2 | ? 3"},
        {"#ifdef NOPE\n#ifdef __windows__\n? 1\n#else\n? 2\n#endif\n? 3\n#else\n? 4\n#endif\n",
         "? 4"},
        {"#ifdef NOPE\n#define X 1\n#endif\n#ifdef X\n? 1\n#endif\n", ""},
        {"#ifdef __windows__\n? 1\n", "? 1"},  // a branch may end with the input
    };
    for (auto const& c : cases) {
        ModuleRun run(c.source);
        EXPECT_EQ(run.lines(), c.expected) << c.source;
        EXPECT_EQ(run.diagnostics(), "") << c.source;
    }
}

TEST(Preprocessor, InactiveBranchesParseButDeliverNothing) {
    ModuleRun run("#if 1 = 2\n? 1\nx = = 1\n? 2\n#else\n? 3\n#endif\n");
    EXPECT_EQ(run.lines(), "? 3");
    EXPECT_EQ(run.diagnostics(), "");  // the failed line was inactive
    EXPECT_EQ(run.count_class(7), 2);  // each inactive statement reported as class 7
}

TEST(Preprocessor, ConditionalExpressions) {
    struct Case {
        char const* source;
        char const* lines;
        char const* diagnostics;
    } cases[] = {
        {"#if 1 = 1\n? 1\n#else\n? 2\n#endif\n", "? 1", ""},
        {"#if .F.\n? 1\n#else\n? 2\n#endif\n", "? 2", ""},
        {"#if __windows__\n? 1\n#endif\n", "? 1", ""},
        {"#if nosuchvar\n? 1\n#else\n? 2\n#endif\n", "? 2", "0:12"},
        {"#if __tarvo__\n? 1\n", "? 1", "0:10"},
        {"#if .F.\n#define X 1\n#endif\n#ifdef X\n? 1\n#endif\n", "", ""},
    };
    for (auto const& c : cases) {
        ModuleRun run(c.source, "/src/app/main.prg");
        EXPECT_EQ(run.lines(), c.lines) << c.source;
        EXPECT_EQ(run.diagnostics(), c.diagnostics) << c.source;
        for (auto const& d : run.pp.diagnostics) EXPECT_EQ(utf8(d.text), "/src/app/main.prg");
    }
}

TEST(Preprocessor, DiagnosticLocationsOfDirectives) {
    ModuleRun run("#if nosuchvar\n#endif\n#if __tarvo__\n? 1\n  #error  oops\n");
    ASSERT_EQ(run.diagnostics(), "0:12 0:10 0:1098");
    auto it = run.pp.diagnostics.begin();
    EXPECT_EQ(it->location.error.start.line, 1);  // the first expression token
    EXPECT_EQ(it->location.error.start.column, 5);
    ++it;
    EXPECT_EQ(it->location.error.start.line, 4);  // the token after the directive line
    EXPECT_EQ(it->location.error.start.column, 1);
    ++it;
    EXPECT_EQ(it->location.error.start.line, 5);  // the first token after "error"
    EXPECT_EQ(it->location.error.start.column, 11);
    EXPECT_EQ(it->location.span.start.column, 11);
    EXPECT_EQ(utf8(it->text), "");
}

TEST(Preprocessor, StrayElseAndEndifAreReportedAndProcessingGoesOn) {
    ModuleRun run("? 1\n#endif\n? 2\n  #else\n? 3\n");
    EXPECT_EQ(run.lines(), "? 1 | ? 2 | ? 3");
    ASSERT_EQ(run.diagnostics(), "0:1211 0:1211");
    EXPECT_EQ(run.pp.diagnostics.front().location.error.start.line, 2);
    EXPECT_EQ(run.pp.diagnostics.back().location.error.start.column, 3);
}

TEST(Preprocessor, DirectivesWithoutNamesAndAtTheEnd) {
    // #define and #ifdef without a name: the rest is an ordinary line.
    ModuleRun define("#define 1\n? 2\n");
    EXPECT_EQ(define.lines(), "? 2");
    ModuleRun ifdef("#ifdef ? 3\n");
    EXPECT_EQ(ifdef.lines(), "? 3");
    // A directive name with nothing after it is no directive.
    ModuleRun at_end("#endif");
    EXPECT_EQ(at_end.diagnostics(), "1:10");
    // Another "#" line is a statement line for the grammar.
    ModuleRun pragma("#pragma x\n");
    for (auto const& d : pragma.pp.diagnostics) EXPECT_EQ(d.kind, DIAG_PARSER);
}

TEST(Preprocessor, ShebangAndDirectiveTokens) {
    ModuleRun run("#!/usr/bin/tarsh\n#undef X rest\n? 1\n");
    EXPECT_EQ(run.lines(), "? 1");
    std::string aside = ModuleRun::texts(run.pp.directive_tokens);
    // "#" and "!", then "#", "undef" and the blank go aside with the rest
    // of their lines (the name X is read); no class is sent for them, 5
    // being a built-in function's name.
    EXPECT_EQ(aside, "#!/usr/bin/tarsh\n#undef  rest\n");
    EXPECT_EQ(run.count_class(SYNTAXINFO_FUNCTION), 0);
    EXPECT_EQ(run.count_class(SYNTAXINFO_DIRECTIVE), 0);
}

// ---- predefined macros ----

TEST(Preprocessor, PredefinedMacros) {
    struct Case {
        char const* source;
        std::filesystem::path path;
        char const* expected;
    } cases[] = {
        {"\n\n\n\n\n\n? __line__\n", {}, "? 7"},
        {"? __column__\n", {}, "? 3"},
        {"x = 1\n? __offset__\n", {}, "x = 1 | ? 8"},
        {"? __file__\n", "/src/app/main.prg", "? '/src/app/main.prg'"},
        {"? __dir__\n", "/src/app/main.prg", "? '/src/app'"},
        {"? __dir__\n", "/main.prg", "? '/'"},
        {"? __file__, __dir__\n", {}, "? '', ''"},
        {"? __windows__\n", {}, "? .T."},
        {"? 1 __tarvo__\n", {}, "? 1"},
        {"? __LINE__\n", {}, "? 1"},
    };
    for (auto const& c : cases) {
        ModuleRun run(c.source, c.path);
        EXPECT_EQ(run.lines(), c.expected) << c.source;
        EXPECT_FALSE(run.pp.macro_use_tokens.empty()) << c.source;
    }
}

TEST(Preprocessor, ExpansionsCarryTheUseLocationAndNoSource) {
    std::string text = "#define V 1 + 2\n? V\n";
    std::vector<token_st> tokens;
    tokenize(text.data(), text.data() + text.size(), Charset::utf8, &tokens);
    Preprocessor pp(nullptr);
    pp.parse_tokens(tokens);
    ASSERT_EQ(pp.macro_use_tokens.size(), 1u);
    token_st const& use = pp.macro_use_tokens[0];
    EXPECT_EQ(std::string(use.begin, use.end), "V");

    std::vector<token_st> again{use};
    std::vector<token_st> out;
    token_st* cur = again.data();
    pp.expand_token(&cur, again.data() + again.size(), &out);
    EXPECT_EQ(cur, again.data() + 1);
    ASSERT_EQ(ModuleRun::texts(out), "1 + 2");
    for (auto const& t : out) {
        EXPECT_EQ(t.source, nullptr);
        EXPECT_EQ(t.location.start.line, 2);
        EXPECT_EQ(t.location.start.column, 3);
    }
}

TEST(Preprocessor, ModulesPreprocessOnSeveralThreadsAtOnce) {
    // The directive and macro tables are built by whichever thread comes
    // first; every thread must see them whole.
    std::vector<std::string> results(6);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < results.size(); ++i) {
        threads.emplace_back([&results, i] {
            ModuleRun run("#define N " + std::to_string(i) +
                          "\n#ifdef __windows__\n? N, __line__\n#endif\n");
            results[i] = run.lines();
        });
    }
    for (auto& t : threads) t.join();
    for (size_t i = 0; i < results.size(); ++i)
        EXPECT_EQ(results[i], "? " + std::to_string(i) + ", 3");
}

// ---- #include ----

class IncludeTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("tarvokit-include-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir / "sub");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void write(std::string const& name, std::string const& content) {
        std::ofstream(dir / name, std::ios::binary) << content;
    }

    std::filesystem::path dir;
};

TEST_F(IncludeTest, DefinitionsComeInStatementsDoNot) {
    write("defs.h", "#define LIMIT 42\n? 'from defs'\nx = = 1\n");
    for (char const* line : {"#include 'defs.h'\n", "#include defs.h\n",
                             "#include ('defs' + '.h')\n"}) {
        ModuleRun run(std::string(line) + "? LIMIT\n", dir / "main.prg");
        EXPECT_EQ(run.lines(), "? 42") << line;
        // The included file's failed line is a diagnostic located in its text.
        ASSERT_EQ(run.diagnostics(), "1:10") << line;
        EXPECT_EQ(run.pp.diagnostics.front().location.error.start.line, 3) << line;
        EXPECT_EQ(run.pp.path, dir / "main.prg");
    }
}

TEST_F(IncludeTest, NestedRelativeAndAbsoluteNames) {
    write("sub/inner.h", "#define INNER 1\n#include '../outer.h'\n? __file__\n");
    write("outer.h", "#define OUTER 2\n");
    ModuleRun run("#include 'sub/inner.h'\n? INNER, OUTER\n#include '" + (dir / "outer.h").string() +
                      "'\n",
                  dir / "main.prg");
    EXPECT_EQ(run.lines(), "? 1, 2");
    EXPECT_EQ(run.diagnostics(), "");
}

TEST_F(IncludeTest, NamesIgnoreLetterCase) {
    write("sub/defs.h", "#define LIMIT 7\n");
    write("Mixed.H", "#define MIXED 8\n");
    ModuleRun run("#include 'SUB/Defs.h'\n#include 'mixed.h'\n? LIMIT, MIXED\n", dir / "main.prg");
    EXPECT_EQ(run.lines(), "? 7, 8");
    EXPECT_EQ(run.diagnostics(), "");
    // The exact name wins over another file that differs only in case.
    write("sub/DEFS.h", "#define LIMIT 9\n");
    ModuleRun exact("#include 'sub/DEFS.h'\n? LIMIT\n", dir / "main.prg");
    EXPECT_EQ(exact.lines(), "? 9");
}

TEST_F(IncludeTest, MissingFileAndSelfInclusion) {
    ModuleRun missing("#include 'missing.h'\n? 1\n", dir / "main.prg");
    EXPECT_EQ(missing.lines(), "? 1");
    ASSERT_EQ(missing.diagnostics(), "0:202");
    EXPECT_EQ(utf8(missing.pp.diagnostics.front().text), (dir / "main.prg").string());
    EXPECT_EQ(missing.pp.diagnostics.front().location.error.start.column, 10);

    // A file that includes itself, directly or through another, is refused.
    write("a.h", "#define A 1\n#include 'b.h'\n");
    write("b.h", "#define B 2\n#include 'a.h'\n");
    write("self.prg", "#include 'self.prg'\n? 3\n");
    ModuleRun cycle("#include 'a.h'\n? A, B\n", dir / "main.prg");
    EXPECT_EQ(cycle.lines(), "? 1, 2");
    EXPECT_EQ(cycle.diagnostics(), "0:96");
    std::ifstream in(dir / "self.prg");
    std::string self((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ModuleRun direct(self, dir / "self.prg");
    EXPECT_EQ(direct.lines(), "? 3");
    EXPECT_EQ(direct.diagnostics(), "0:96");
}

// Fails for the directory "sub", which canonicalizes but is no file.
String read_unless_directory(VmStack* stack, String const& path) {
    if (std::filesystem::is_directory(path.u8str())) throw RuntimeError(1104, path);
    return test_read_source(stack, path);
}

TEST_F(IncludeTest, ReadErrorsLeaveTheModule) {
    write("a.h", "#define A 1\n#include 'sub'\n");
    std::string text = "#include 'a.h'\n? 1\n";
    std::vector<token_st> tokens;
    tokenize(text.data(), text.data() + text.size(), Charset::utf8, &tokens);
    Preprocessor pp(nullptr);
    pp.evaluator = {test_to_bool, test_to_string};
    pp.read_source = read_unless_directory;
    pp.path = dir / "main.prg";
    EXPECT_THROW(pp.parse_tokens(tokens), RuntimeError);
    // The state of the including file is back.
    EXPECT_EQ(pp.path, dir / "main.prg");
    EXPECT_TRUE(pp.include_chain.empty());
    EXPECT_EQ(pp.callback, nullptr);
}

TEST_F(IncludeTest, InactiveIncludeReadsNothing) {
    ModuleRun run("#if .F.\n#include 'missing.h'\n#error no\n#endif\n? 1\n", dir / "main.prg");
    EXPECT_EQ(run.lines(), "? 1");
    EXPECT_EQ(run.diagnostics(), "");
}

}  // namespace
