// Environment and host built-ins: GETENV(), SETENV(), UNSETENV(), AENV()
// over the runtime's environment map, SLEEP(), VERSION() and OS().
//
// The map is the runtime's, not the process's: changing it never touches
// the process environment, but every console program started later gets
// the map as its environment. Threads share it, so every access takes the
// runtime's environment lock.
#include <time.h>

#include <cerrno>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/system_name.h"
#include "services/service_state.h"
#include "tarvokit/charset.h"
#include "tarvokit/runtime_error.h"
#include "tarvokit/trace.h"
#include "tarvokit/value_interface.h"
#include "vm/vm_stack.h"

namespace tarvokit {

namespace {

Charset const* default_charset(VmStack* stack) {
    Charset const* cs = stack->services->default_charset;
    return cs ? cs : Charset::utf8;
}

void set_ascii(Variant* result, char const* text) {
    VarSetString(result, String::fromBytes(text, std::char_traits<char>::length(text),
                                           Charset::ascii));
}

constexpr int64_t nanoseconds_per_millisecond = 1'000'000;
constexpr int64_t longest_single_sleep = 864'000'000'000'000;  // ten days

int64_t steady_now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace

// GETENV(name): the value, or the empty string when the name is absent.
void _getenv(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    String value;
    if (!stack->services->getenv(VarGetString(Param(stack, 1)), &value))
        value = String::fromBytes("", 0, default_charset(stack));
    VarSetString(result, value);
}

// SETENV(name, value): replaces the value of a present name (keeping the
// name as stored) or adds the pair. Always .F..
void _setenv(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    String name = VarGetString(Param(stack, 1));
    String value = VarGetString(Param(stack, 2));
    ServiceState* services = stack->services;
    {
        std::unique_lock lock(services->environment_lock);
        auto found = services->environment.find(name);
        if (found != services->environment.end())
            found->second = std::move(value);
        else
            services->environment.emplace(std::move(name), std::move(value));
    }
    VarSetFalse(result);
}

// UNSETENV(name): removes the entry when present. Always .F..
void _unsetenv(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    String name = VarGetString(Param(stack, 1));
    ServiceState* services = stack->services;
    {
        std::unique_lock lock(services->environment_lock);
        services->environment.erase(name);
    }
    VarSetFalse(result);
}

// AENV(@array): the array becomes entries x 2 (name, value) in the map's
// own order, even 0 x 2; the result is the number of entries.
void aenv(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    std::vector<std::pair<String, String>> entries;
    {
        ServiceState* services = stack->services;
        std::shared_lock lock(services->environment_lock);
        entries.reserve(services->environment.size());
        for (auto const& [name, value] : services->environment) entries.emplace_back(name, value);
    }
    Array* a = VarDimArray(stack, Param(stack, 1), entries.size(), 2);
    for (size_t i = 0; i < entries.size(); ++i) {
        VarSetString(WriteArrayItem(stack, a, i + 1, 1), entries[i].first);
        VarSetString(WriteArrayItem(stack, a, i + 1, 2), entries[i].second);
    }
    result->set_integer(static_cast<int64_t>(entries.size()));
}

// SLEEP(milliseconds): waits on the steady clock towards a deadline, at
// most ten days per wait, so that long waits and interruptions by signals
// still end on time. A count of 0 or less returns at once. Always .F..
void _sleep(VmStack* stack, uint64_t, Variant* result) {
    TARVOKIT_TRACE();
    int64_t ms = VarGetInt64(Param(stack, 1));
    VarSetFalse(result);
    if (ms <= 0)
        return;
    int64_t now = steady_now();
    int64_t deadline;
    if (ms > (INT64_MAX - now) / nanoseconds_per_millisecond)
        deadline = INT64_MAX;
    else
        deadline = now + ms * nanoseconds_per_millisecond;
    while (now < deadline) {
        int64_t step = deadline - now < longest_single_sleep ? deadline - now : longest_single_sleep;
        int64_t until = now + step;
        timespec at{static_cast<time_t>(until / 1'000'000'000),
                    static_cast<long>(until % 1'000'000'000)};
        int rc;
        do {
            rc = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
        } while (rc == EINTR);
        now = steady_now();
    }
}

// VERSION([n]): the product text with the architecture and the system the
// engine runs on, or with 4 the version number alone.
void version(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (argc == 0) {
        static std::string const product = std::string("Tarvo Runtime 0.9.2700 (") +
                                           system_architecture + ") for " + system_name;
        set_ascii(result, product.c_str());
        return;
    }
    if (VarGetInt64(Param(stack, 1)) != 4)
        throw RuntimeError(error_feature_not_available);
    set_ascii(result, "0.9.2700");
}

// OS([n]): the name of the system the engine runs on.
void os(VmStack* stack, uint64_t argc, Variant* result) {
    TARVOKIT_TRACE();
    if (argc != 0 && VarGetInt64(Param(stack, 1)) != 1)
        throw RuntimeError(error_feature_not_available);
    set_ascii(result, system_name);
}

}  // namespace tarvokit
