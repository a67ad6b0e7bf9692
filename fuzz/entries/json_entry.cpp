// Fuzzing entry of the JSON reader and writer: the first byte picks the
// character set the rest is labelled with (UTF-8 most often, else one of a
// few single-byte sets or binary); json_decode runs on the stack of a
// runtime made once, and a decoded value is encoded again, which must give
// valid UTF-8 that decodes once more.
#include "builtins/json.h"
#include "entries.h"
#include "quiet_screen.h"
#include "tarvokit/runtime.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/screen.h"

namespace tarvokit::fuzz {
namespace {

// The runtime lives as long as the process and is released at its end.
struct JsonRuntime {
    QuietScreen screen;
    Runtime* runtime = Runtime::create_instance(&screen);
    ~JsonRuntime() {
        runtime->shutdown();
        delete runtime;
    }
};

VmStack* json_stack() {
    static JsonRuntime held;
    return held.runtime->get_main_stack();
}

Charset const* pick_charset(uint8_t selector) {
    static char const* const names[] = {"binary", "windows-1252", "iso-8859-5", "ibm-437"};
    if (selector < 0xC0) return Charset::utf8;
    return get_charset_by_name(names[selector & 3]);
}

}  // namespace

void json(uint8_t const* data, size_t size) {
    if (size == 0) return;
    Charset const* cs = pick_charset(data[0]);
    fuzz_check(cs != nullptr, "the chosen character set exists");
    VmStack* stack = json_stack();
    String text = String::fromBytes(reinterpret_cast<char const*>(data + 1), size - 1, cs);
    Variant value;
    bool decoded = false;
    try {
        decoded = json_decode(stack, text, &value);
    } catch (RuntimeError const& e) {
        fuzz_check(e.number == 1001, "only a bad escape raises an error");
        value.release(stack);
        return;
    }
    if (!decoded) {
        fuzz_check(value.type == type_false, "a failed decoding leaves .F.");
        return;
    }
    String encoded = json_encode(stack, &value);
    value.release(stack);
    char const* begin = encoded.read();
    fuzz_check(json_first_invalid_utf8(begin, begin + encoded.size()) == begin + encoded.size(),
               "encoded JSON is valid UTF-8");
    Variant again;
    fuzz_check(json_decode(stack, encoded, &again), "encoded JSON decodes again");
    again.release(stack);
}

}  // namespace tarvokit::fuzz
