// Path and file-name built-ins: JUSTFNAME(), JUSTEXT(), JUSTSTEM(),
// JUSTPATH(), ADDBS(), FORCEEXT(), DEFAULTEXT(), FORCEPATH(), which take
// names apart and put them together as text (path_text.h), and CURDIR(),
// CUREXE(), USERHOMEDIR(), which report where things are.
#include <unistd.h>

#include <cerrno>
#include <string>

#include "builtins/null_argument.h"
#include "builtins/path_text.h"
#include "services/service_state.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

String argument(VmStack* stack, size_t i) { return VarGetString(Param(stack, i)); }

Charset const* default_charset(VmStack* stack) {
    Charset const* cs = stack->services->default_charset;
    return cs ? cs : Charset::utf8;
}

// UTF-8 text as a UTF-16LE String.
String utf16_of(std::string const& utf8) {
    String text = String::fromBytes(utf8.data(), utf8.size(), Charset::utf8);
    text.convert(Charset::utf16le);
    return text;
}

}  // namespace

void _justfname(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    VarSetString(result, justfname(argument(stack, 1)));
}

void _justext(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    VarSetString(result, justext(argument(stack, 1)));
}

void _juststem(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    VarSetString(result, juststem(argument(stack, 1)));
}

void _justpath(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    VarSetString(result, justpath(argument(stack, 1)));
}

void _addbs(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    if (is_null_argument(Param(stack, 1))) {
        VarSetNull(result);
        return;
    }
    VarSetString(result, add_trailing_separator(argument(stack, 1)));
}

// FORCEEXT(path, extension): nothing to force on a name that has no file
// name.
void forceext(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    std::u16string path = path_units(argument(stack, 1));
    if (decompose(path).name_begin == path.size()) {
        VarSetString(result, String::fromBytes("", 0, default_charset(stack)));
        return;
    }
    std::u16string forced = replace_extension(path, path_units(argument(stack, 2)));
    VarSetString(result, from_units(forced, Charset::utf16le));
}

// DEFAULTEXT(path, extension): a name with an extension, even a lone dot,
// comes back as it was.
void defaultext(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    String given = argument(stack, 1);
    std::u16string path = path_units(given);
    if (decompose(path).has_extension()) {
        VarSetString(result, given);
        return;
    }
    std::u16string forced = replace_extension(path, path_units(argument(stack, 2)));
    VarSetString(result, from_units(forced, Charset::utf16le));
}

// FORCEPATH(path, directory): the file name of the first in the second.
void forcepath(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    std::u16string path = path_units(argument(stack, 1));
    std::u16string_view name = std::u16string_view(path).substr(decompose(path).name_begin);
    std::u16string joined = join_path(path_units(argument(stack, 2)), name);
    VarSetString(result, from_units(joined, Charset::utf16le));
}

// CURDIR(): the current directory with a "/" at its end, the form other
// programs on this system are handed.
void curdir(VmStack*, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    std::string dir;
    for (size_t size = 256;; size *= 2) {
        dir.resize(size);
        if (::getcwd(dir.data(), dir.size())) break;
        if (errno != ERANGE)
            throw RuntimeError(errno == EACCES || errno == EPERM ? error_file_access_denied
                                                                 : error_generic_filesystem);
    }
    dir.resize(dir.find('\0'));
    if (dir.empty() || dir.back() != '/') dir += '/';
    VarSetString(result, utf16_of(dir));
}

// CUREXE(): the host program's file, as the host set it.
void curexe(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    VarSetString(result, utf16_of(stack->services->module_file_name.native()));
}

// USERHOMEDIR(): the user's home directory, made when missing; .NULL. when
// there is none.
void userhomedir(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    String dir;
    if (stack->services->create_home_dir(dir))
        VarSetString(result, dir);
    else
        VarSetNull(result);
}

}  // namespace tarvokit
