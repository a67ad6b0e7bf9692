// Preprocessor: the module's tokens into logical lines, each parsed once.
//
// It cuts the token vector of a whole module into logical lines, removes
// comments, joins lines continued with ";", replaces #defined names and
// predefined macros, marks lines that use runtime macros ("&name"), runs the
// directives (frontend/directives.h) and runs the parser once per remaining
// line with a fresh Scanner. Statements and other parse events go to the
// owner's callback; failed lines become diagnostics and processing goes on.
//
// One Preprocessor serves one compilation on one thread: defines, token
// buffers, included texts and diagnostics accumulate over the whole module,
// included files included.
//
// A line's uses of long #defined names are collected first as one token
// each; their replacements are added only when the line is parsed, and a
// line that reads as one that already failed is not parsed again: its
// failure is reported from FailedLines (frontend/failed_lines.h). A long
// definition used on many failing lines therefore costs one parse of its
// expansion.
#pragma once

#include <filesystem>
#include <list>
#include <unordered_map>
#include <vector>

#include "frontend/expression_evaluator.h"
#include "frontend/failed_lines.h"
#include "frontend/keyword_map.h"
#include "frontend/location.h"
#include "frontend/scanner.h"
#include "frontend/token.h"
#include "tarvokit/string.h"

namespace tarvokit {

class VmStack;
class Preprocessor;
struct directive_row_st;

// One diagnostic: kind 0 (preprocessor) or 1 (parser), an error number, the
// error position then the span of the line or construct, and for the errors
// of #if and #include the path of the file being preprocessed. A diagnostic
// of a line of an included file is located in that file's text: `source`
// points at the text (kept in included_texts) and `file` names it; both are
// empty for the module's own text.
struct preprocessor_error_st {
    int kind;
    int code;
    error_location_st location;
    String text;
    std::filesystem::path file;
    String const* source;
};

enum PreprocessorErrorKind : int {
    DIAG_PREPROCESSOR = 0,
    DIAG_PARSER = 1,
};

// What collect_line does with the #defined names and predefined macros of
// a line: nothing, replace them, or replace them but leave each use of a
// definition of deferred_use_min_tokens or more as one TOKEN_DEFERRED_USE
// token, its definition in Preprocessor::deferred_uses.
enum LineExpansion : int {
    EXPAND_NONE,
    EXPAND_NOW,
    EXPAND_DEFERRED,
};

// The kind of a token that stands in a collected line for the replacement
// of a #defined name (never handed to the parser).
inline constexpr int TOKEN_DEFERRED_USE = 1100;

// The fewest tokens of a definition whose uses are deferred: a line made
// of shorter replacements costs little more to parse than to look up.
inline constexpr size_t deferred_use_min_tokens = 64;

// Reads a file named by #include as text, in the runtime's default character
// set with detection of the character set on; errors are RuntimeErrors.
using source_reader_fn = String (*)(VmStack* stack, String const& path);

class Preprocessor {
public:
    explicit Preprocessor(VmStack* owner);
    ~Preprocessor();
    Preprocessor(Preprocessor const&) = delete;
    Preprocessor& operator=(Preprocessor const&) = delete;

    // Runs the whole module. Returns 0 (stray #else/#endif lines are
    // diagnostics, and processing goes on after them).
    int parse_tokens(std::vector<token_st>& tokens);

    // The line loop from *cur up to stop, with the branches of the
    // conditionals opened on the way. Returns 0 at stop, -1 at an #else,
    // -2 at an #endif outside them.
    int parse_block(token_st** cur, token_st* stop);
    // The line loop over a whole text: an #else or #endif outside any
    // conditional is reported and the lines after it are processed as usual.
    int parse_to_end(token_st** cur, token_st* stop);

