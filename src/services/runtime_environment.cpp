// What the host hands the runtime: the environment, the arguments and the
// path of its program. Narrow texts are UTF-8; wide texts are UTF-32
// (wchar_t is 32 bits here) and are stored as UTF-8.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "platform/path_resolve.h"
#include "services/service_state.h"
#include "tarvokit/charset.h"

namespace tarvokit {
namespace {

std::string utf8_of(wchar_t const* text) {
    String s(text);
    s.convert(Charset::utf8);
    return s.u8str();
}

// NAME=VALUE into the map; an entry without "=" is skipped, and the first
// of two names equal without regard to case stays.
void add_environment_entry(NameHashMap<String>& map, char const* entry, size_t length) {
    char const* equals = static_cast<char const*>(std::memchr(entry, '=', length));
    if (!equals)
        return;
    String name = String::fromBytes(entry, static_cast<size_t>(equals - entry), Charset::utf8);
    String value = String::fromBytes(equals + 1, length - (equals + 1 - entry), Charset::utf8);
    map.emplace(name, value);
}

char* copy_text(char const* text, size_t length) {
    char* copy = static_cast<char*>(std::malloc(length + 1));
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

void free_arguments(ServiceState* services) {
    if (!services->argv)
        return;
    for (int32_t i = 0; i < services->argc; ++i)
        std::free(services->argv[i]);
    std::free(services->argv);
    services->argv = nullptr;
    services->argc = 0;
}

template <typename Copy>
void store_arguments(ServiceState* services, int argc, Copy copy) {
    free_arguments(services);
    if (argc <= 0)
        return;
    services->argv = static_cast<char**>(std::calloc(static_cast<size_t>(argc) + 1, sizeof(char*)));
    for (int i = 0; i < argc; ++i)
        services->argv[i] = copy(i);
    services->argc = argc;
}

}  // namespace

bool ServiceState::getenv(String const& name, String* value) const {
    std::shared_lock lock(environment_lock);
    auto found = environment.find(name);
    if (found == environment.end())
        return false;
    *value = found->second;
    return true;
}

// The environment's locale chooses the default character set anew.
void ServiceState::pass_environment(char const* const* envp) {
    {
        std::unique_lock lock(environment_lock);
        environment.clear();
        for (; envp && *envp; ++envp)
            add_environment_entry(environment, *envp, std::strlen(*envp));
    }
    read_locale_charset(this);
}

void ServiceState::pass_environment(wchar_t const* const* envp) {
    {
        std::unique_lock lock(environment_lock);
        environment.clear();
        for (; envp && *envp; ++envp) {
            std::string entry = utf8_of(*envp);
            add_environment_entry(environment, entry.data(), entry.size());
        }
    }
    read_locale_charset(this);
}

void ServiceState::pass_arguments(int argc, char const* const* argv) {
    store_arguments(this, argc, [argv](int i) {
        char const* a = argv[i] ? argv[i] : "";
        return copy_text(a, std::strlen(a));
    });
}

void ServiceState::pass_arguments(int argc, wchar_t const* const* argv) {
    store_arguments(this, argc, [argv](int i) {
        std::string a = argv[i] ? utf8_of(argv[i]) : std::string();
        return copy_text(a.data(), a.size());
    });
}

// Stored canonical when it names an existing file, so that a link such as
// /proc/self/exe gives the program's real directory.
void ServiceState::set_module_file_name(char const* name) {
    std::filesystem::path given = name ? std::filesystem::path(name) : std::filesystem::path();
    std::string real;
    bool found = !given.empty() && os_canonical(given.native(), &real) == 0;
    module_file_name = found ? std::filesystem::path(real) : given;
}

void ServiceState::set_module_file_name(wchar_t const* name) {
    set_module_file_name(name ? utf8_of(name).c_str() : nullptr);
}

}  // namespace tarvokit
