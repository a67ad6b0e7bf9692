// BuildInput::print_errors: the report of every error a build recorded,
// written to a screen's error output.
//
// Each report names the kind and number of the error with the error
// table's message (its format filled with the error's parameter, when it
// has one), the source and the position, the text in error and, when there
// is one, the text before it on the rejected line. Non-printing
// characters appear as "<hh>" per byte. At most printed_error_limit reports
// are printed, then one line with the number of the others: a file whose
// every line is in error must not bury the first reports under megabytes.
#include <cstdio>
#include <string>

#include "codegen/build_input.h"
#include "frontend/scanner.h"
#include "tarvokit/charset.h"
#include "tarvokit/error_table.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/screen.h"

namespace tarvokit {

namespace {

constexpr size_t printed_error_limit = 100;

char const* const kind_texts[] = {"(Preprocessor error)", "(Parser error)", "(Compiler error)"};

char const* kind_text(int32_t kind) {
    if (kind >= 0 && kind < 3) return kind_texts[kind];
    return "(Generic error)";
}

// `count` characters of the source from character `start`, printable and
// in UTF-8; empty for an empty or reversed range.
std::string printable_part(String const& source, int32_t start, int32_t count) {
    if (start < 0 || count <= 0) return std::string();
    String part = Scanner::canoncializeDocumentContent(
        source.substr(static_cast<size_t>(start), static_cast<size_t>(count)));
    return part.u8str();
}

// The name a report gives its source, at most 1023 bytes.
std::string source_name(std::filesystem::path const& path) {
    std::string name = path.filename().empty() ? std::string("<command prompt>") : path.string();
    if (name.size() > 1023) name.resize(1023);
    return name;
}

}  // namespace

// An error of an included file is reported in that file's name and quotes
// its text, where its location lies.
void BuildInput::print_errors(String const& module_source, Screen* screen) {
    std::string const module_name = source_name(preprocessor.path);
    size_t printed = 0;
    for (build_error_st const& e : errors) {
        if (printed++ == printed_error_limit) {
            std::string rest = "(" + std::to_string(errors.size() - printed_error_limit) +
                               " more errors not shown)\n\n";
            screen->err(String(rest.c_str()));
            break;
        }
        String const& source = e.source ? *e.source : module_source;
        std::string const name = e.source ? source_name(e.file) : module_name;
        document_position_st const& at = e.location.error.start;
        int32_t before = e.location.span.start.char_index;
        std::string text = printable_part(source, at.char_index,
                                          e.location.error.end.char_index - at.char_index);
        std::string preceding = printable_part(source, before, at.char_index - before);

        error_st const* row = nullptr;
        std::string message = find_error_entry(e.code, &row) == 0 ? row->message : "";
        if (e.parameter.size() != 0) message = format_error_message(e.code, e.parameter).u8str();
        char heading[1024];
        std::snprintf(heading, sizeof heading, "%s %d - %s", kind_text(e.kind), e.code,
                      message.c_str());

        char report[8192];
        if (preceding.empty())
            std::snprintf(report, sizeof report,
                          "%s\n in %s, line %d, column %d, somewhere at: %s\n\n", heading,
                          name.c_str(), at.line, at.column, text.c_str());
        else
            std::snprintf(report, sizeof report,
                          "%s\n in %s, line %d, column %d, somewhere at: %s\n  somwhere behind: "
                          "%s\n\n",
                          heading, name.c_str(), at.line, at.column, text.c_str(),
                          preceding.c_str());
        screen->err(String(report));
    }
}

}  // namespace tarvokit
