#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace plat {
namespace {

std::string HomeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && home[0]) return home;
    const passwd* user = getpwuid(getuid());
    return user && user->pw_dir ? user->pw_dir : "";
}

}  // namespace

std::string SettingsDirectory() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/leafkit";
    return HomeDirectory() + "/.config/leafkit";
}

}  // namespace plat
