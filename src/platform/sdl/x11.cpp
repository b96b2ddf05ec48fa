#include "platform/sdl/x11.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "platform/sdl/x11connection.h"

#include <cstdio>
#include <cstring>

namespace plat::sdl::x11 {
namespace {

Display* Connection = nullptr;  // SDL's, learnt from its first window
bool Session = false;
bool Lost = false;

// Requests on a window that another client destroyed fail until we have
// handled its DestroyNotify; those failures are expected. Anything else is
// reported, never fatal.
int OnError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable || error->error_code == BadMatch) return 0;
    char text[160] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "leafkit: X error: %s (request %u.%u)\n", text, error->request_code, error->minor_code);
    return 0;
}

// The server dropped our connection: from here on Xlib calls return at once.
int OnConnectionLost(Display*) {
    Lost = true;
    return 0;
}

void KeepRunningAfterConnectionLoss(Display*, void*) { Lost = true; }

Display* DisplayOf(SDL_Window* window, Window* native = nullptr) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    if (native) *native = info.info.x11.window;
    return info.info.x11.display;
}

}  // namespace

bool StartSession() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return false;
    XSetErrorHandler(OnError);
    XSetIOErrorHandler(OnConnectionLost);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    Session = true;
    return true;
}

bool InSession() { return Session; }

void AdoptWindow(SDL_Window* window) {
    Display* display = DisplayOf(window);
    if (!display) return;
    if (!Connection) {
        Connection = display;
        XSetIOErrorExitHandler(display, KeepRunningAfterConnectionLoss, nullptr);
    }
    // SDL sets the borderless hint only when its atom exists already, which it
    // does not before a window manager has run: create it, so a window manager
    // that starts later finds the hint on our windows.
    XInternAtom(display, "_MOTIF_WM_HINTS", False);
}

std::optional<TPoint> PointerPosition() {
    if (!Connection || Lost) return std::nullopt;
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int buttons = 0;
    if (!XQueryPointer(Connection, DefaultRootWindow(Connection), &root, &child, &rootX, &rootY, &x, &y, &buttons))
        return std::nullopt;
    return TPoint{rootX, rootY};
}

bool Raise(SDL_Window* window) {
    Window native = 0;
    Display* display = DisplayOf(window, &native);
    if (!display || Lost) return false;
    XRaiseWindow(display, native);
    XFlush(display);
    return true;
}

// Known from the first window; asked for before one exists (buffers made at
// start-up), learnt from a hidden window made for the asking.
Display* ServerConnection() {
    if (!Connection && Session && !Lost)
        if (SDL_Window* probe = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN)) {
            AdoptWindow(probe);
            SDL_DestroyWindow(probe);
        }
    return Lost ? nullptr : Connection;
}

uint64_t NativeWindow(SDL_Window* window) {
    Window native = 0;
    return DisplayOf(window, &native) ? uint64_t(native) : 0;
}

namespace {
const XEvent* ServerEvent(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg || event.syswm.msg->subsystem != SDL_SYSWM_X11) return nullptr;
    return &event.syswm.msg->msg.x11.event;
}
}  // namespace

std::optional<uint64_t> DestroyedWindow(const SDL_Event& event) {
    const XEvent* x = ServerEvent(event);
    if (!x || x->type != DestroyNotify) return std::nullopt;
    return uint64_t(x->xdestroywindow.window);
}

std::optional<TPointerMotion> PointerMotion(const SDL_Event& event) {
    const XEvent* x = ServerEvent(event);
    if (!x || x->type != MotionNotify) return std::nullopt;
    return TPointerMotion{uint64_t(x->xmotion.window), x->xmotion.x, x->xmotion.y};
}

bool ConnectionLost() { return Lost; }

}  // namespace plat::sdl::x11
