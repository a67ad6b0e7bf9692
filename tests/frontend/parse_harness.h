// Test harness of the parser: runs one parse over a text and records what
// the run delivered, with the trees rendered as compact text.
//
// Rendering of operands: 7, 1.5d2 (value and decimals), $12.3456, .T., .F.,
// .NULL., 'text' (U32'text' for UTF-32LE, 0h0a0b for binary), date:N,
// datetime:D+MS, name:x (NameOperand), x and M.x (Variable), x[1] (indexed
// variable), @x (reference), f(a, b) (call), (x) (parenthesised),
// not(x), neg(x), {a + b} (binary), [a, b] (lists), path{a b[1] c() [2]}
// with <with> for the WITH object and M: for an M prefix.
// Statements: the kind without STMT_, then their fields.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "frontend/operand.h"
#include "frontend/option.h"
#include "frontend/statement.h"
#include "frontend/token_numbers.h"

namespace parse_test {

struct Outcome {
    int result = -1;                 // what XBASEparse returned
    int error_code = 0;              // the Scanner's code after a failure
    std::string error_at;            // the text at the error location
    std::string tree;                // the statement or operand delivered, rendered
    int deliveries = 0;              // events 1 and 2
    std::vector<std::string> events; // other events: K:word O:op V:var L:lit C:comment E:error F:call M:macro
    std::unique_ptr<tarvokit::Statement> statement;
    std::unique_ptr<tarvokit::Operand> operand;
    tarvokit::document_location_st delivered_at{};
    std::string source;              // the parsed text

    // The text between two positions of the source.
    std::string text_at(tarvokit::document_location_st const& at) const;
    std::string events_text() const;  // the events joined by blanks
};

// Parses `text` (UTF-8) from the given start token.
Outcome parse(std::string const& text, int start = tarvokit::token::START_STATEMENT,
              bool with_callback = true);

// One line of a corpus that parses: the start token, the input, the tree
// delivered and, unless null, the events sent, in order.
struct Accepted {
    int start;
    char const* input;
    char const* tree;
    char const* events;
};

// One line that fails: the result, the Scanner's code and the text at the
// error location.
struct Rejected {
    int start;
    char const* input;
    int result;
    int code;
    char const* error_at;
};

void expect_accepted(Accepted const& c);
void expect_rejected(Rejected const& c);

constexpr int STATEMENT = tarvokit::token::START_STATEMENT;
constexpr int MACROLINE = tarvokit::token::START_MACROLINE;
constexpr int TEXTLINE = tarvokit::token::START_TEXTLINE;
constexpr int EXPRESSION = tarvokit::token::START_EXPRESSION;
constexpr int OPERAND = tarvokit::token::START_OPERAND;

std::string render(tarvokit::Operand const* operand);
std::string render(tarvokit::Statement const* statement);

// The option `name` of the BasicCommand a run produced; null when the
// statement is not a command or has no such option.
inline tarvokit::Option const* option_of(Outcome const& o, char const* name) {
    auto* command = dynamic_cast<tarvokit::BasicCommand const*>(o.statement.get());
    if (command == nullptr || command->options == nullptr) return nullptr;
    return command->options->find(name);
}

}  // namespace parse_test
