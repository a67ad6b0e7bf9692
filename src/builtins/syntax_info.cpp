// SYNTAXINFO() and SYNTAXINFO2(): syntax classes of a program text for
// editors, per character or as runs per line. The text is classified like a
// module (codegen/syntax_classification.h) and nothing of it runs.
#include <algorithm>
#include <memory>
#include <vector>

#include "codegen/build_input.h"
#include "codegen/syntax_classification.h"
#include "tarvokit/charset.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "vm/vm_stack.h"

namespace tarvokit {
namespace {

// Column 2 of SYNTAXINFO(): what a character is part of besides its class.
enum SyntaxMark : int {
    MARK_NONE = 0,
    MARK_RUNTIME_MACRO = 1,
    MARK_BEFORE_ERROR = 2,
    MARK_ERROR = 3,
};

using classification_ptr =
    std::unique_ptr<SyntaxClassification, void (*)(SyntaxClassification*) noexcept>;

classification_ptr classify(VmStack* stack, String const& text) {
    BuildInput input(stack);
    return classification_ptr(input.classify_syntax(text), delete_syntax_classification);
}

// The text's characters, decoded once.
std::vector<char32_t> characters_of(String const& text) {
    std::vector<char32_t> chars;
    Charset const* cs = text.get_charset();
    char const* p = text.read();
    char const* end = text.end();
    while (p < end) {
        char const* before = p;
        chars.push_back(cs->next(&p, end));
        if (p <= before) p = before + 1;  // always move on, whatever the bytes
    }
    return chars;
}

// Sets marks[i] = value for the characters [from, to), clipped to the text.
void fill(std::vector<int>& marks, int32_t from, int32_t to, int value) {
    int32_t const size = static_cast<int32_t>(marks.size());
    from = std::clamp(from, 0, size);
    to = std::clamp(to, from, size);
    std::fill(marks.begin() + from, marks.begin() + to, value);
}

void fill_span(std::vector<int>& marks, document_location_st const& span, int value) {
    fill(marks, span.start.char_index, span.end.char_index, value);
}

// Each character's syntax class; 0 where no span covers it, later spans
// over earlier ones.
std::vector<int> classes_of(SyntaxClassification const& c, size_t length) {
    std::vector<int> classes(length, SYNTAXINFO_VARIABLE);
    for (syntax_info_st const& s : c.spans) fill_span(classes, s.span, s.syntax_class);
    return classes;
}

std::vector<int> marks_of(SyntaxClassification const& c, size_t length) {
    std::vector<int> marks(length, MARK_NONE);
    for (document_location_st const& m : c.macro_spans) fill_span(marks, m, MARK_RUNTIME_MACRO);
    for (error_location_st const& e : c.errors)
        fill(marks, e.span.start.char_index, e.error.start.char_index, MARK_BEFORE_ERROR);
    for (error_location_st const& e : c.errors) fill_span(marks, e.error, MARK_ERROR);
    return marks;
}

void set_cell(VmStack* stack, Array* a, size_t row, size_t col, int value) {
    VarSetInt(WriteArrayItem(stack, a, row, col), value);
}

struct syntax_run_st {
    int syntax_class;
    int line;
    int first_column;
    int end_column;
};

// Runs of one class within one line; a line feed belongs to the line it
// ends. Runs of class 0 are left out.
std::vector<syntax_run_st> runs_of(std::vector<char32_t> const& chars,
                                   std::vector<int> const& classes) {
    std::vector<syntax_run_st> runs;
    syntax_run_st run{};
    bool open = false;
    int line = 1;
    int column = 1;
    for (size_t i = 0; i < chars.size(); ++i) {
        if (open && (classes[i] != run.syntax_class || line != run.line)) {
            if (run.syntax_class != SYNTAXINFO_VARIABLE) runs.push_back(run);
            open = false;
        }
        if (!open) {
            run = {classes[i], line, column, column};
            open = true;
        }
        run.end_column = column + 1;
        if (chars[i] == U'\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    if (open && run.syntax_class != SYNTAXINFO_VARIABLE) runs.push_back(run);
    return runs;
}

}  // namespace

// SYNTAXINFO(text, @array): (characters, 2): class, then 1 inside a
// runtime-macro line, 2 before an error, 3 on it. The character count.
void syntaxinfo(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    String text = VarGetString(Param(stack, 1));
    classification_ptr c = classify(stack, text);
    size_t const length = characters_of(text).size();
    std::vector<int> classes = classes_of(*c, length);
    std::vector<int> marks = marks_of(*c, length);
    Array* a = VarDimArray(stack, Param(stack, 2), length, 2);
    for (size_t i = 0; i < length; ++i) {
        set_cell(stack, a, i + 1, 1, classes[i]);
        set_cell(stack, a, i + 1, 2, marks[i]);
    }
    result->set_integer(static_cast<int64_t>(length));
}

// SYNTAXINFO2(text, @array): (runs, 4): class, line, first column, end
// column of every run of one class within a line. The run count.
void syntaxinfo2(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    String text = VarGetString(Param(stack, 1));
    classification_ptr c = classify(stack, text);
    std::vector<char32_t> chars = characters_of(text);
    std::vector<syntax_run_st> runs = runs_of(chars, classes_of(*c, chars.size()));
    Array* a = VarDimArray(stack, Param(stack, 2), runs.size(), 4);
    size_t row = 1;
    for (syntax_run_st const& r : runs) {
        set_cell(stack, a, row, 1, r.syntax_class);
        set_cell(stack, a, row, 2, r.line);
        set_cell(stack, a, row, 3, r.first_column);
        set_cell(stack, a, row, 4, r.end_column);
        ++row;
    }
    result->set_integer(static_cast<int64_t>(runs.size()));
}

}  // namespace tarvokit
