#include "platform/sdl/xshm.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/pixelrows.h"
#include "platform/sdl/x11.h"
#include "platform/sdl/x11connection.h"

namespace plat::sdl::xshm {
namespace {

// Our pixels as the server lays out an image of a 24-bit TrueColor visual:
// four bytes, blue, green, red and one unused.
constexpr unsigned int kDepth = 24;
constexpr int kBitsPerPixel = 32;
constexpr unsigned long kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;
constexpr int kOwnerOnly = 0600;

struct TSegment {
    XShmSegmentInfo Info{};
    XImage* Image = nullptr;  // the whole segment; freeing the image leaves the memory
    TPixelView View;
};

struct TWindowPicture {
    GC Context = nullptr;  // made once the window's visual was found to take our images
    bool Checked = false;  // whether the visual was asked for
    const TSegment* Last = nullptr;  // the segment the window showed last
    int32_t X = 0, Y = 0;            // where that segment's top-left corner stands
};

enum class TSupport { Unknown, Yes, No };

// The backend lives as long as the process, and so does this.
struct TState {
    TSupport Support = TSupport::Unknown;
    Display* Server = nullptr;  // the connection the segments were made on, kept after it is lost
    std::map<const uint8_t*, TSegment> Segments;  // by the first byte of memory
    std::map<TWindowId, TWindowPicture> Windows;
};

TState& State() {
    static TState& state = *new TState;
    return state;
}

bool Disabled() {
    const char* value = std::getenv("LEAFKIT_NO_XSHM");
    return value && std::strcmp(value, "1") == 0;
}

// A segment is the server's to read only where it shares our memory: on this
// machine (SDL's own rule).
bool LocalServer(Display* display) {
    const char* name = DisplayString(display);
    return name && (name[0] == ':' || std::strncmp(name, "unix:", 5) == 0);
}

// SDL gives its windows a DirectColor visual where the server has one, with
// a colour map that passes every channel through, so pixels go to either
// kind alike (SDL's own framebuffer sends them the same way).
bool OurVisual(const Visual* visual, int depth) {
    return visual && depth == int(kDepth) && (visual->c_class == TrueColor || visual->c_class == DirectColor) &&
           visual->red_mask == kRed && visual->green_mask == kGreen && visual->blue_mask == kBlue;
}

bool SessionTakesSegments(Display* display) {
    if (Disabled() || !display || !LocalServer(display) || !XShmQueryExtension(display)) return false;
    const int screen = DefaultScreen(display);
    return OurVisual(DefaultVisual(display, screen), DefaultDepth(display, screen));
}

Display* Connection() {
    TState& state = State();
    if (state.Support == TSupport::No || !x11::InSession()) return nullptr;
    Display* display = x11::ServerConnection();
    if (state.Support == TSupport::Unknown) state.Support = SessionTakesSegments(display) ? TSupport::Yes : TSupport::No;
    if (state.Support == TSupport::No) return nullptr;
    state.Server = display;
    return display;
}

bool AttachRefused = false;

int OnAttachError(Display*, XErrorEvent*) {
    AttachRefused = true;
    return 0;
}

// The server attaches the segment, or says why not; a refusal is the
// session's answer for every later segment too.
bool AttachToServer(Display* display, XShmSegmentInfo& info) {
    XSync(display, False);  // errors of earlier requests go where they always go
    AttachRefused = false;
    auto* usual = XSetErrorHandler(OnAttachError);
    const Bool sent = XShmAttach(display, &info);
    XSync(display, False);
    XSetErrorHandler(usual);
    return sent && !AttachRefused;
}

// Where a view lies in a segment: its top row and first column there.
struct TSpot {
    const TSegment* Segment = nullptr;
    int32_t Column = 0, TopRow = 0;
};

std::optional<TSpot> SpotOf(const TPixelView& view) {
    auto& segments = State().Segments;
    auto it = segments.upper_bound(view.Pixels);
    if (it == segments.begin() || !view.Pixels || view.Width <= 0 || view.Height <= 0) return std::nullopt;
    const TSegment& segment = (--it)->second;
    const TPixelView& own = segment.View;
    const ptrdiff_t rowBytes = ptrdiff_t(RowBytes(own)), offset = view.Pixels - it->first;
    if (RowStep(view) != RowStep(own) || offset % 4 != 0) return std::nullopt;
    const auto bottomRow = int64_t(offset / rowBytes), column = int64_t(offset % rowBytes / 4);
    const int64_t topRow = bottomRow - (view.Height - 1);
    if (topRow < 0 || bottomRow >= own.Height || column + view.Width > own.Width) return std::nullopt;
    return TSpot{&segment, int32_t(column), int32_t(topRow)};
}

// The window's record, its visual asked of the server once.
TWindowPicture* PictureOf(Display* display, TWindowId id, SDL_Window* window) {
    TWindowPicture& picture = State().Windows[id];
    if (!picture.Checked) {
        picture.Checked = true;
        XWindowAttributes attributes{};
        const auto native = Window(x11::NativeWindow(window));
        if (native && XGetWindowAttributes(display, native, &attributes) && OurVisual(attributes.visual, attributes.depth))
            picture.Context = XCreateGC(display, native, 0, nullptr);
    }
    return picture.Context ? &picture : nullptr;
}

// Puts the rectangle of the segment whose top-left corner stands at (x, y)
// in the window, clipped to the window, then waits for the server to read it.
void PutPart(Display* display, SDL_Window* window, const TWindowPicture& picture, const TSegment& segment,
             int32_t column, int32_t top, int64_t x, int64_t y, int32_t width, int32_t height) {
    int windowWidth = 0, windowHeight = 0;
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    const TPlacement at = Place(x, y, width, height, windowWidth, windowHeight);
    if (at.Empty()) return;
    XShmPutImage(display, Window(x11::NativeWindow(window)), picture.Context, segment.Image, column + at.SourceLeft,
                 top + at.SourceTop, at.TargetLeft, at.TargetTop, unsigned(at.Width), unsigned(at.Height), False);
    XSync(display, False);
}

// An image of none of our segments, put row by row (its rows run bottom-up in
// memory, an X image's top-down); Xlib has taken each row when it returns.
void PutRows(Display* display, SDL_Window* window, const TWindowPicture& picture, int32_t x, int32_t y,
             const TPixelView& source) {
    int windowWidth = 0, windowHeight = 0;
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    const auto native = Window(x11::NativeWindow(window));
    ForEachPlacedRow(source, x, y, windowWidth, windowHeight, [&](int32_t row, int32_t column, const uint8_t* from, int32_t count) {
        XImage image{};
        image.width = count;
        image.height = 1;
        image.format = ZPixmap;
        image.data = reinterpret_cast<char*>(const_cast<uint8_t*>(from));
        image.byte_order = LSBFirst;
        image.bitmap_unit = kBitsPerPixel;
        image.bitmap_bit_order = LSBFirst;
        image.bitmap_pad = kBitsPerPixel;
        image.depth = int(kDepth);
        image.bytes_per_line = count * 4;
        image.bits_per_pixel = kBitsPerPixel;
        image.red_mask = kRed;
        image.green_mask = kGreen;
        image.blue_mask = kBlue;
        if (XInitImage(&image)) XPutImage(display, native, picture.Context, &image, 0, 0, column, row, unsigned(count), 1);
    });
    XFlush(display);
}

void FreeSegment(Display* display, TSegment& segment) {
    if (segment.Info.shmseg && display) XShmDetach(display, &segment.Info);
    if (segment.Image) XFree(segment.Image);
    shmdt(segment.Info.shmaddr);
}

}  // namespace

std::optional<TBufferMemory> Allocate(int32_t width, int32_t height) {
    Display* display = width > 0 && height > 0 ? Connection() : nullptr;
    if (!display) return std::nullopt;
    const size_t rowBytes = size_t(width) * 4, bytes = rowBytes * size_t(height);
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | kOwnerOnly);
    if (id < 0) return std::nullopt;
    void* memory = shmat(id, nullptr, 0);
    if (memory == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return std::nullopt;
    }
    auto* first = static_cast<uint8_t*>(memory);
    TSegment& segment = State().Segments[first];  // the image keeps the address of its segment's record
    segment.Info.shmid = id;
    segment.Info.shmaddr = static_cast<char*>(memory);
    segment.Info.readOnly = True;
    const int screen = DefaultScreen(display);
    segment.Image = XShmCreateImage(display, DefaultVisual(display, screen), kDepth, ZPixmap, segment.Info.shmaddr,
                                    &segment.Info, unsigned(width), unsigned(height));
    const bool laidOut = segment.Image && segment.Image->bits_per_pixel == kBitsPerPixel &&
                         segment.Image->byte_order == LSBFirst && size_t(segment.Image->bytes_per_line) == rowBytes;
    const bool attached = laidOut && AttachToServer(display, segment.Info);
    shmctl(id, IPC_RMID, nullptr);  // gone once both sides have detached
    if (!attached) {
        if (!laidOut || AttachRefused) State().Support = TSupport::No;
        segment.Info.shmseg = 0;
        FreeSegment(display, segment);
        State().Segments.erase(first);
        return std::nullopt;
    }
    segment.View = TPixelView{first + ptrdiff_t(height - 1) * ptrdiff_t(rowBytes), width, height, -int32_t(rowBytes)};
    return TBufferMemory{segment.View, reinterpret_cast<uintptr_t>(first)};  // the segment's key
}

