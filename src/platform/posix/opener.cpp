// Opening a link with the desktop's opener: xdg-open in a session of its own,
// with the link as its only argument and no terminal, never through a shell.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <thread>

#include "platform/posix/posix.h"

extern char** environ;

namespace plat::posix {
namespace {

class TSpawnSetup {
public:
    TSpawnSetup() {
        posix_spawn_file_actions_init(&Files);
        for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&Files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
        posix_spawnattr_init(&Attributes);
        posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETSID);
    }
    ~TSpawnSetup() {
        posix_spawn_file_actions_destroy(&Files);
        posix_spawnattr_destroy(&Attributes);
    }
    posix_spawn_file_actions_t Files;
    posix_spawnattr_t Attributes;
};

}  // namespace

bool SpawnOpener(std::string_view link) {
    std::string program = "xdg-open", argument(link);
    char* argv[] = {program.data(), argument.data(), nullptr};
    TSpawnSetup setup;
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), &setup.Files, &setup.Attributes, argv, environ) != 0) return false;
    // The opener may run as long as the browser it starts; reap it whenever it ends.
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
    return true;
}

}  // namespace plat::posix
