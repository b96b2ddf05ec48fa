// A private X server for one test, optionally with a real window manager
// (openbox), and what the user would see on it: where a window is, what the
// screen shows. Input comes from xdotool (XTEST), as a user's would.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

namespace desktop_test {

using namespace std::chrono_literals;
using test_support::Quoted;
using test_support::RunShell;
using test_support::TChild;
using test_support::TRun;
using test_support::WaitUntil;

constexpr auto Patience = 10s;
// A reader starting under the sanitizers on a busy machine (its information
// window stands 1.5 s on its own).
constexpr auto StartPatience = 30s;

struct TGeometry {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
    bool operator==(const TGeometry&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TGeometry& g) {
    return out << g.Width << "x" << g.Height << " at (" << g.X << ", " << g.Y << ")";
}

struct TScreenshot {
    int32_t Width = 0, Height = 0;
    std::vector<uint8_t> Rgb;
    uint32_t At(int32_t x, int32_t y) const {  // 0x00RRGGBB
        const uint8_t* p = &Rgb[(size_t(y) * size_t(Width) + size_t(x)) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

// The server does not reset when its last client leaves (-noreset): while it
// resets it refuses connections, and a reader starting then would fail.
class TXServer {
public:
    explicit TXServer(int32_t width = 1280, int32_t height = 1024) : ScreenWidth(width), ScreenHeight(height) {
        const std::string numberFile = Folder / "display";
        const std::string size = std::to_string(width) + "x" + std::to_string(height) + "x24";
        Server = std::make_unique<TChild>(
            std::vector<std::string>{"sh", "-c", "exec Xvfb -displayfd 3 -screen 0 " + size + " -nolisten tcp -noreset 3>" + Quoted(numberFile)},
            std::vector<std::string>{}, Folder.Path);
        WaitUntil([&] { return std::filesystem::exists(numberFile) && !test_support::ReadText(numberFile).empty(); }, Patience);
        std::string number = test_support::ReadText(numberFile);
        while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
        if (number.empty()) return;
        Display = ":" + number;
        // Ready once a client is served (the number can come a moment early).
        if (!WaitUntil([&] { return Run("xprop -root").Status == 0; }, Patience)) Display.clear();
    }

    bool Ready() const { return !Display.empty(); }
    // The environment a program needs to show its windows here.
    std::vector<std::string> Environment() const { return {"DISPLAY=" + Display}; }
    // A command line run against this server.
    TRun Run(const std::string& command) const { return RunShell("DISPLAY=" + Display + " " + command); }

    // Starts openbox and waits until it manages the screen.
    bool StartWindowManager() {
        WindowManager = std::make_unique<TChild>(std::vector<std::string>{"openbox", "--sm-disable"}, Environment(), Folder.Path);
        return WaitUntil([&] { return Run("xprop -root _NET_SUPPORTING_WM_CHECK").Out.find("window id") != std::string::npos; },
                         StartPatience);
    }

    // Starts a second openbox that takes the screen over from the running
    // one, and waits until it manages the screen.
    bool ReplaceWindowManager() {
        const auto supportingWindow = [&] { return Run("xprop -root _NET_SUPPORTING_WM_CHECK").Out; };
        const std::string before = supportingWindow();
        const std::filesystem::path folder = Folder.Path / "replacement";
        std::filesystem::create_directories(folder);
        Replacement = std::make_unique<TChild>(std::vector<std::string>{"openbox", "--replace", "--sm-disable"}, Environment(), folder);
        return WaitUntil([&] {
            const std::string now = supportingWindow();
            return now.find("window id") != std::string::npos && now != before;
        }, StartPatience);
    }

    std::string WindowManagerErrors() const {
        if (!WindowManager) return "";
        const std::string ended = WindowManager->Running() ? "running" : "ended with " + std::to_string(WindowManager->Wait(0s));
        return ended + ": " + WindowManager->Err() + " " + Run("xprop -root _NET_SUPPORTING_WM_CHECK").Out;
    }

    // The visible top-level window of the process whose name matches the
    // pattern, if there is one now.
    std::string VisibleWindow(int pid, const std::string& namePattern) const {
        TRun found = Run("xdotool search --all --onlyvisible --pid " + std::to_string(pid) + " --name " + Quoted(namePattern));
        std::istringstream lines(found.Out);
        std::string id;
        std::getline(lines, id);
        return id;
    }

    // Waits for such a window; while waiting, answers the boxes whose names
    // match `dismiss` (a first start's welcome) with Enter.
    std::string FindWindow(int pid, const std::string& namePattern, const std::string& dismiss = "") const {
        std::string id;
        WaitUntil([&] {
            if (!dismiss.empty()) {
                const std::string box = VisibleWindow(pid, dismiss);
                if (!box.empty()) Run("xdotool windowfocus --sync " + box + " key Return");
            }
            return !(id = VisibleWindow(pid, namePattern)).empty();
        }, StartPatience);
        return id;
    }

    // Where the window's client area is on the screen.
    std::optional<TGeometry> Geometry(const std::string& window) const {
        TRun info = Run("xwininfo -id " + window);
        if (info.Status != 0) return std::nullopt;
        TGeometry g;
        bool seen[4] = {};
        std::istringstream lines(info.Out);
        for (std::string line; std::getline(lines, line);) {
            auto value = [&](const std::string& label, int32_t& into, bool& flag) {
                size_t at = line.find(label);
                if (at != std::string::npos) into = std::stoi(line.substr(at + label.size())), flag = true;
            };
            value("Absolute upper-left X:", g.X, seen[0]);
            value("Absolute upper-left Y:", g.Y, seen[1]);
            value("Width:", g.Width, seen[2]);
            value("Height:", g.Height, seen[3]);
        }
        if (!(seen[0] && seen[1] && seen[2] && seen[3])) return std::nullopt;
        return g;
    }

    // Waits until the window stands where it should; its last geometry.
    std::optional<TGeometry> AwaitGeometry(const std::string& window, const TGeometry& expected) const {
        std::optional<TGeometry> last;
        WaitUntil([&] { return (last = Geometry(window)) && *last == expected; }, Patience);
        return last;
    }

    // The frame widths the window manager gives the window (left, right, top,
    // bottom), once it manages it.
    std::optional<std::string> FrameExtents(const std::string& window) const {
        TRun prop = Run("xprop -id " + window + " _NET_FRAME_EXTENTS");
        size_t at = prop.Out.find(" = ");
        if (prop.Status != 0 || at == std::string::npos) return std::nullopt;
        std::string value = prop.Out.substr(at + 3);
        while (!value.empty() && value.back() == '\n') value.pop_back();
        return value;
    }

    bool Screenshot(TScreenshot& shot) const {
        const std::string file = Folder / "screen.ppm";
        if (Run("import -window root -depth 8 ppm:" + Quoted(file)).Status != 0) return false;
        std::ifstream in(file, std::ios::binary);
        std::string magic;
        int maxValue = 0;
        in >> magic >> shot.Width >> shot.Height >> maxValue;
        in.get();
        if (magic != "P6" || maxValue != 255) return false;
        shot.Rgb.resize(size_t(shot.Width) * size_t(shot.Height) * 3);
        in.read(reinterpret_cast<char*>(shot.Rgb.data()), std::streamsize(shot.Rgb.size()));
        return bool(in);
    }

    TTempDir Folder;
    int32_t ScreenWidth, ScreenHeight;
    std::string Display;

private:
    std::unique_ptr<TChild> Server;
    std::unique_ptr<TChild> WindowManager;
    std::unique_ptr<TChild> Replacement;
};

}  // namespace desktop_test