bool Release(const TBufferMemory& memory) {
    TState& state = State();
    const auto it = memory.Native ? state.Segments.find(reinterpret_cast<const uint8_t*>(memory.Native))
                                  : state.Segments.end();
    if (it == state.Segments.end()) return false;
    for (auto& [id, picture] : state.Windows)
        if (picture.Last == &it->second) picture.Last = nullptr;
    FreeSegment(x11::ServerConnection(), it->second);
    state.Segments.erase(it);
    return true;
}

bool Put(TWindowId id, SDL_Window* window, int32_t x, int32_t y, const TPixelView& source) {
    auto known = State().Windows.find(id);
    const bool showsSegment = known != State().Windows.end() && known->second.Last;
    const std::optional<TSpot> spot = SpotOf(source);
    Display* display = spot || showsSegment ? x11::ServerConnection() : nullptr;
    TWindowPicture* picture = display ? PictureOf(display, id, window) : nullptr;
    if (!picture) return false;
    if (!spot) {
        PutRows(display, window, *picture, x, y, source);
        return true;
    }
    PutPart(display, window, *picture, *spot->Segment, spot->Column, spot->TopRow, x, y, source.Width, source.Height);
    picture->Last = spot->Segment;
    picture->X = x - spot->Column;
    picture->Y = y - spot->TopRow;
    return true;
}

bool PutAgain(TWindowId id, SDL_Window* window) {
    auto it = State().Windows.find(id);
    Display* display = x11::ServerConnection();
    if (it == State().Windows.end() || !it->second.Last || !display) return false;
    const TWindowPicture& picture = it->second;
    const TPixelView& whole = picture.Last->View;
    PutPart(display, window, picture, *picture.Last, 0, 0, picture.X, picture.Y, whole.Width, whole.Height);
    return true;
}

void Forget(TWindowId id) {
    auto it = State().Windows.find(id);
    if (it != State().Windows.end()) it->second.Last = nullptr;
}

void ForgetWindow(TWindowId id) {
    auto it = State().Windows.find(id);
    if (it == State().Windows.end()) return;
    // Xlib frees its record of the context even on a lost connection, where
    // the request goes nowhere.
    if (State().Server && it->second.Context) XFreeGC(State().Server, it->second.Context);
    State().Windows.erase(it);
}

}  // namespace plat::sdl::xshm
