// leafkit-tool windows-resources DIR: writes the Windows reader's icon and hand
// cursor (leafkit.ico, handpoint.cur) for its resource script.
#include <cstdio>
#include <filesystem>

#include "tools/commands.h"
#include "tools/filewrite.h"
#include "tools/windowsresources.h"

int RunWindowsResources(TCommandArgs args) {
    if (args.size() != 1) {
        std::fputs("usage: leafkit-tool windows-resources DIR\n", stderr);
        return kCommandUsage;
    }
    const std::filesystem::path folder = args[0];
    std::filesystem::create_directories(folder);
    std::vector<TInterfaceArt> icons;
    for (TInterfaceArt& art : DrawInterfaceArt())
        if (art.Order == TByteOrder::BlueGreenRedAlpha) icons.push_back(std::move(art));
    ReplaceFile(folder / "leafkit.ico", IconFile(icons));
    ReplaceFile(folder / "handpoint.cur", CursorFile(DrawHandCursor()));
    return kCommandDone;
}
