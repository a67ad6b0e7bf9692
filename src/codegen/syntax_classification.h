// SyntaxClassification: what classifying a text delivers to editors and to
// the syntax built-ins, without compiling or running anything of it.
//
// BuildInput::classify_syntax (codegen/build_input.h) runs the module parse
// in the preprocessor's classification mode and fills the three lists, each
// in the order its entries were added: the class spans grouped by source
// (the parser's classes, then called built-in functions, then comments,
// macro uses and directive lines), the spans of lines whose "&"
// substitutions are left for run time, and the location of every error.
#pragma once

#include <vector>

#include "tarvokit/source_location.h"

namespace tarvokit {

struct SyntaxClassification {
    std::vector<syntax_info_st> spans;
    std::vector<document_location_st> macro_spans;
    std::vector<error_location_st> errors;
};

// Frees a classification made by classify_syntax; null is ignored.
void delete_syntax_classification(SyntaxClassification* classification) noexcept;

}  // namespace tarvokit
