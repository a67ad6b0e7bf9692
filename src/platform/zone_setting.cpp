// Watching TZ without calling getenv at every use.
//
// getenv walks the whole environment (a few hundred instructions), and a
// table's date memo asks at every append. glibc changes the environment
// array only in ways this watch sees: setenv and putenv put a new entry
// pointer in a slot (setenv never frees an entry, and hands out the same
// one only for the same name and value), unsetenv moves the later entries
// down, a new name goes at the end, clearenv empties the array. So TZ is
// as last read while the array is the same, and its slot holds the same
// entry or, with TZ absent, the entries end at the same place after the
// same last entry. Debug builds check the answer against getenv.
#include "platform/zone_setting.h"

#include <unistd.h>

#include <cassert>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tarvokit {
namespace {

struct zone_watch_st {
    char** environment = nullptr;
    size_t slot = 0;       // TZ's entry; with TZ absent, the terminating null
    char* entry = nullptr;  // environment[slot]; with TZ absent, the last entry
    bool read = false;
    std::string setting;   // the value; "" when absent
    bool present = false;
    uint64_t generation = 0;
};

bool unchanged(zone_watch_st const& w) {
    if (!w.read || environ != w.environment || environ == nullptr) return false;
    if (w.present) return environ[w.slot] == w.entry;
    return environ[w.slot] == nullptr &&
           (w.slot == 0 ? w.entry == nullptr : environ[w.slot - 1] == w.entry);
}

bool is_tz(char const* entry) { return std::strncmp(entry, "TZ=", 3) == 0; }

void read_again(zone_watch_st* w) {
    w->read = true;
    w->environment = environ;
    w->slot = 0;
    w->entry = nullptr;
    bool present = false;
    char const* value = "";
    if (environ != nullptr) {
        for (; environ[w->slot] != nullptr; ++w->slot)
            if (is_tz(environ[w->slot])) {
                present = true;
                value = environ[w->slot] + 3;
                break;
            }
        w->entry = present ? environ[w->slot] : (w->slot > 0 ? environ[w->slot - 1] : nullptr);
    }
    if (present != w->present || w->setting != value) {
        w->present = present;
        w->setting = value;
        ++w->generation;
    }
}

}  // namespace

uint64_t zone_setting_generation() {
    thread_local zone_watch_st watch;
    if (!unchanged(watch)) read_again(&watch);
#ifndef NDEBUG
    char const* tz = std::getenv("TZ");
    assert((tz != nullptr) == watch.present && watch.setting == (tz ? tz : ""));
#endif
    return watch.generation;
}

}  // namespace tarvokit
