// Test hooks the engine's own tests call from programs: __DEBUGBREAK(),
// __TEST_FCVT() and SIGABORT().
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tarvokit/trace.h"
#include "tarvokit/variant.h"
#include "values/float_text.h"
#include "vm/vm_stack.h"

namespace tarvokit {
namespace {

// True when a debugger traces this process (a non-zero TracerPid).
bool tracer_attached() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("TracerPid:", 0) == 0)
            return std::strtol(line.c_str() + 10, nullptr, 10) != 0;
    }
    return false;
}

}  // namespace

// __DEBUGBREAK(): stops in an attached debugger; without one nothing
// happens. Not a language error: no TRY sees it. The result is .F..
void __debugbreak_(VmStack*, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    if (tracer_attached()) std::raise(SIGTRAP);
    result->set_bool(false);
}

// __TEST_FCVT(): .T. when the decimal digit conversion agrees with the C
// library's on the self-test's inputs.
void __test_fcvt(VmStack*, uint64_t, Variant* result) {
    result->set_bool(fcvt_self_test() == 0);
}

// SIGABORT(): ends the process through abort(), for the tests of the crash
// handlers.
void sigabort(VmStack*, uint64_t, Variant*) {
    std::abort();
}

}  // namespace tarvokit
