// The preprocessor directives: #define, #undef, the conditionals #if,
// #ifdef, #ifndef with #else and #endif, #error, #include and #!.
//
// Directives run entirely before parsing. A conditional opens its first
// branch and, at an #else, its second, with the inactive flag set for a
// branch that is not taken; the line loop keeps the open conditionals. In
// an inactive branch directives have no effect besides nesting: their lines
// only go to the directive tokens.
//
// While the preprocessor classifies syntax, #if runs its first branch as
// active without evaluating its condition and #include reads nothing: the
// text being classified never runs code or opens files.
#include "frontend/directives.h"

#include <filesystem>
#include <list>
#include <string>
#include <system_error>

#include "frontend/parse_events.h"
#include "frontend/preprocessor.h"
#include "frontend/statement.h"
#include "frontend/tokenizer.h"
#include "platform/path_name.h"
#include "platform/path_resolve.h"
#include "tarvokit/charset.h"
#include "tarvokit/trace.h"
#include "tarvokit/concat.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/string_path.h"

namespace tarvokit {
namespace {

text_view_st view_of(token_st const& t) {
    return {t.begin, static_cast<size_t>(t.byte_length), t.charset};
}

// Moves the rest of the physical line to the directive tokens; with
// `with_line_end` the line end too, else *cur stays on it.
void put_rest_aside(Preprocessor* pp, token_st** cur, token_st* stop, bool with_line_end) {
    token_st* p = *cur;
    while (p != stop && p->kind != TOKEN_LINE_END) ++p;
    if (with_line_end && p != stop) ++p;
    pp->directive_tokens.insert(pp->directive_tokens.end(), *cur, p);
    *cur = p;
}

// The rest of the logical line, expanded, without its line end.
std::vector<token_st> expression_tokens(Preprocessor* pp, token_st** cur, token_st* stop) {
    std::vector<token_st> tokens;
    bool uses_macro;
    pp->collect_line(cur, stop, &tokens, &uses_macro, EXPAND_NOW, true);
    return tokens;
}

String join_tokens(std::vector<token_st> const& tokens, Charset const* target) {
    Concat joined(target);
    for (auto const& t : tokens)
        joined.append(String::fromBytes(t.begin, static_cast<size_t>(t.byte_length), t.charset));
    return joined.to_string(false);
}

// Where a diagnostic about a directive's expression points: its first token,
// or, when it has none, the empty span where the directive's line ended
// (`cur` is past that line, `line_start` where its expression began).
document_location_st expression_location(std::vector<token_st> const& tokens, token_st* cur,
                                         token_st* line_start) {
    if (!tokens.empty()) return tokens.front().location;
    document_location_st at{};
    if (cur != line_start) {
        token_st const& last = cur[-1];
        at.start = at.end = last.kind == TOKEN_LINE_END ? last.location.start : last.location.end;
    }
    return at;
}

// Opens a conditional whose first branch is taken when `condition` holds;
// inside an inactive branch both stay inactive. The line loop runs its
// branches (Preprocessor::parse_block), so that conditionals nest without
// nesting native calls.
int run_branches(Preprocessor* pp, token_st**, token_st*, bool condition) {
    pp->conditionals.push_back({pp->inactive, condition, false});
    pp->inactive = pp->inactive || !condition;
    return DIRECTIVE_DONE;
}

int directive_shebang(Preprocessor* pp, token_st** cur, token_st* stop) {
    put_rest_aside(pp, cur, stop, !pp->inactive);
    return DIRECTIVE_DONE;
}

int directive_define(Preprocessor* pp, token_st** cur, token_st* stop) {
    TARVOKIT_TRACE();
    if (pp->inactive) {
        put_rest_aside(pp, cur, stop, false);
        return DIRECTIVE_DONE;
    }
    token_st* name = *cur;
    if (name->kind != TOKEN_IDENTIFIER) return DIRECTIVE_DONE;
    *cur = name + 1;
    while (*cur != stop && (*cur)->kind == TOKEN_BLANK) ++*cur;
    std::vector<token_st> definition = expression_tokens(pp, cur, stop);
    if (pp->expansion_refused) return DIRECTIVE_DONE;  // reported; the name stays undefined
    if (definition.size() > max_definition_tokens) {
        pp->diagnose(DIAG_PREPROCESSOR, error_recursive_macro_definition, name->location, name->location);
        return DIRECTIVE_DONE;
    }
    // The first definition of a name wins.
    pp->defines.emplace(view_of(*name), std::move(definition));
    return DIRECTIVE_DONE;
}

int directive_undef(Preprocessor* pp, token_st** cur, token_st* stop) {
    TARVOKIT_TRACE();
    if (pp->inactive) {
        put_rest_aside(pp, cur, stop, false);
        return DIRECTIVE_DONE;
    }
    token_st* name = *cur;
    if (name->kind != TOKEN_IDENTIFIER) return DIRECTIVE_DONE;
    *cur = name + 1;
    put_rest_aside(pp, cur, stop, true);
    // A definition added later may take the removed one's place in memory,
    // where the kept failures name it.
    if (pp->defines.erase(view_of(*name)) != 0) pp->failed_lines.clear();
    return DIRECTIVE_DONE;
}

bool is_defined(Preprocessor* pp, token_st const& name) {
    return pp->defines.count(view_of(name)) != 0 ||
           predefined_macro_map().find(name.begin, static_cast<size_t>(name.byte_length),
                                       name.charset) != nullptr;
}

int conditional_on_name(Preprocessor* pp, token_st** cur, token_st* stop, bool when_defined) {
    TARVOKIT_TRACE();
    if (pp->inactive) {
        put_rest_aside(pp, cur, stop, false);
        return run_branches(pp, cur, stop, false);
    }
    token_st* name = *cur;
    if (name->kind != TOKEN_IDENTIFIER) return DIRECTIVE_PARSE_REST;
    *cur = name + 1;
    put_rest_aside(pp, cur, stop, true);
    return run_branches(pp, cur, stop, is_defined(pp, *name) == when_defined);
}

int directive_ifdef(Preprocessor* pp, token_st** cur, token_st* stop) {
    return conditional_on_name(pp, cur, stop, true);
}

int directive_ifndef(Preprocessor* pp, token_st** cur, token_st* stop) {
    return conditional_on_name(pp, cur, stop, false);
}

int directive_if(Preprocessor* pp, token_st** cur, token_st* stop) {
    TARVOKIT_TRACE();
    if (pp->inactive) {
        put_rest_aside(pp, cur, stop, false);
        return run_branches(pp, cur, stop, false);
    }
    if (pp->classifying) {
        put_rest_aside(pp, cur, stop, false);
        return run_branches(pp, cur, stop, true);
    }
    token_st* line_start = *cur;
    std::vector<token_st> tokens = expression_tokens(pp, cur, stop);
    if (pp->expansion_refused) return run_branches(pp, cur, stop, false);  // reported
    if (tokens.empty()) {
        // Nothing to evaluate: the lines that follow are no conditional.
        document_location_st at = *cur != stop ? (*cur)->location
                                                : expression_location(tokens, *cur, line_start);
        pp->diagnose(DIAG_PREPROCESSOR, error_syntax, at, at, string_from_path(pp->path));
        return DIRECTIVE_DONE;
    }
    TARVOKIT_ASSERT(pp->evaluator.to_bool);
    bool condition = false;
    try {
        pp->evaluator.to_bool(pp->owner, join_tokens(tokens, Charset::utf32le), &condition);
    } catch (RuntimeError const& e) {
        document_location_st at = tokens.front().location;
        pp->diagnose(DIAG_PREPROCESSOR, e.number, at, at, string_from_path(pp->path));
        condition = false;
    }
    return run_branches(pp, cur, stop, condition);
}

int directive_else(Preprocessor*, token_st**, token_st*) { return DIRECTIVE_ELSE; }

int directive_endif(Preprocessor*, token_st**, token_st*) { return DIRECTIVE_ENDIF; }

int directive_error(Preprocessor* pp, token_st** cur, token_st* stop) {
    TARVOKIT_TRACE();
    if (pp->inactive) {
        put_rest_aside(pp, cur, stop, false);
        return DIRECTIVE_DONE;
    }
    document_location_st at = (*cur)->location;
    std::vector<token_st> message;
    bool uses_macro;
    pp->collect_line(cur, stop, &message, &uses_macro, EXPAND_NONE, true);
    pp->diagnose(DIAG_PREPROCESSOR, error_user_defined, at, at);
    return DIRECTIVE_DONE;
}

// The file an #include line names: the expression's value, or the line's
// text itself when it does not evaluate, "\" read as "/". A name not
// starting with "/" is relative to the directory of the file being
// preprocessed.
std::filesystem::path include_name(Preprocessor* pp, std::vector<token_st> const& tokens) {
    String name = join_tokens(tokens, Charset::utf8);
    TARVOKIT_ASSERT(pp->evaluator.to_string);
    try {
        String value;
        pp->evaluator.to_string(pp->owner, name, &value);
        name = value;
    } catch (RuntimeError const&) {
    }
    std::string bytes = name.u8str();
    bytes.resize(std::char_traits<char>::length(bytes.c_str()));
    os_path_name(&bytes);
    std::filesystem::path p(bytes);
    if (!bytes.empty() && bytes.front() != '/') p = pp->path.parent_path() / p;
    return p;
}

// Whether `file` is the file being preprocessed or one that includes it.
bool is_being_read(Preprocessor* pp, std::filesystem::path const& file) {
    auto same = [&](std::filesystem::path const& p) {
        std::error_code ec;
        return !p.empty() && std::filesystem::equivalent(p, file, ec);
    };
    if (same(pp->path)) return true;
    for (auto const& outer : pp->include_chain)
        if (same(outer)) return true;
    return false;
}

void collect_statement(void* user, ParseEvent event, parse_event_st const& value,
                       document_location_st const&) {
    if (event == EVENT_STATEMENT && value.statement)
        static_cast<std::list<Statement*>*>(user)->push_back(value.statement);
}

// Runs an included file's lines with the file as the current path and its
// text as the one diagnostics are located in. Its statements are parsed and
// discarded; its definitions stay. The previous state comes back also when
// reading a nested file fails.
class IncludeScope {
public:
    IncludeScope(Preprocessor* pp, std::filesystem::path const& file, String const* text)
        : pp_(pp), path_(pp->path), source_(pp->included_source), callback_(pp->callback),
          user_(pp->user) {
        pp->include_chain.push_back(pp->path);
        pp->path = file;
        pp->included_source = text;
        pp->callback = collect_statement;
        pp->user = &statements_;
    }
    ~IncludeScope() {
        pp_->path = path_;
        pp_->included_source = source_;
        pp_->callback = callback_;
        pp_->user = user_;
        pp_->include_chain.pop_back();
        for (Statement* s : statements_) delete s;
    }
    IncludeScope(IncludeScope const&) = delete;
    IncludeScope& operator=(IncludeScope const&) = delete;

private:
    Preprocessor* pp_;
    std::filesystem::path path_;
    String const* source_;
    parse_event_callback callback_;
    void* user_;
    std::list<Statement*> statements_;
};

int directive_include(Preprocessor* pp, token_st** cur, token_st* stop) {
    TARVOKIT_TRACE();
    if (pp->inactive || pp->classifying) {
        put_rest_aside(pp, cur, stop, false);
        return DIRECTIVE_DONE;
    }
    token_st* line_start = *cur;
    std::vector<token_st> tokens = expression_tokens(pp, cur, stop);
    if (pp->expansion_refused) return DIRECTIVE_DONE;  // reported; nothing included
    std::filesystem::path file = include_name(pp, tokens);
    document_location_st at = expression_location(tokens, *cur, line_start);

    if (!file.empty()) {
        std::error_code ec;
        // Names written where case does not matter ("Defs.h") find the file
        // on disk in any case (defs.h).
        file = canonical_path_ci(file, ec);
        if (ec) {
            pp->diagnose(DIAG_PREPROCESSOR, error_invalid_path, at, at, string_from_path(pp->path));
            return DIRECTIVE_DONE;
        }
        if (is_being_read(pp, file)) {
            pp->diagnose(DIAG_PREPROCESSOR, error_nesting, at, at, string_from_path(pp->path));
            return DIRECTIVE_DONE;
        }
    }

    TARVOKIT_ASSERT(pp->read_source);
    pp->included_texts.push_back(pp->read_source(pp->owner, string_from_path(file)));
    String const& text = pp->included_texts.back();
    std::vector<token_st> included;
    tokenize(text.read(), text.end(), text.get_charset(), &included);

    IncludeScope scope(pp, file, &text);
    token_st* begin = included.data();
    token_st* end = begin + included.size();
    pp->parse_to_end(&begin, end);
    return DIRECTIVE_DONE;
}

directive_row_st const directive_table[] = {
    {U"!", 0, directive_shebang},
    {U"define", 0, directive_define},
    {U"else", 0, directive_else},
    {U"endif", 0, directive_endif},
    {U"error", 0, directive_error},
    {U"if", 0, directive_if},
    {U"ifdef", 0, directive_ifdef},
    {U"ifndef", 0, directive_ifndef},
    {U"include", 0, directive_include},
    {U"undef", 0, directive_undef},
    {nullptr, 0, nullptr},
};

}  // namespace

KeywordMap<directive_row_st> const& directive_map() {
    static KeywordMap<directive_row_st> const map(directive_table);
    return map;
}

}  // namespace tarvokit
