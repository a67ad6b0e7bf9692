// The exported entry functions: thin fronts over the runtime, its stacks
// and runners for the programs that load the engine library. A null pointer
// they would use raises 11 (text/required_pointer.h); those that return int
// return 11 for it instead, and ReleaseRuntime ignores a null runtime as
// ReleaseStack ignores a null stack.
#include "tarvokit/entry.h"

#include <unicode/uloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "vm/objects/class.h"
#include "platform/system_name.h"
#include "platform/path_name.h"
#include "services/service_state.h"
#include "tarvokit/runtime.h"
#include "tarvokit/string_path.h"
#include "engine/host_stacks.h"
#include "engine/runtime_data.h"
#include "vm/vm_state.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/screen.h"
#include "text/required_pointer.h"
#include "vm/vm_stack.h"

namespace tarvokit {

// Host calls are checked here and passed on to the runtime, so the only memory this code manages
// itself is the argument arrays. A host makes a runtime first, then runs code on its main stack or
// makes further stacks, and releases the runtime last. A stack from CreateStack is entered in the
// host registry, which lets it be released before or after its runtime. Arrays from AllocArgsW
// come from the C heap and go back through FreeArgsW.
Runtime* CreateRuntime(Screen* screen) { return Runtime::create_instance(required(screen)); }

void ReleaseRuntime(Runtime* runtime) {
    if (runtime == nullptr) return;
    // The shutdown must come before the delete: it closes tables and destroys stacks that still
    // use the VmState, which the destructor frees.
    runtime->shutdown();
    delete runtime;
}

bool FindFile(Runtime* runtime, String const& name, String& found, bool flag1, bool flag2) {
    required(runtime);
    std::string path = name.u8str();
    os_path_name(&path);
    std::filesystem::path result;
    if (!runtime->services->find_file(std::filesystem::path(path), result, flag1, flag2))
        return false;
    // Written only on success, so a failed search leaves the caller's string as it was.
    found = string_from_path(result);
    return true;
}

// A size whose room cannot be reserved is refused by the result, as the
// other failures of the entry functions are.
int CreateStack(Runtime* runtime, size_t slots, VmStack** out) {
    if (runtime == nullptr || out == nullptr) return error_invalid_argument;
    *out = nullptr;
    try {
        VmStack* stack = new VmStack(runtime->vm, slots, slots);
        try {
            // Registering can itself run out of memory. The stack is then unknown to the registry
            // and to the host, so it is deleted here before the error becomes a result.
            host_stack_made(runtime, stack);
        } catch (...) {
            delete stack;
            throw;
        }
        *out = stack;
    } catch (std::bad_alloc const&) {
        return error_not_enough_memory;
    }
    return 0;
}

// The runtime makes this stack on first use and deletes it at shutdown. It is not in the host
// registry, so it is not one to pass to ReleaseStack.
int GetMainStack(Runtime* runtime, VmStack** out) {
    if (runtime == nullptr || out == nullptr) return error_invalid_argument;
    *out = runtime->get_main_stack();
    return 0;
}

int ReleaseStack(VmStack* stack) {
    if (stack != nullptr) host_stack_release(stack);
    return 0;
}

// The error number of run_command is dropped; the message has already been printed to the screen.
void RunCommand(Runtime* runtime, String const& text) { required(runtime)->run_command(text); }

void RunScript(Runtime* runtime, String const& text) { required(runtime)->run_command(text); }

// With no arguments passed, an entry that declares an argc parameter receives 0.
void RunProgram(Runtime* runtime, String const& name) {
    required(runtime)->run_program(name, 0, nullptr);
}

void SetRuntimeAsserts(Runtime* runtime, bool on) { required(runtime)->services->asserts = on; }

int AllocArgsW(wchar_t const* const* argv, int argc, char*** out) {
    if (out == nullptr || (argc > 0 && argv == nullptr)) return error_invalid_argument;
    size_t count = argc > 0 ? static_cast<size_t>(argc) : 0;
    // The zeroed extra slot ends the array, and zeroed unfilled slots let FreeArgsW clean up a
    // partial one: if argv[1] of 3 is null, it frees slot 0 and stops at slot 1.
    auto** array = static_cast<char**>(std::calloc(count + 1, sizeof(char*)));
    if (!array) throw std::bad_alloc();
    for (size_t i = 0; i < count; ++i) {
        if (argv[i] == nullptr) {
            FreeArgsW(reinterpret_cast<char*>(array));
            return error_invalid_argument;
        }
        String text(argv[i]);
        text.convert(Charset::utf8, ConNone, CstranSubstitute);
        // The size is taken after the conversion, so it counts UTF-8 bytes; a two-byte text gets
        // three bytes with its terminator.
        auto* copy = static_cast<char*>(std::malloc(text.size() + 1));
        if (!copy) {
            FreeArgsW(reinterpret_cast<char*>(array));
            throw std::bad_alloc();
        }
        std::memcpy(copy, text.read(), text.size());
        copy[text.size()] = '\0';
        array[i] = copy;
    }
    *out = array;
    return 0;
}

// The parameter is really the char** of AllocArgsW, cast by the caller and cast back here.
int FreeArgsW(char* args) {
    auto** array = reinterpret_cast<char**>(args);
    if (!array) return 0;
    for (char** p = array; *p; ++p) std::free(*p);
    std::free(array);
    return 0;
}

int CollectPrintSysinfo(Runtime* runtime) {
    if (runtime == nullptr) return error_invalid_argument;
    Screen* screen = runtime->services->screen;
    char const* locale = uloc_getDefault();
    char language[ULOC_LANG_CAPACITY] = "";
    char country[ULOC_COUNTRY_CAPACITY] = "";
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLanguage(locale, language, sizeof language, &status);
    // ICU functions return at once when the status already holds a failure, so it is reset to keep
    // the country independent of the language.
    status = U_ZERO_ERROR;
    uloc_getCountry(locale, country, sizeof country, &status);
    char line[128];
    // Locale en_US gives "LOCALE: en_US"; a locale without a country, such as en, gives "LOCALE:
    // en_".
    std::snprintf(line, sizeof line, "LOCALE: %s_%s", language, country);
    Charset const* cs = runtime->services->default_charset;
    String codepage = String("CODEPAGE: ");
    codepage.add(String(cs ? cs->get_row().name : ""));

    char arch[64];
    std::snprintf(arch, sizeof arch, "ARCH: %s", system_architecture);
    char os[64];
    std::snprintf(os, sizeof os, "OS: %s", system_name_upper);
    String lines[] = {String("VERSION: 0.9.2700"), String(arch), String(line), codepage,
                      String(os)};
    for (String& text : lines) {
        text.convert(Charset::ascii, ConNone, CstranSubstitute);
        screen->outendl(text);
    }
    return 0;
}

Class* GetClass(VmStack* stack, String const* name) {
    uint32_t symbol = required(stack)->vm->symbols.symbolize(*required(name));
    // This looks only among the classes the VM already holds; a miss raises an error, so the
    // result is never null.
    Class* found = stack->vm->classes.find(symbol);
    if (!found) throw RuntimeError(error_class_definition_not_found, *name);
    return found;
}

}  // namespace tarvokit
