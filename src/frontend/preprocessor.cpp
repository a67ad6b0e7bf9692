// The preprocessor's line loop: logical lines out of a module's tokens, each
// handed to the parser once.
//
// A logical line is assembled by copying token records: blanks at its start
// are dropped, a ";" at the end of a physical line joins the next one, "&&"
// starts a comment, quotes keep ";" and "&" inside strings from meaning
// anything else. Lines starting with "*" are comments, lines starting with
// "\" are text lines taken as they are, and inside TEXT ... ENDTEXT every
// line is a text line.
#include "frontend/preprocessor.h"

#include <algorithm>

#include "frontend/directives.h"
#include "frontend/grammar/parse_limits.h"
#include "frontend/parser.h"
#include "frontend/statement.h"
#include "frontend/statement_types.h"
#include "frontend/token_numbers.h"
#include "tarvokit/trace.h"

namespace tarvokit {
namespace {

// What one parse of one line reports back through its callback.
struct line_context_st {
    bool inactive;
    Statement* result;
    int result_kind;
    bool handed_over;  // the owner took the statement
    parse_event_callback callback;
    void* user;
    // The events sent, for a failure to be kept with (recording_callback);
    // `unrepeatable` when one of them cannot be sent again.
    std::vector<line_event_st>* record;
    bool unrepeatable;
};

void line_callback(void* user, ParseEvent event, parse_event_st const& value,
                   document_location_st const& location) {
    auto* ctx = static_cast<line_context_st*>(user);
    if (event != EVENT_STATEMENT) {
        if (ctx->callback) ctx->callback(ctx->user, event, value, location);
        return;
    }
    Statement* statement = value.statement;
    ctx->result = statement;
    ctx->result_kind = statement ? statement->kind : -1;
    if (!ctx->callback) return;
    if (ctx->inactive) {
        ctx->callback(ctx->user, EVENT_SYNTAX_CLASS,
                      parse_event_st{.syntax_class = SYNTAXINFO_DIRECTIVE}, location);
        return;
    }
    ctx->handed_over = true;
    ctx->callback(ctx->user, EVENT_STATEMENT, value, location);
}

// line_callback for a run whose failure may be kept: the events are also
// recorded.
void recording_callback(void* user, ParseEvent event, parse_event_st const& value,
                        document_location_st const& location) {
    auto* ctx = static_cast<line_context_st*>(user);
    if (event == EVENT_SYNTAX_CLASS)
        ctx->record->push_back({event, value.syntax_class, location, {}});
    else if (event == EVENT_SEMANTIC_ERROR)
        ctx->record->push_back({event, SYNTAXINFO_VARIABLE, location, *value.error});
    else
        ctx->unrepeatable = true;
    line_callback(user, event, value, location);
}

token_st* skip_blanks(token_st* p, token_st* stop) {
    while (p != stop && p->kind == TOKEN_BLANK) ++p;
    return p;
}

bool is_ampersand_pair(token_st const* p, token_st const* stop) {
    return p != stop && p->kind == '&' && p + 1 != stop && p[1].kind == '&';
}

// Looks past the ";" at `semicolon`: blanks, an optional "&&" comment, then
// a line end. Returns the first token of the continued text (past the line
// end and the blanks that start the next physical line), or null when the
// ";" continues nothing. [*comment_begin, *comment_end) is the comment.
token_st* continuation_end(token_st* semicolon, token_st* stop, token_st** comment_begin,
                           token_st** comment_end) {
    token_st* p = skip_blanks(semicolon + 1, stop);
    *comment_begin = *comment_end = nullptr;
    if (is_ampersand_pair(p, stop)) {
        *comment_begin = p;
        while (p != stop && p->kind != TOKEN_LINE_END) ++p;
        *comment_end = p;
    }
    if (p == stop || p->kind != TOKEN_LINE_END) return nullptr;
    return skip_blanks(p + 1, stop);
}

// The span from the first to the last token of the line that came from
// source text (expansions have no source); all zero when there is none.
// Looked for from both ends, so that a line made long by expansions costs
// no more than its own text.
document_location_st source_span(std::vector<token_st> const& line) {
    document_location_st span{};
    auto first = std::find_if(line.begin(), line.end(), [](token_st const& t) { return t.source; });
    if (first == line.end()) return span;
    auto last = std::find_if(line.rbegin(), line.rend(), [](token_st const& t) { return t.source; });
    span.start = first->location.start;
    span.end = last->location.end;
    return span;
}

bool is_operator_char(int kind) {
    switch (kind) {
    case '*': case '+': case '-': case '/': case '<': case '=': case '>': case '^':
        return true;
    default:
        return false;
    }
}

}  // namespace

Preprocessor::Preprocessor(VmStack* owner)
    : owner(owner),
      included_source(nullptr),
      directive_table(nullptr),
      inactive(false),
      classifying(false),
      callback(nullptr),
      user(nullptr),
      evaluator{nullptr, nullptr},
      read_source(nullptr),
      directive_location{},
      line_expansion(0),
      expansion_left(module_expansion_base),
      expansion_refused(false),
      work_pool(grammar::work_pool_base),
      tokens_parsed(0) {}

Preprocessor::~Preprocessor() = default;

int Preprocessor::parse_tokens(std::vector<token_st>& tokens) {
    TARVOKIT_TRACE();
    directive_table = &directive_map();
    predefined_macro_map();
    work_pool = grammar::work_pool_base +
                grammar::work_pool_per_token * static_cast<int64_t>(tokens.size());
    expansion_left = module_expansion_base +
                     module_expansion_per_token * static_cast<int64_t>(tokens.size());
    failed_lines.clear();  // they are of another run, with other bounds
    token_st* cur = tokens.data();
    return parse_to_end(&cur, cur + tokens.size());
}

int Preprocessor::parse_to_end(token_st** cur, token_st* stop) {
    while (parse_block(cur, stop) != 0)
        diagnose(DIAG_PREPROCESSOR, error_if_endif_missing, directive_location, directive_location);
    return 0;
}

void Preprocessor::report_class(SyntaxInfoClass syntax_class,
                                document_location_st const& location) {
    if (callback) callback(user, EVENT_SYNTAX_CLASS, parse_event_st{.syntax_class = syntax_class}, location);
}

void Preprocessor::diagnose(int kind, int code, document_location_st const& error,
                            document_location_st const& span, String text) {
    std::filesystem::path file = included_source ? path : std::filesystem::path();
    diagnostics.push_back(preprocessor_error_st{kind, code, {error, span}, std::move(text),
                                                std::move(file), included_source});
}

// An #else or #endif of a conditional opened in this loop. An #else turns
// to the second branch, active exactly when the first was inactive because
// of the condition; an #endif, or a second #else, closes the conditional.
void Preprocessor::end_branch(int result) {
    conditional_st& c = conditionals.back();
    if (result == DIRECTIVE_ELSE && !c.in_else) {
        c.in_else = true;
        inactive = c.outer_inactive || c.condition;
        return;
    }
    inactive = c.outer_inactive;
    conditionals.pop_back();
}

int Preprocessor::parse_block(token_st** cur, token_st* stop) {
    TARVOKIT_TRACE();
    // Conditionals opened before this loop (around an #include) are not
    // closed by the lines it reads.
    size_t const outer_conditionals = conditionals.size();
    // At the end of the text every conditional opened here ends.
    struct CloseAtEnd {
        Preprocessor* pp;
        size_t keep;
        ~CloseAtEnd() {
            if (pp->conditionals.size() > keep) {
                pp->inactive = pp->conditionals[keep].outer_inactive;
                pp->conditionals.resize(keep);
            }
        }
    } close_at_end{this, outer_conditionals};
    std::vector<token_st> line;
    line.reserve(256);
    std::vector<token_st> expanded;  // a line with its deferred replacements
    bool text_mode = false;

    // Copies tokens, expanded, up to and including the physical line end.
    auto copy_physical_line = [&] {
        begin_line();
        while (*cur != stop) {
            bool line_end = (*cur)->kind == TOKEN_LINE_END;
            expand_token(cur, nullptr, &line);
            if (line_end) break;
        }
    };

    while (*cur != stop) {
        line.clear();
        bool uses_macro = false;
        int start_kind = token::START_STATEMENT;

        if (text_mode) {
            copy_physical_line();
            start_kind = token::START_TEXTLINE;
        } else {
            *cur = skip_blanks(*cur, stop);
            if (*cur == stop) break;
            token_st* first = *cur;
            if (first->kind == '\\') {
                copy_physical_line();
            } else {
                if (first->kind == '#' && first + 1 != stop) {
                    token_st const& name = first[1];
                    directive_row_st const* row = directive_table->find(
                        name.begin, static_cast<size_t>(name.byte_length), name.charset);
                    token_st* after = row ? skip_blanks(first + 2, stop) : stop;
                    if (row && after != stop) {
                        // "#" and the name join the rest of the line among
                        // the directive tokens.
                        directive_tokens.insert(directive_tokens.end(), first, after);
                        directive_location = first->location;
                        *cur = after;
                        int result = row->handler(this, cur, stop);
                        if (result == DIRECTIVE_DONE) continue;
                        if (result < 0 && conditionals.size() > outer_conditionals) {
                            end_branch(result);
                            continue;
                        }
                        if (result < 0) return result;
                        if (*cur == stop) continue;
                    }
                }
                if ((*cur)->kind == '*') {
                    skip_comment_line(cur, stop);
                    continue;
                }
                collect_line(cur, stop, &line, &uses_macro, EXPAND_DEFERRED, false);
                if (line.empty() || (line.size() == 1 && line[0].kind == TOKEN_LINE_END)) continue;
                if (expansion_refused) continue;  // reported; the line is incomplete
                if (uses_macro) {
                    report_syntax_classes(line.data(), line.data() + line.size());
                    start_kind = token::START_MACROLINE;
                }
            }
        }

        if (expansion_refused) continue;  // a text line: reported, incomplete
        int kind = parse_line(line, start_kind, &expanded);
        if (kind == STMT_TEXT) {
            text_mode = true;
        } else if (kind == STMT_ENDTEXT) {
            text_mode = false;
        }
    }
    return 0;
}

int Preprocessor::parse_line(std::vector<token_st> const& line, int start_kind,
                             std::vector<token_st>* expanded) {
    TARVOKIT_TRACE();
    int64_t const allowance = std::min(grammar::work_allowance, work_pool);
    bool const deferred = !deferred_uses.empty();
    collected_line_st const collected{start_kind,
                                      reinterpret_cast<uintptr_t>(__builtin_frame_address(0)),
                                      line, deferred_uses};
    if (deferred && !failed_lines.empty()) {
        line_distance_st distance;
        if (line_failure_st const* known = failed_lines.find(collected, allowance, &distance)) {
            repeat_failure(line, *known, distance);
            return -1;
        }
    }
    std::vector<token_st> const* tokens = &line;
    if (deferred) {
        add_deferred_replacements(line, expanded);
        tokens = expanded;
    }

    token_st start{};
    start.kind = start_kind;
    token_st* begin = const_cast<token_st*>(tokens->data());
    Scanner scanner(begin, begin + tokens->size(), start);
    scanner.work_allowance = allowance;
    std::vector<line_event_st> events;
    line_context_st ctx{inactive, nullptr, -1, false, callback, user, &events, false};
    tokens_parsed += static_cast<int64_t>(tokens->size());
    int result = XBASEparse(&scanner, &ctx, deferred ? &recording_callback : &line_callback);
    int64_t const used = grammar::allowance_used(scanner);
    work_pool -= std::min(work_pool, used);
    if (ctx.result && !ctx.handed_over) delete ctx.result;
    if (result == 0) return ctx.result_kind;
    if (inactive) return -1;
    report_failed_line(line, scanner.error_code, scanner.error_location);
    if (deferred && !ctx.unrepeatable)
        failed_lines.keep(collected, line_failure_st{scanner.error_code, scanner.error_location,
                                                     std::move(events), allowance, used});
    return -1;
}

void Preprocessor::repeat_failure(std::vector<token_st> const& line, line_failure_st const& known,
                                  line_distance_st const& distance) {
    TARVOKIT_TRACE();
    if (callback) {
        for (line_event_st const& e : known.events) {
            document_location_st at = distance.moved(e.location);
            if (e.event == EVENT_SYNTAX_CLASS) {
                callback(user, e.event, parse_event_st{.syntax_class = e.syntax_class}, at);
            } else {
                error_location_st error{distance.moved(e.error.error),
                                        distance.moved(e.error.span)};
                callback(user, e.event, parse_event_st{.error = &error}, at);
            }
        }
    }
    work_pool -= std::min(work_pool, known.allowance_used);
    report_failed_line(line, known.code, distance.moved(known.error));
}

void Preprocessor::report_failed_line(std::vector<token_st> const& line, int code,
                                      document_location_st const& error) {
    // The deferred uses have no source: the classes and the span are those
    // of the line's own text, as with the replacements added.
    token_st* begin = const_cast<token_st*>(line.data());
    report_syntax_classes(begin, begin + line.size());
    diagnose(DIAG_PARSER, code, error, source_span(line));
}

token_st* Preprocessor::collect_line(token_st** cur, token_st* stop, std::vector<token_st>* out,
                                     bool* uses_macro, LineExpansion expansion,
                                     bool without_line_end) {
    TARVOKIT_TRACE();
    bool single_quote = false;
    bool double_quote = false;
    bool bracket = false;
    *uses_macro = false;
    begin_line();

    while (*cur != stop) {
        token_st* t = *cur;
        if (t->kind == TOKEN_LINE_END) {
            if (!without_line_end) out->push_back(*t);
            ++*cur;
            break;
        }
        // Before the string rules: a ";" ending a physical line continues
        // the line also inside an open string.
        if (t->kind == ';' && join_continuation(cur, stop)) continue;

        switch (t->kind) {
        case '[':
            if (!single_quote && !double_quote && !bracket) bracket = true;
            break;
        case ']':
            bracket = false;
            break;
        case '"':
            if (!single_quote && !bracket) double_quote = !double_quote;
            break;
        case '\'':
            if (!double_quote && !bracket) single_quote = !single_quote;
            break;
        default:
            break;
        }
        if (single_quote || double_quote) {
            out->push_back(*t);
            ++*cur;
            continue;
        }

        if (t->kind == '&' && t + 1 != stop) {
            if (!bracket && t[1].kind == TOKEN_IDENTIFIER) {
                // A runtime macro: "&" and the name stay as written; a "."
                // right after the name ends it and is dropped.
                *uses_macro = true;
                out->push_back(t[0]);
                out->push_back(t[1]);
                *cur = t + 2;
                if (*cur != stop && (*cur)->kind == '.') ++*cur;
                continue;
            }
            if (t[1].kind == '&') {
                // "&&": a comment to the end of the physical line, carried on
                // by a ";" that continues the line.
                token_st* p = t + 1;
                while (p != stop && p->kind != TOKEN_LINE_END) {
                    token_st* comment_begin;
                    token_st* comment_end;
                    token_st* next = p->kind == ';'
                                         ? continuation_end(p, stop, &comment_begin, &comment_end)
                                         : nullptr;
                    p = next ? next : p + 1;
                }
                note_comment(t, p);
                *cur = p;
                continue;
            }
        }

        if (expansion != EXPAND_NONE) {
            expand_token(cur, stop, out, expansion == EXPAND_DEFERRED);
        } else {
            out->push_back(*t);
            ++*cur;
        }
    }
    return *cur;
}

void Preprocessor::note_comment(token_st const* first, token_st const* end) {
    if (first == end) return;
    token_st const* last = end - 1;
    if (last->kind == TOKEN_LINE_END) {
        if (last == first) return;
        --last;
    }
    comment_spans.push_back(comment_span_st{first->begin, last->begin + last->byte_length,
                                            {first->location.start, last->location.end}});
}

void Preprocessor::skip_comment_line(token_st** cur, token_st* stop) {
    token_st* first = *cur;
    while (*cur != stop) {
        token_st* t = *cur;
        if (t->kind == TOKEN_LINE_END) {
            ++*cur;
            break;
        }
        if (t->kind == ';') {
            token_st* comment_begin;
            token_st* comment_end;
            if (token_st* next = continuation_end(t, stop, &comment_begin, &comment_end)) {
                *cur = next;
                continue;
            }
        }
        ++*cur;
    }
    note_comment(first, *cur);
}

bool Preprocessor::join_continuation(token_st** cur, token_st* stop) {
    token_st* comment_begin;
    token_st* comment_end;
    token_st* next = continuation_end(*cur, stop, &comment_begin, &comment_end);
    if (!next) return false;
    if (comment_begin) note_comment(comment_begin, comment_end);
    *cur = next;
    return true;
}

void Preprocessor::report_syntax_classes(token_st* begin, token_st* end) {
    TARVOKIT_TRACE();
    if (!callback) return;
    for (token_st* t = begin; t != end; ++t) {
        // Replacement tokens have no text of their own: their use is
        // classified as a macro use, once, whatever its replacement's length.
        if (!t->source) continue;
        int keyword;
        if (is_operator_char(t->kind)) {
            report_class(SYNTAXINFO_OPERATOR, t->location);
        } else if (t->kind == TOKEN_IDENTIFIER &&
                   t->location.end.char_index - t->location.start.char_index > 3 &&
                   Scanner::is_keyword(*t, &keyword)) {
            report_class(SYNTAXINFO_KEYWORD, t->location);
        } else if (t->kind == TOKEN_DIGITS) {
            report_class(SYNTAXINFO_NUMBER, t->location);
        }
    }
}

}  // namespace tarvokit
