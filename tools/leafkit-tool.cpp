// leafkit-tool: commands around books (see tools/commands.h).
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "tools/commands.h"

namespace {

void PrintUsage(std::FILE* to) {
    std::fputs("usage: leafkit-tool COMMAND ARGS...\n", to);
    // Usage is printed with its length as the precision, so it needs no ending zero.
    for (const TCommand& command : kCommands)
        std::fprintf(to, "  leafkit-tool %.*s\n", int(command.Usage.size()), command.Usage.data());
    std::fputs("  leafkit-tool --help | -h             print this and end\n", to);
    std::fputs("  leafkit-tool --version               print the version and end\n", to);
}

int BadUsage() {
    PrintUsage(stderr);
    return kCommandUsage;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return BadUsage();
    const std::string name = argv[1];
    if (name == "--help" || name == "-h") {
        PrintUsage(stdout);
        return kCommandDone;
    }
    if (name == "--version") {
        std::printf("leafkit-tool %s\n", LEAFKIT_VERSION);
        return kCommandDone;
    }
    plat::headless::KeepFreedMemory();
    // Empty when the command stands alone: argc is then 2 and both ends are argv + 2.
    const std::vector<std::string> args(argv + 2, argv + argc);
    // The first command whose name matches exactly runs, and its return value becomes the exit
    // status. A std::exception it raises is reported here and turned into a status too, so a
    // command can simply throw.
    for (const TCommand& command : kCommands) {
        if (command.Name != name) continue;
        try {
            return command.Run(args);
        } catch (const std::exception& error) {
            return ReportFailure(error.what());
        }
    }
    std::fprintf(stderr, "leafkit-tool: no command \"%s\"\n", name.c_str());
    return BadUsage();
}
