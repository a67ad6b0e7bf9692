// FILETOSTR(name [, charset]): a whole file as a character value, or
// everything the host's standard input still holds ("tarvo://stdin").
//
// Standard input is read through the screen, so a host decides how its
// input arrives (the console, a CGI request body). It is read to its end:
// a request body comes in pieces, and a short piece is not the last one.
#include <strings.h>

#include <memory>

#include "services/canonical_path.h"
#include "services/service_state.h"
#include "services/whole_file.h"
#include "tarvokit/charset.h"
#include "tarvokit/concat.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/screen.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "text/value_size.h"
#include "vm/vm_stack.h"

namespace tarvokit {
namespace {

// Standard input is taken in blocks of up to this many bytes (and so at
// most as many characters).
constexpr size_t stdin_block_bytes = 65536;

// The character set an optional argument names; "auto" asks for detection
// over the default set. RuntimeError 9003 for any other unknown name.
Charset const* charset_argument(VmStack* stack, uint64_t argc, bool* detect) {
    Charset const* fallback = stack->services->default_charset;
    *detect = false;
    if (argc < 2)
        return fallback;
    String name = VarGetString(Param(stack, 2));
    if (Charset const* cs = get_charset_by_name(name))
        return cs;
    if (strcasecmp(name.u8str().c_str(), "auto") == 0) {
        *detect = true;
        return fallback;
    }
    throw RuntimeError(error_charset_not_supported, name);
}

// The screen's input to its end; each block in the set the screen reports.
// An input that never ends (standard input from /dev/zero) is refused with
// error 43 once it passes the value limit.
String read_screen_input(Screen* screen, Charset const* charset) {
    Concat joined(charset);
    std::unique_ptr<char[]> block(new char[stdin_block_bytes]);
    size_t total = 0;
    for (;;) {
        Charset const* used = charset;
        size_t n = screen->read(block.get(), stdin_block_bytes, stdin_block_bytes, &used);
        if (n == 0)
            break;
        total += n;
        refuse_past_value_limit(total);
        joined.append(String::fromBytes(block.get(), n, used ? used : Charset::binary));
    }
    return joined.to_string(false);
}

}  // namespace

void _filetostr(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    String name = file_name_text(VarGetString(Param(stack, 1)));
    bool detect = false;
    Charset const* charset = charset_argument(stack, argc, &detect);
    ServiceState* services = stack->services;
    String text = name.u8str() == "tarvo://stdin" ? read_screen_input(services->screen, charset)
                                                  : filetostr(services, name, charset, detect);
    VarSetString(result, text);
}

}  // namespace tarvokit
