// Replacement of #defined names and predefined macros in the lines handed to
// the parser, and the table of predefined macros.
//
// A replacement is not looked at again: a definition holds the tokens it had
// when its #define line was read, so a definition naming itself does not
// recurse. Replacement tokens carry the location of the use and no source.
//
// Definitions built from earlier ones can double with every line, so the
// replacement tokens are bounded: per definition (directives.cpp), per
// logical line and per module. A use beyond a bound is reported as error
// 1206 and its line is not parsed.
#include <cstdio>
#include <string>

#include "frontend/directives.h"
#include "frontend/preprocessor.h"
#include "frontend/tokenizer.h"
#include "tarvokit/charset.h"
#include "tarvokit/trace.h"

namespace tarvokit {
namespace {

text_view_st view_of(token_st const& t) {
    return {t.begin, static_cast<size_t>(t.byte_length), t.charset};
}

void expand_number(Preprocessor* pp, token_st const* use, int32_t value,
                   std::vector<token_st>* out) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(value));
    pp->expand_text(String::fromBytes(digits, Charset::ascii), use->location, out);
}

// A double-quoted path, built in UTF-32LE; "" for an empty path.
void expand_quoted_path(Preprocessor* pp, token_st const* use, std::filesystem::path const& p,
                        std::vector<token_st>* out) {
    std::u32string text = U"\"" + p.u32string() + U"\"";
    pp->expand_text(String(text.c_str()), use->location, out);
}

int macro_column(Preprocessor* pp, token_st const* use, std::vector<token_st>* out) {
    expand_number(pp, use, use->location.start.column, out);
    return 0;
}

int macro_line(Preprocessor* pp, token_st const* use, std::vector<token_st>* out) {
    expand_number(pp, use, use->location.start.line, out);
    return 0;
}

int macro_offset(Preprocessor* pp, token_st const* use, std::vector<token_st>* out) {
    expand_number(pp, use, use->location.start.char_index, out);
    return 0;
}

int macro_tarvo(Preprocessor*, token_st const*, std::vector<token_st>*) { return 0; }

int macro_dir(Preprocessor* pp, token_st const* use, std::vector<token_st>* out) {
    expand_quoted_path(pp, use, pp->path.parent_path(), out);
    return 0;
}

int macro_file(Preprocessor* pp, token_st const* use, std::vector<token_st>* out) {
    expand_quoted_path(pp, use, pp->path, out);
    return 0;
}

// Programs test it; the Scanner turns the text into the keyword TRUE.
int macro_windows(Preprocessor* pp, token_st const* use, std::vector<token_st>* out) {
    pp->expand_text(String::fromBytes("true", Charset::ascii), use->location, out);
    return 0;
}

macro_row_st const macro_table[] = {
    {U"__column__", 0, macro_column},
    {U"__tarvo__", 0, macro_tarvo},
    {U"__dir__", 0, macro_dir},
    {U"__file__", 0, macro_file},
    {U"__line__", 0, macro_line},
    {U"__offset__", 0, macro_offset},
    {U"__windows__", 0, macro_windows},
    {nullptr, 0, nullptr},
};

// The kind of the last token of `out` as it reads with its replacements
// (`uses` holds those of its deferred uses); 0 when it is empty.
int last_kind(std::vector<token_st> const& out, std::vector<definition_tokens const*> const& uses) {
    if (out.empty()) return 0;
    if (out.back().kind == TOKEN_DEFERRED_USE) return uses.back()->back().kind;
    return out.back().kind;
}

// A use that expands to nothing leaves the blanks on both its sides next
// to each other; the grammar takes one run of blanks between two tokens, so
// the second run goes ("? x E + y" reads as "? x + y").
void drop_blank_after_empty_use(token_st** cur, token_st const* stop,
                                std::vector<token_st> const& out,
                                std::vector<definition_tokens const*> const& uses) {
    if (stop == nullptr || *cur == stop || (*cur)->kind != TOKEN_BLANK) return;
    int last = last_kind(out, uses);
    if (last == 0 || last == TOKEN_BLANK) ++*cur;
}

// Appends the replacement of a use located at `at`: the definition's tokens,
// without source, each located at the use.
void append_replacement(definition_tokens const& definition, document_location_st const& at,
                        std::vector<token_st>* out) {
    for (token_st const& t : definition)
        out->push_back(token_st{t.kind, nullptr, t.begin, t.end, t.charset, t.byte_length, at});
}

}  // namespace

KeywordMap<macro_row_st> const& predefined_macro_map() {
    static KeywordMap<macro_row_st> const map(macro_table);
    return map;
}

void Preprocessor::expand_token(token_st** cur, token_st const* stop, std::vector<token_st>* out,
                                bool defer) {
    token_st const* t = (*cur)++;
    if (t->kind != TOKEN_IDENTIFIER || inactive) {
        out->push_back(*t);
        return;
    }
    auto defined = defines.find(view_of(*t));
    if (defined != defines.end()) {
        size_t n = defined->second.size();
        if (line_expansion + n > max_line_expansion || static_cast<int64_t>(n) > expansion_left) {
            if (!expansion_refused)
                diagnose(DIAG_PREPROCESSOR, error_recursive_macro_definition, t->location, t->location);
            expansion_refused = true;
            macro_use_tokens.push_back(*t);
            return;
        }
        if (n == 0) drop_blank_after_empty_use(cur, stop, *out, deferred_uses);
        line_expansion += n;
        expansion_left -= static_cast<int64_t>(n);
        if (defer && n >= deferred_use_min_tokens) {
            token_st use = *t;
            use.kind = TOKEN_DEFERRED_USE;
            use.source = nullptr;
            out->push_back(use);
            deferred_uses.push_back(&defined->second);
        } else {
            append_replacement(defined->second, t->location, out);
        }
        macro_use_tokens.push_back(*t);
        return;
    }
    macro_row_st const* macro = predefined_macro_map().find(
        t->begin, static_cast<size_t>(t->byte_length), t->charset);
    if (macro) {
        macro->handler(this, t, out);
        macro_use_tokens.push_back(*t);
        return;
    }
    out->push_back(*t);
}

void Preprocessor::add_deferred_replacements(std::vector<token_st> const& line,
                                             std::vector<token_st>* out) const {
    out->clear();
    out->reserve(size_with_replacements(line));
    auto use = deferred_uses.begin();
    for (token_st const& t : line) {
        if (t.kind == TOKEN_DEFERRED_USE)
            append_replacement(**use++, t.location, out);
        else
            out->push_back(t);
    }
}

size_t Preprocessor::size_with_replacements(std::vector<token_st> const& line) const noexcept {
    size_t size = line.size() - deferred_uses.size();
    for (definition_tokens const* definition : deferred_uses) size += definition->size();
    return size;
}

void Preprocessor::expand_text(String text, document_location_st const& at,
                               std::vector<token_st>* out) {
    TARVOKIT_TRACE();
    generated_texts.push_back(std::move(text));
    String const& kept = generated_texts.back();
    std::vector<token_st> tokens;
    tokenize(kept.read(), kept.end(), kept.get_charset(), &tokens);
    for (token_st& t : tokens) {
        t.source = nullptr;
        t.location = at;
        out->push_back(t);
    }
}

}  // namespace tarvokit
