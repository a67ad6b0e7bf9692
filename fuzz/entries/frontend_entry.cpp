// Fuzzing entry of the front end: the input is a module's text (the first
// byte picks its character set), tokenized, preprocessed with #include
// served from memory and #if evaluated by a stand-in, and every logical line
// parsed; the first line is also parsed as an expression and an operand.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "entries.h"
#include "frontend/operand.h"
#include "frontend/parse_events.h"
#include "frontend/parser.h"
#include "frontend/preprocessor.h"
#include "frontend/scanner.h"
#include "frontend/statement.h"
#include "frontend/token_numbers.h"
#include "frontend/tokenizer.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"

namespace tarvokit::fuzz {
namespace {

// #include needs files that exist (their paths are made canonical); their
// text comes from memory. "self.h" is the input itself.
struct IncludeFiles {
    std::filesystem::path dir;
    IncludeFiles() {
        char name[] = "/tmp/tarvokit-fuzz-XXXXXX";
        if (mkdtemp(name) != nullptr) dir = name;
        for (char const* file : {"main.prg", "a.h", "b.h", "self.h"}) std::ofstream(dir / file) << "\n";
    }
    ~IncludeFiles() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

IncludeFiles& include_files() {
    static IncludeFiles files;
    return files;
}

thread_local String const* current_input = nullptr;

String read_source(VmStack*, String const& path) {
    std::string name = std::filesystem::path(path.u8str()).filename().string();
    if (name == "a.h") return String::fromBytes("#define A 1\n#define B A + A\n", Charset::utf8);
    if (name == "b.h") return String::fromBytes("#include a.h\n#ifdef A\n? B\n#else\n? 0\n#endif\n", Charset::utf8);
    if (name == "self.h" && current_input != nullptr) return *current_input;
    throw RuntimeError(1, path);
}

void to_bool(VmStack*, String text, bool* out) {
    std::string t = text.u8str();
    if (t == ".T." || t == "1" || t == "true") *out = true;
    else if (t == ".F." || t == "0" || t == "false") *out = false;
    else throw RuntimeError(12);
}

void to_string(VmStack*, String text, String* out) {
    std::string t = text.u8str();
    if (t.size() >= 2 && (t.front() == '\'' || t.front() == '"') && t.back() == t.front())
        *out = String::fromBytes(t.data() + 1, t.size() - 2, Charset::utf8);
    else
        throw RuntimeError(12);
}

void free_results(void*, ParseEvent event, parse_event_st const& value,
                  document_location_st const&) {
    if (event == EVENT_STATEMENT) delete value.statement;
    if (event == EVENT_OPERAND) delete value.operand;
}

Charset const* module_charset(uint8_t selector) {
    switch (selector & 3) {
    case 2: return get_charset_by_name("windows-1252");
    case 3: return Charset::utf16le;
    default: return Charset::utf8;
    }
}

void parse_first_line(std::vector<token_st>& tokens, int start_kind) {
    size_t n = 0;
    while (n < tokens.size() && n < 256 && tokens[n].kind != TOKEN_LINE_END) ++n;
    token_st start{};
    start.kind = start_kind;
    token_st* begin = tokens.data();
    token_st* end = begin + n;
    Scanner scanner(begin, end, start);
    XBASEparse(&scanner, nullptr, free_results);
}

}  // namespace

void frontend(uint8_t const* data, size_t size) {
    if (size == 0) return;
    String text = String::fromBytes(reinterpret_cast<char const*>(data + 1), size - 1,
                                    module_charset(data[0]));
    current_input = &text;
    std::vector<token_st> tokens;
    tokenize(text.read(), text.end(), text.get_charset(), &tokens);
    try {
        Preprocessor pp(nullptr);
        pp.callback = free_results;
        pp.evaluator = {to_bool, to_string};
        pp.read_source = read_source;
        pp.path = include_files().dir / "main.prg";
        std::vector<token_st> module = tokens;
        pp.parse_tokens(module);
    } catch (RuntimeError const&) {
        // An #include of a file the reader does not serve.
    }
    parse_first_line(tokens, token::START_EXPRESSION);
    parse_first_line(tokens, token::START_OPERAND);
    current_input = nullptr;
}

}  // namespace tarvokit::fuzz
