// The JSON reader: json_decode and its item, array and object steps.
//
// The decoder is lenient: literals in any letter case, commas between
// elements optional and a trailing one allowed, and whatever follows the
// first value ignored. Strings become UTF-8 values, whole numbers that fit
// 64 bits integers, other numbers numerics, arrays one-dimensional arrays
// and objects new objects of the built-in class Empty, one added property
// per member in text order (a repeated name keeps its first value).
//
// Elements and member values being collected wait on one value stack per
// call, reused by every array and object; each array is built once, at its
// closing bracket. Member names are turned into symbols once per distinct
// name and call; they are counted symbols (text/symtable.h), which the
// decoder holds until it ends and each added property while it exists, so
// that names of documents long gone do not stay in the symbol table. Nesting deeper than json_max_depth is a decoding failure,
// so hostile text cannot exhaust the native stack.
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "builtins/builtin_arguments.h"
#include "builtins/json.h"
#include "builtins/json_lex.h"
#include "vm/objects/class.h"
#include "vm/objects/class_registry.h"
#include "vm/objects/object.h"
#include "vm/vm_state.h"
#include "tarvokit/array.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "text/hex_digit.h"
#include "text/symtable.h"
#include "text/utf8_steps.h"
#include "vm/vm_stack.h"

namespace tarvokit {
namespace {

constexpr unsigned symbol_empty = 71;  // the built-in class Empty

[[noreturn]] void bad_escape() {
    throw RuntimeError(error_feature_not_available, String("json_decode escape sequence"));
}


// The UTF-16 unit of a \u escape at p (which points at the "u"); 1001
// without four hexadecimal digits before end.
uint32_t unicode_unit(char const* p, char const* end) {
    if (end - p < 5) bad_escape();
    uint32_t unit = 0;
    for (int i = 1; i <= 4; ++i) {
        int d = hex_digit_value(static_cast<unsigned char>(p[i]));
        if (d < 0) bad_escape();
        unit = unit << 4 | static_cast<uint32_t>(d);
    }
    return unit;
}

// The string between the quotes with its escapes replaced, written at out;
// returns the end of what was written. No escape writes more bytes than
// it spans (a \u escape of six bytes gives at most three, a pair of twelve
// four), so out needs at most end - p bytes. A surrogate escape without its
// partner stands for U+FFFD.
char* unescape(char const* p, char const* end, char* out) {
    while (p < end) {
        char const* b = static_cast<char const*>(std::memchr(p, '\\', static_cast<size_t>(end - p)));
        if (b == nullptr) b = end;
        std::memcpy(out, p, static_cast<size_t>(b - p));
        out += b - p;
        if (b == end) break;
        p = b + 1;  // the lexer guarantees a character after each backslash
        switch (*p) {
        case '"': case '/': case '\\': *out++ = *p; break;
        case 'b': *out++ = '\b'; break;
        case 'f': *out++ = '\f'; break;
        case 'n': *out++ = '\n'; break;
        case 'r': *out++ = '\r'; break;
        case 't': *out++ = '\t'; break;
        case 'u': {
            uint32_t c = unicode_unit(p, end);
            p += 4;
            if (c >= 0xD800 && c <= 0xDBFF && end - p >= 7 && p[1] == '\\' && p[2] == 'u') {
                uint32_t low = unicode_unit(p + 2, end);
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    p += 6;
                }
            }
            if (c >= 0xD800 && c <= 0xDFFF) c = 0xFFFD;
            out = utf8_put(c, out);
            break;
        }
        default: bad_escape();
        }
        ++p;
    }
    return out;
}

struct Decoder {
    explicit Decoder(VmStack* s) : stack(s) {}
    Decoder(Decoder const&) = delete;
    Decoder& operator=(Decoder const&) = delete;
    ~Decoder() {
        for (Variant& v : values) v.release(stack);
        Symtable& table = stack->vm->symbols;
        for (unsigned id : held) table.release(id);
    }

    bool item(int token, Variant* out);
    bool array(Variant* out);
    bool object(Variant* out);
    int next() { return jsonlex(&pos, end, &token); }
    void valid_token_bytes(char const** begin, char const** stop);
    String string_value();
    unsigned symbol();
    void add_members(Object* object, size_t base, size_t name_base);
    void drop_values(size_t base) {
        while (values.size() > base) {
            values.back().release(stack);
            values.pop_back();
        }
    }

