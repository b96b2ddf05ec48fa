#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace plat {

std::string SettingsDirectory() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/leafkit";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config/leafkit";
}

}  // namespace plat
