// leafkit-tool: commands around books (see tools/commands.h).
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "tools/commands.h"

namespace {

int Usage() {
    std::fputs("usage: leafkit-tool COMMAND ARGS...\n", stderr);
    for (const TCommand& command : kCommands)
        std::fprintf(stderr, "  leafkit-tool %.*s\n", int(command.Usage.size()), command.Usage.data());
    return kCommandUsage;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string name = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    for (const TCommand& command : kCommands) {
        if (command.Name != name) continue;
        try {
            return command.Run(args);
        } catch (const std::exception& error) {
            return ReportFailure(error.what());
        }
    }
    return Usage();
}
