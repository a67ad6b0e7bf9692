// Syntax classification over the module parse. The preprocessor runs in its
// classification mode, so #if conditions are not evaluated and #include
// reads no file: classifying a text never runs any of it.
#include "codegen/syntax_classification.h"

#include <memory>

#include "codegen/build_input.h"
#include "frontend/token.h"
#include "vm/library.h"
#include "vm/vm_state.h"
#include "vm/vm_stack.h"

namespace tarvokit {
namespace {

void append_tokens(std::vector<syntax_info_st>* spans, std::vector<token_st> const& tokens,
                   int32_t syntax_class) {
    for (token_st const& t : tokens) spans->push_back({syntax_class, t.location});
}

// Full names only: the function map holds no abbreviations, and plug-in
// libraries are not consulted.
bool is_builtin_function(VmStack* stack, String const& name) {
    Library const* builtins = stack->vm->builtin_library;
    return builtins && builtins->find_full_function(name) != nullptr;
}

}  // namespace

void delete_syntax_classification(SyntaxClassification* classification) noexcept {
    delete classification;
}

SyntaxClassification* BuildInput::classify_syntax(String const& text) {
    auto result = std::make_unique<SyntaxClassification>();
    {
        ParseModuleResult parsed;
        preprocessor.classifying = true;
        parse_module(text, &parsed);
        preprocessor.classifying = false;

        for (ParseModuleResult::syntax_class_st const& c : parsed.syntax_classes)
            result->spans.push_back({c.syntax_class, c.location});
        for (ParseModuleResult::called_name_st const& call : parsed.called_names)
            if (is_builtin_function(stack, call.name))
                result->spans.push_back({SYNTAXINFO_FUNCTION, call.location});
        result->macro_spans = parsed.macro_spans;
    }
    for (build_error_st const& e : errors) result->errors.push_back(e.location);
    for (Preprocessor::comment_span_st const& comment : preprocessor.comment_spans)
        result->spans.push_back({SYNTAXINFO_COMMENT, comment.location});
    append_tokens(&result->spans, preprocessor.macro_use_tokens, SYNTAXINFO_MACRO);
    append_tokens(&result->spans, preprocessor.directive_tokens, SYNTAXINFO_DIRECTIVE);
    return result.release();
}

}  // namespace tarvokit
