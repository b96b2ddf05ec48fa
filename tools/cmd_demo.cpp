// leafkit-tool demo-book: writes the demo book that the default build attaches
// to the reader.
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "platform/platform.h"
#include "tools/commands.h"
#include "tools/demobook.h"

int RunDemoBook(TCommandArgs args) {
    if (args.size() != 1) {
        std::fputs("usage: leafkit-tool demo-book OUT\n", stderr);
        return kCommandUsage;
    }
    plat::Start(plat::TBackendKind::Headless);  // the text layer measures the lines
    std::vector<uint8_t> bytes = WriteDemoBook();
    std::ofstream out(args[0], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + args[0]);
    return kCommandDone;
}