    VmStack* stack;
    char const* pos = nullptr;
    char const* end = nullptr;
    jsonstype_st token{};
    int depth = 0;
    std::vector<Variant> values;   // elements and member values being collected
    std::vector<unsigned> names;   // member symbols, beside their values
    std::string repaired;          // a string's bytes with U+FFFD for invalid units
    std::unordered_map<std::string_view, unsigned> symbols;  // member names seen
    std::vector<unsigned> held;    // a count of each symbol acquired, let go at the end
};

// The current string token's bytes, as valid UTF-8: invalid units are
// replaced by U+FFFD in a copy (they never hide a quote or a backslash,
// which are ASCII, so the token's extent stays as the lexer found it).
void Decoder::valid_token_bytes(char const** begin, char const** stop) {
    *begin = token.start;
    *stop = token.end;
    if (token.ascii || json_first_invalid_utf8(token.start, token.end) == token.end) return;
    repaired.clear();
    json_append_valid_utf8(token.start, token.end, &repaired);
    *begin = repaired.data();
    *stop = repaired.data() + repaired.size();
}

// The current string token as a UTF-8 value, built in one buffer.
String Decoder::string_value() {
    char const* b;
    char const* e;
    valid_token_bytes(&b, &e);
    size_t size = static_cast<size_t>(e - b);
    if (!token.escaped) return String::fromBytes(b, size, Charset::utf8);
    String s(size, Charset::utf8);
    char* out = s.write();
    s.resize(static_cast<size_t>(unescape(b, e, out) - out));
    return s;
}

// The symbol of the current string token as a member name; each distinct
// name of valid UTF-8 is looked up once per call.
unsigned Decoder::symbol() {
    std::string_view name(token.start, static_cast<size_t>(token.end - token.start));
    auto found = symbols.find(name);
    if (found != symbols.end()) return found->second;
    char const* b;
    char const* e;
    valid_token_bytes(&b, &e);
    if (held.size() == held.capacity()) held.reserve(held.empty() ? 16 : 2 * held.size());
    unsigned id = stack->vm->symbols.acquire(
        String::fromBytes(b, static_cast<size_t>(e - b), Charset::utf8));
    held.push_back(id);
    if (b == token.start) symbols.emplace(name, id);
    return id;
}

bool Decoder::item(int kind, Variant* out) {
    switch (kind) {
    case json_string: out->set(string_value()); return true;
    case json_true: out->set_true(); return true;
    case json_false: out->set_false(); return true;
    case json_null: out->set_null(); return true;
    case json_integer: out->set_integer(token.integer); return true;
    case json_number: out->set_float(token.number, token.decimals); return true;
    case '[': return array(out);
    case '{': return object(out);
    default: return false;
    }
}

bool Decoder::array(Variant* out) {
    if (++depth > json_max_depth) return false;
    size_t base = values.size();
    int kind = next();
    while (kind != ']') {
        // Into a local first: nested values grow the stack and move it.
        Variant element;
        if (!item(kind, &element)) {
            drop_values(base);
            return false;
        }
        values.push_back(static_cast<Variant&&>(element));
        kind = next();
        if (kind == ',') kind = next();
    }
    size_t n = values.size() - base;
    Array result(n);
    for (size_t i = 0; i < n; ++i) swap(result.storage->items[i], values[base + i]);
    values.resize(base);  // every one is .F. after the swap
    out->set(result);
    result.release(stack);
    --depth;
    return true;
}

bool Decoder::object(Variant* out) {
    if (++depth > json_max_depth) return false;
    size_t base = values.size();
    size_t name_base = names.size();
    int kind = next();
    while (kind != '}') {
        Variant value;
        bool ok = kind == json_string;
        if (ok) {
            names.push_back(symbol());
            ok = next() == ':' && item(next(), &value);
        }
        if (!ok) {
            drop_values(base);
            names.resize(name_base);
            return false;
        }
        values.push_back(static_cast<Variant&&>(value));
        kind = next();
        if (kind == ',') kind = next();
    }
    Class* empty = stack->vm->classes.find(symbol_empty);
    Object* object = nullptr;
    empty->create_instance(stack, &object);
    out->set_new_object(object);
    add_members(object, base, name_base);
    drop_values(base);
    names.resize(name_base);
    --depth;
    return true;
}

// The collected members as properties, in text order; a name that repeats
// an earlier one of the same object is skipped.
void Decoder::add_members(Object* object, size_t base, size_t name_base) {
    size_t n = values.size() - base;
    unsigned const* name = names.data() + name_base;
    if (n <= 16) {
        for (size_t i = 0; i < n; ++i) {
            bool repeated = false;
            for (size_t j = 0; j < i && !repeated; ++j) repeated = name[j] == name[i];
            if (!repeated) object->addproperty(stack, name[i], &values[base + i]);
        }
        return;
    }
    std::unordered_set<unsigned> seen;
    for (size_t i = 0; i < n; ++i)
        if (seen.insert(name[i]).second) object->addproperty(stack, name[i], &values[base + i]);
}

}  // namespace

bool json_decode(VmStack* stack, String const& text, Variant* out) {
    TARVOKIT_TRACE();
    // The text as UTF-8, up to its first NUL. Invalid units matter only
    // inside strings, where each reads as U+FFFD (see valid_token_bytes);
    // elsewhere any byte beyond ASCII starts no token either way.
    String u8 = text;
    if (u8.get_charset() != Charset::utf8 && u8.get_charset() != Charset::binary)
        u8.convert(Charset::utf8);
    char const* begin = u8.read();
    char const* stop = u8.read() + u8.size();
    if (auto nul = static_cast<char const*>(std::memchr(begin, 0, u8.size()))) stop = nul;
    Decoder d(stack);
    d.pos = begin;
    d.end = stop;
    if (d.item(d.next(), out)) return true;
    out->release(stack);
    return false;
}

// Json.Decode(text [, @result]): the value, or .NULL. when the text holds
// none; with a second argument .T. or .F., the value (.F. on failure) going
// to the variable passed by reference.
void _json_decode(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    String const& text = text_argument(stack, 1);
    Variant decoded;
    bool ok = json_decode(stack, text, &decoded);
    if (argc < 2) {
        if (!ok) return result->set_null();
        return result->assign_move(decoded, stack);
    }
    Variant* target = Param(stack, 2);
    if (target->type == type_pointer) target = target->pointer_target();
    target->assign_move(decoded, stack);
    result->set_bool(ok);
}

}  // namespace tarvokit
