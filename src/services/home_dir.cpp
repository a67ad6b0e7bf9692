// ServiceState::create_home_dir: the password database's home directory, made
// when missing, else HOMEDRIVE and HOMEPATH of the runtime's environment.
#include "services/home_dir.h"

#include <shared_mutex>
#include <string>

#include "platform/user_home.h"
#include "services/service_state.h"
#include "tarvokit/charset.h"

namespace tarvokit {

// The choice is kept apart from the system lookup: create_home_dir passes the outcome in as a
// pointer, null on failure, and this function only reads its arguments. The caller must hold
// environment_lock, because the map is searched without locking here.
bool choose_home_dir(char const* profile, NameHashMap<String> const& environment, String& dir) {
    if (profile) {
        dir = String(profile);
        return true;
    }
    auto drive = environment.find(String("HOMEDRIVE"));
    if (drive == environment.end())
        return false;
    auto path = environment.find(String("HOMEPATH"));
    if (path == environment.end())
        return false;
    // No separator is added: "C:" and "/work" give "C:/work".
    std::string joined = drive->second.u8str() + path->second.u8str();
    dir = String::fromBytes(joined.data(), joined.size(), Charset::utf8);
    return true;
}

bool ServiceState::create_home_dir(String& dir) {
    std::string home;
    bool have = user_home_directory(&home) && ensure_private_directory(home);
    // Locked only after the directory work, so disk access does not delay a thread replacing the
    // environment.
    std::shared_lock lock(environment_lock);
    return choose_home_dir(have ? home.c_str() : nullptr, environment, dir);
}

}  // namespace tarvokit
