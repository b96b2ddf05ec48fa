// The commands of leafkit-tool. Each takes the arguments after its name and
// returns the exit status: 0 done, 1 failed (one line on stderr), 2 bad usage.
// To add a command: write tools/cmd_<name>.cpp with its Run function, declare
// it here and list it in kCommands.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "base/MyClasses.h"

using TCommandArgs = std::span<const std::string>;

int RunInfo(TCommandArgs args);
int RunBind(TCommandArgs args);
int RunRender(TCommandArgs args);
int RunLinks(TCommandArgs args);
int RunInterfaceImages(TCommandArgs args);
int RunPublish(TCommandArgs args);
int RunWindowsResources(TCommandArgs args);

struct TCommand {
    std::string_view Name;
    std::string_view Usage;
    int (*Run)(TCommandArgs args);
};

inline constexpr TCommand kCommands[] = {
    {"info", "info BOOK                  print the book's container as JSON", RunInfo},
    {"bind", "bind READER BOOK -o OUT    attach BOOK to a copy of READER", RunBind},
    {"render",
     "render BOOK --page N --out FILE.png [--display [--hover GROUP] [--alpha PERCENT]]  draw a page as the reader "
     "shows it; with --display as the window shows it, the controls of GROUP (1-5) faded in",
     RunRender},
    {"links", "links BOOK --page N        list the page's link rectangles as JSON", RunLinks},
    {"interface-images", "interface-images OUT.cpp [--png DIR]  draw the reader's built-in pictures into OUT.cpp",
     RunInterfaceImages},
    {"publish", "publish SOURCE.md -o BOOK [--bind [--reader READER]] [-q]  lay out a Markdown book", RunPublish},
    {"windows-resources", "windows-resources DIR      write the Windows reader's icon and hand cursor into DIR",
     RunWindowsResources},
};

// Exit statuses.
inline constexpr int kCommandDone = 0;
inline constexpr int kCommandFailed = 1;
inline constexpr int kCommandUsage = 2;

// Writes "leafkit-tool: message" as one line on stderr and returns kCommandFailed.
int ReportFailure(std::string_view message);

// Opens an existing book file for reading; a missing one raises
// std::runtime_error (and is never created).
std::unique_ptr<TFile> OpenBookFile(const std::string& path);