    // Copies one logical line into `out`, its macros expanded as `expansion`
    // says, and returns the position after it.
    token_st* collect_line(token_st** cur, token_st* stop, std::vector<token_st>* out,
                           bool* uses_macro, LineExpansion expansion, bool without_line_end);
    // Parses a line collected with its uses deferred, with their
    // replacements added in `expanded` (a buffer for the run), or reports
    // the failure kept for a line that reads the same. Returns the kind of
    // the statement parsed, -1 when the line failed.
    int parse_line(std::vector<token_st> const& line, int start_kind,
                   std::vector<token_st>* expanded);
    // Sends the events and reports the failure of a kept run again, moved
    // by `distance` to `line`, and draws what it drew from the pool.
    void repeat_failure(std::vector<token_st> const& line, line_failure_st const& known,
                        line_distance_st const& distance);
    // A parser diagnostic for a failed line, with its syntax classes.
    void report_failed_line(std::vector<token_st> const& line, int code,
                            document_location_st const& error);
    // Ends the current branch of the innermost conditional at an #else (-1)
    // or #endif (-2).
    void end_branch(int result);
    // Whether the ";" at *cur continues the line; moves *cur to the first
    // token of the continued text when it does.
    bool join_continuation(token_st** cur, token_st* stop);
    // Records the comment made of the tokens [first, end); a line end at
    // its end is not part of it.
    void note_comment(token_st const* first, token_st const* end);
    // Passes a "*" comment line with the lines it continues.
    void skip_comment_line(token_st** cur, token_st* stop);
    // The classes of the operators, keywords and numbers of a line's own text
    // (replacement tokens of #defined names are left out).
    void report_syntax_classes(token_st* begin, token_st* end);
    // Appends the token at *cur, or its replacement, to `out`. A use whose
    // replacement would pass the limits is reported (1206) and leaves the
    // line incomplete: expansion_refused is then set until the next line.
    // A use replaced by nothing between two runs of blanks also takes the
    // second run (the tokens end at `stop`); with a null `stop`, as for the
    // literal lines of TEXT, every blank stays. With `defer`, the use of a
    // definition of deferred_use_min_tokens or more is appended as a
    // TOKEN_DEFERRED_USE token and its definition to deferred_uses.
    void expand_token(token_st** cur, token_st const* stop, std::vector<token_st>* out,
                      bool defer = false);
    // `line` with the replacements of its deferred uses, into `out`.
    void add_deferred_replacements(std::vector<token_st> const& line,
                                   std::vector<token_st>* out) const;
    // The number of tokens of `line` with those replacements.
    size_t size_with_replacements(std::vector<token_st> const& line) const noexcept;
    // Starts counting replacements for a new logical line.
    void begin_line() noexcept {
        line_expansion = 0;
        expansion_refused = false;
        deferred_uses.clear();
    }
    // Tokenizes a generated text and appends its tokens located at `at`.
    void expand_text(String text, document_location_st const& at, std::vector<token_st>* out);

    // Sends EVENT_SYNTAX_CLASS with `syntax_class` at `location` to the owner.
    void report_class(SyntaxInfoClass syntax_class, document_location_st const& location);
    // Appends a diagnostic.
    void diagnose(int kind, int code, document_location_st const& error,
                  document_location_st const& span, String text = String());

    using define_map = std::unordered_map<text_view_st, definition_tokens,
                                          StringHash_Unicode_Machine_CI,
                                          StringEqual_Unicode_Machine_CI>;

    VmStack* owner;                             // #if and #include evaluate on it
    std::filesystem::path path;                 // file being preprocessed; empty for none
    define_map defines;                         // #define name -> its tokens
    std::list<String> included_texts;           // texts tokens of included files point into
    // The text of the included file being read, which diagnostics are
    // located in; null while the module's own text is read.
    String const* included_source;
    // "*" lines and "&&" comments, as the bytes they cover in their source
    // text (kept as long as the Preprocessor) and their location.
    struct comment_span_st {
        char const* begin;
        char const* end;
        document_location_st location;
    };
    std::vector<comment_span_st> comment_spans;
    std::vector<token_st> macro_use_tokens;     // uses of defines and predefined macros
    std::vector<token_st> directive_tokens;     // directive lines, "#" and name included
    std::list<preprocessor_error_st> diagnostics;
    KeywordMap<directive_row_st> const* directive_table;
    bool inactive;                              // inside a branch that is not taken
    // Set for syntax classification: nothing of the text runs and no file is
    // read. #if takes its first branch without evaluating the condition and
    // #include includes nothing; both lines stay directive tokens.
    bool classifying;
    parse_event_callback callback;              // the owner's events
    void* user;
    std::list<String> generated_texts;          // texts made by predefined macros

    // Services from outside the front end, set by the owner: expression
    // evaluation for #if and #include, and the file reader of #include.
    expression_evaluator_st evaluator;
    source_reader_fn read_source;

    // The files being included, outermost first, to refuse an #include of a
    // file that is already being read.
    std::vector<std::filesystem::path> include_chain;
    // The open conditionals, innermost last: whether the text around each
    // was inactive, its condition, and whether its #else has been passed.
    struct conditional_st {
        bool outer_inactive;
        bool condition;
        bool in_else;
    };
    std::vector<conditional_st> conditionals;
    // The "#" of the directive being run, for diagnostics about it.
    document_location_st directive_location;
    // Replacement tokens of #defined names: those added to the line being
    // collected, what is left for the whole module, and whether a use on
    // the current line was refused (macros.cpp has the limits).
    size_t line_expansion;
    int64_t expansion_left;
    bool expansion_refused;
    // What is left of the module's allowance for split-mode parser work
    // beyond each line's share (frontend/grammar/parse_limits.h).
    int64_t work_pool;
    // The definitions of the deferred uses of the line being collected, in
    // the order of their TOKEN_DEFERRED_USE tokens.
    std::vector<definition_tokens const*> deferred_uses;
    // Failures of lines with deferred uses; cleared by #undef and by each
    // parse_tokens.
    FailedLines failed_lines;
    // Tokens handed to the parser so far, all lines together.
    int64_t tokens_parsed;
};

}  // namespace tarvokit
