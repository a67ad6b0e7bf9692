// The Runtime's members that hand a host's call to the layer whose state it
// concerns: the environment, the settings, file lookup and the home
// directory to ServiceState; program files, procedure files, libraries and
// stack ids to VmState.
//
// They exist for hosts, which see only the public header. Code inside the
// engine reaches the states through the Runtime's pointers (services, vm)
// and never through these members, so that each state has one way in.
#include "services/service_state.h"
#include "tarvokit/runtime.h"
#include "vm/vm_state.h"

namespace tarvokit {

// ---- services ----

Screen* Runtime::screen() const { return services->screen; }

bool Runtime::asserts() const { return services->asserts.load(std::memory_order_relaxed); }

bool Runtime::getenv(String const& name, String* value) const {
    return services->getenv(name, value);
}

void Runtime::pass_environment(char const* const* envp) { services->pass_environment(envp); }

void Runtime::pass_environment(wchar_t const* const* envp) { services->pass_environment(envp); }

void Runtime::pass_arguments(int argc, char const* const* argv) {
    services->pass_arguments(argc, argv);
}

void Runtime::pass_arguments(int argc, wchar_t const* const* argv) {
    services->pass_arguments(argc, argv);
}

void Runtime::set_module_file_name(char const* name) { services->set_module_file_name(name); }

void Runtime::set_module_file_name(wchar_t const* name) { services->set_module_file_name(name); }

bool Runtime::set_codepage_by_id(int code_page) { return services->set_codepage_by_id(code_page); }

bool Runtime::set_codepage_by_name(char const* name) {
    return services->set_codepage_by_name(name);
}

void Runtime::set_path_to(String path, bool additive) { services->set_path_to(path, additive); }

void Runtime::set_path_to_null() { services->set_path_to_null(); }

bool Runtime::find_file(std::filesystem::path const& name, std::filesystem::path& result,
                        bool flag1, bool flag2) {
    return services->find_file(name, result, flag1, flag2);
}

bool Runtime::create_home_dir(String& dir) { return services->create_home_dir(dir); }

// ---- the interpreter ----

uint64_t Runtime::create_stack_id() { return vm->create_stack_id(); }

void Runtime::load_module(String const& name, VmStack* stack, Module const** out) {
    vm->load_module(name, stack, out);
}

void Runtime::set_procedure_to(VmStack* stack, String name, bool additive) {
    vm->set_procedure_to(stack, name, additive);
}

void Runtime::set_procedure_to_null() { vm->set_procedure_to_null(); }

void Runtime::set_library_to(VmStack* stack, String name, bool additive) {
    vm->set_library_to(stack, name, additive);
}

void Runtime::set_library_to_null() { vm->set_library_to_null(); }

Library* Runtime::load_library(std::filesystem::path const& name) {
    return vm->load_library(name);
}

bool Runtime::find_library(std::filesystem::path const& name, std::filesystem::path& result) {
    return vm->find_library(name, result);
}

}  // namespace tarvokit
