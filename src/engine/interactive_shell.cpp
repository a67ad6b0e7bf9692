// The engine's shell (RunTarsh): reads the command line the host passed to
// the runtime, applies its options, then runs the named script with its
// arguments (or, with --disassemble, prints its operations), or prompts for
// commands on standard input until the input ends or a QUIT arrives.
#include <tclap/CmdLine.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "codegen/disassembler.h"
#include "codegen/module_files.h"
#include "program/program.h"

#include "platform/stop_request.h"
#include "services/canonical_path.h"
#include "services/file_handle.h"
#include "tarvokit/runtime.h"
#include "engine/runtime_data.h"
#include "services/service_state.h"
#include "vm/vm_state.h"
#include "tarvokit/entry.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/screen.h"
#include "tarvokit/shell.h"
#include "tarvokit/trace.h"
#include "vm/module.h"
#include "vm/module_cache.h"

namespace tarvokit {
namespace {

// The command line stored in the runtime's services becomes a ShellOptions, and RunTarsh applies
// it in a fixed order before choosing one way to finish: system report, disassembly, script run or
// prompt. Settings are made first because the later steps work on the same runtime and screen.
// Script runs and prompt commands both go through the runtime's own runners, which print a
// RuntimeError and return its number. A script's number becomes the shell's result, while the
// prompt goes on to the next line.
constexpr char shell_version[] = "0.9.2700 (x86_64)";
constexpr char charsets_address[] = "docs/charsets.md";
constexpr char startup_text[] =
    "Tarvo Shell 0.9.2700 (x86_64)\n"
    "Type commands at the prompt; QUIT or the end of input leaves.\n";

// The has_ flags record whether an option was given at all, so that RunTarsh leaves a character
// set alone when its option is absent.
struct ShellOptions {
    bool interactive = false;
    bool assert_lines = false;
    bool sysinfo = false;
    bool disassemble = false;
    bool stack_effects = false;
    std::string codepage, cstdout, cstdin;
    bool has_codepage = false, has_cstdout = false, has_cstdin = false;
    std::vector<std::string> script;  // the script name, then its arguments
};

// Parses argv as the shell declares it. --help, --version and malformed
// command lines end the process inside the parser, as its users expect.
ShellOptions parse_command_line(int argc, char** argv) {
    std::string codepage_help =
        std::string("Set the default character set (a name or a code page number) in place of "
                    "the one the locale gives: UTF-8 under a UTF-8 locale, else the code page "
                    "of its language and country. A list of code pages is available from ") +
        charsets_address;
    std::string cstdout_help =
        std::string("Set STDOUT charset for redirected output. All codepoints written to STDOUT "
                    "will be encoded to this charset. By default, all codepoints are UTF-8 "
                    "encoded without BOM. A list of supported charsets is available from ") +
        charsets_address;
    std::string cstdin_help =
        std::string("Set STDIN charset for redirected input. All codepoints read from STDIN will "
                    "be interpreted using this charset. By default, all codepoints are "
                    "interpreted as UTF-8 codepoints without BOM. A list of supported charsets is "
                    "available from ") +
        charsets_address;

    // Each argument object below registers itself with cmd in its constructor, so all of them must
    // be declared before the parse and stay alive until their values are read.
    TCLAP::CmdLine cmd("Tarvo Shell", ' ', shell_version, true);
    TCLAP::SwitchArg interactive(
        "", "interactive",
        "Allow user interaction. This is the default when starting an interactive shell.", cmd,
        false);
    TCLAP::SwitchArg assert_lines("", "assert",
                                  "Enable ASSERT-command lines, which are ignored by default.",
                                  cmd, false);
    TCLAP::ValueArg<std::string> codepage("", "codepage", codepage_help, false, "",
                                          "xbase codepage", cmd);
    TCLAP::ValueArg<std::string> cstdout("", "cstdout", cstdout_help, false, "",
                                         "tarvo charset name", cmd);
    TCLAP::ValueArg<std::string> cstdin("", "cstdin", cstdin_help, false, "",
                                        "tarvo charset name", cmd);
    TCLAP::SwitchArg sysinfo("", "sysinfo",
                             "Print system information for error reporting and quit process.",
                             cmd, false);
    TCLAP::SwitchArg disassemble("", "disassemble",
                                 "Print the VM operations of the script and its functions "
                                 "instead of running it.",
                                 cmd, false);
    TCLAP::SwitchArg stack_effects("", "stack-effects",
                                   "With --disassemble, also print what each operation pops and "
                                   "pushes.",
                                   cmd, false);
    // Collects the words that no option claims, in order: "tarsh --assert a.prg x y" gives a.prg,
    // x, y.
    TCLAP::UnlabeledMultiArg<std::string> script("arg", "Script-Name and Arguments.", false,
                                                 "argument", cmd);
    // The parser takes the first element as the program name and removes it from the list, so it
    // works on a copy and an empty argv gets a name to remove.
    std::vector<std::string> args(argv, argv + argc);
    if (args.empty())
        args.push_back("tarsh");
    cmd.parse(args);

    ShellOptions o;
    o.interactive = interactive.getValue();
    o.assert_lines = assert_lines.getValue();
    o.sysinfo = sysinfo.getValue();
    o.disassemble = disassemble.getValue();
    o.stack_effects = stack_effects.getValue();
    o.codepage = codepage.getValue();
    o.has_codepage = codepage.isSet();
    o.cstdout = cstdout.getValue();
    o.has_cstdout = cstdout.isSet();
    o.cstdin = cstdin.getValue();
    o.has_cstdin = cstdin.isSet();
    o.script = script.getValue();
    return o;
}

// --codepage: a code-page or character-set name, else a number.
bool apply_codepage(Runtime* rt, std::string const& value) {
    // The name is tried first, so a value such as 1252 reaches the number lookup only if no name
    // matches. Text that does not start with a number becomes 0 in atoi, and the lookup by id
    // decides the result.
    if (rt->set_codepage_by_name(value.c_str()))
        return true;
    return rt->set_codepage_by_id(std::atoi(value.c_str()));
}

// The prompt: "tarvo <current directory>> ".
String prompt_text() {
    std::string dir;
    // With a null buffer getcwd allocates the text itself, which is why it is released with free.
    // If the call fails the directory stays empty and the prompt reads "tarvo > ".
    if (char* cwd = getcwd(nullptr, 0)) {
        dir = cwd;
        std::free(cwd);
    }
    return String(("tarvo " + dir + "> ").c_str());
}

// The script name is also the first argument, as in a C main: a.prg with x and y passes argc 3.
// The list must not be empty, which RunTarsh checks. The pointers borrow from the strings in
// script, which outlive the run.
int run_script(Runtime* rt, std::vector<std::string> const& script) {
    std::vector<char const*> values;
    values.reserve(script.size());
    for (std::string const& s : script) values.push_back(s.c_str());
    return rt->run_program(String(script.front().c_str()), static_cast<int>(values.size()),
                           values.data());
}

// --disassemble: the operations of the script's main part, then of each of
// its functions by name (with --stack-effects, each operation's stack
// effect too); nothing runs. A compile error is printed and its number
// returned.
int print_disassembly(Runtime* rt, std::string const& script, Listing listing) {
    Symtable const* symbols = &rt->vm->symbols;
    try {
        // The domain owns what was loaded and must live until the listing text is complete, since
        // the programs are read through its module.
        std::unique_ptr<ModuleDomain> domain(
            load_module_domain(file_name_text(String(script.c_str())), rt->get_main_stack()));
        Module const* module = domain->main;
        std::string text;
        if (module->main != nullptr)
            text += "main:\n" + disassemble(*module->main->program, rt->vm, listing);
        // The map sorts the functions by name, so the order of the listing does not depend on how
        // the module stores them. Functions that are not UserFunction objects have no program to
        // print and are left out.
        std::map<std::string, Program const*> functions;
        for (auto const& [symbol, function] : module->functions)
            if (auto const* user = dynamic_cast<UserFunction const*>(function))
                functions.emplace(symbols->resolve(symbol).u8str(), user->program);
        for (auto const& [name, program] : functions)
            text += "\n" + name + ":\n" + disassemble(*program, rt->vm, listing);
        // The text is printed in one piece at the end, so a RuntimeError on the way leaves only
        // its message and no partial listing.
        PrintScreenUtf8(rt->services->screen, text.c_str());
    } catch (RuntimeError const& e) {
        rt->services->screen->errendl(e.message);
        return e.number;
    }
    return 0;
}

}  // namespace

// Reads and runs one line at a time on the runtime's main stack. If standard input cannot be
// opened there is nothing to read, and the result is still 0.
int RunInteractiveShell(Runtime* rt) {
    TARVOKIT_TRACE();
    if (rt == nullptr) return error_invalid_argument;
    FileHandle* input = nullptr;
    __fopen(String("tarvo://stdin"), rt->services->screen, 0, nullptr, &input);
    if (!input)
        return 0;
    for (;;) {
        if (input->eof())
            break;
        // The prompt is built anew for each line, so it follows a change of the current directory.
        rt->services->screen->out(prompt_text());
        String line;
        input->fgets(&line);
        // Nothing was read, so nothing is run; going round again lets the eof test end the loop
        // when the input is used up.
        if (line.size() == 0)
            continue;
        try {
            // The returned error number is ignored on purpose of the loop: the message is already
            // on the screen and the session continues.
            rt->run_command(line);
        } catch (RuntimeQuit const& quit) {
            if (quit.exit_code == 0)
                break;
        }
    }
    // Both breaks lead here, so the handle is closed after the end of the input as well as after a
    // quit with code 0.
    __fclose(input);
    return 0;
}

// Returns 0 on success, 1 for a code page that is not supported, or the error number of the script
// or disassembly.
int RunTarsh(Runtime* rt) {
    TARVOKIT_TRACE();
    if (rt == nullptr) return error_invalid_argument;
    // SIGTERM and SIGINT also end a lock wait, which would not end else.
    os_install_stop_handlers();
    ShellOptions o = parse_command_line(rt->services->argc, rt->services->argv);
    // Assigned even when --assert is absent, so it replaces whatever SetRuntimeAsserts set before.
    rt->services->asserts = o.assert_lines;
    // Having no script means prompting, which is interactive by nature. With a script,
    // --interactive changes only this screen mode; the script still runs and no prompt follows.
    rt->services->screen->set_interactive(o.script.empty() || o.interactive);
    // --sysinfo reports the code page the script would run with.
    if (o.has_codepage && !apply_codepage(rt, o.codepage)) {
        rt->services->screen->err(String("--codepage not supported"));
        return 1;
    }
    // The report ends the shell before the stdin and stdout character sets are applied, so
    // --cstdout has no effect on it.
    if (o.sysinfo)
        return CollectPrintSysinfo(rt);
    if (o.has_cstdout)
        SetOutputCharset(rt->services->screen, o.cstdout.c_str());
    if (o.has_cstdin)
        SetInputCharset(rt->services->screen, o.cstdin.c_str());
    // Tested before the script run, because both need a script name and only one may happen.
    // Without a script --disassemble falls through to the prompt, and --stack-effects matters only
    // inside this branch.
    if (o.disassemble && !o.script.empty())
        return print_disassembly(rt, o.script.front(), o.stack_effects
                                                           ? Listing::with_stack_effects
                                                           : Listing::operations);
    if (!o.script.empty())
        return run_script(rt, o.script);
    PrintScreenUtf8(rt->services->screen, startup_text);
    return RunInteractiveShell(rt);
}

}  // namespace tarvokit
