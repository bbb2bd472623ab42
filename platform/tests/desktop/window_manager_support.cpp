/*
 * Answers questions about a window-managed X desktop and plays parts on it for the desktop tests.
 * The query functions each open a `Connection`, read properties the manager keeps on the root or
 * on a window (the EWMH atoms and WM_STATE), and close it again. `DisplayHold` and `BottomPanel`
 * keep their own connection for the object's life. `ForgetfulWindowManager` takes the redirection
 * of the root's children and serves map and configure requests on a thread of its own until it is
 * destroyed.
 */
#include "window_manager_support.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <set>

namespace {

// The display opened for one question and closed after it, errors (a window gone meanwhile)
// answered as "unknown" instead of ending the test.
class Connection {
public:
    // The display is null when it cannot be opened; every caller checks `*c` before using it.
    explicit Connection(const std::string& name) : display_(XOpenDisplay(name.c_str()))
    {
        // Xlib's error handler is process-wide, so this one stays installed after the connection
        // closes; a lambda without captures converts to the plain function pointer Xlib expects.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~Connection()
    {
        if (display_) XCloseDisplay(display_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    Display* operator*() const { return display_; }

private:
    Display* display_;
};

// The first `count` values of a CARDINAL property of the window; false when it has fewer.
bool Cardinals(Display* display, Window window, const char* name, long* values, unsigned long count)
{
    // With only_if_exists set, a name no client ever interned gives None, which means no window
    // can have the property.
    const Atom property = XInternAtom(display, name, True);
    if (property == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long found = 0, after = 0;
    unsigned char* data = nullptr;
    // Xlib hands back format-32 items as longs, which is why `data` is read as `long` below. For
    // example, `_NET_FRAME_EXTENTS` asked with count 4 succeeds only when all four values came
    // back.
    const bool ok = XGetWindowProperty(display, window, property, 0, static_cast<long>(count), False, XA_CARDINAL,
                                       &type, &format, &found, &after, &data) == Success &&
        data && type == XA_CARDINAL && format == 32 && found >= count;
    if (ok)
        for (unsigned long i = 0; i < count; ++i) values[i] = reinterpret_cast<const long*>(data)[i];
    // The buffer is freed even when a check after the call failed.
    if (data) XFree(data);
    return ok;
}

}  // namespace

// `display_` is null when the connection was refused, which `Held` reports.
DisplayHold::DisplayHold(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}

DisplayHold::~DisplayHold()
{
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

bool WindowManagerRunning(const std::string& display)
{
    Connection c(display);
    if (!*c) return false;
    // Only the root's side of the announcement is checked: one WINDOW value present. The child
    // window it names is not looked at.
    Atom check = XInternAtom(*c, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(*c, DefaultRootWindow(*c), check, 0, 1, False, XA_WINDOW, &type, &format,
                                          &count, &after, &data) == Success &&
        type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return found;
}

bool FindWindowPlace(const std::string& display, unsigned long window, WindowPlace& place)
{
    Connection c(display);
    if (!*c) return false;
    XWindowAttributes a;
    if (!XGetWindowAttributes(*c, window, &a)) return false;
    Window child = 0;
    int x = 0, y = 0;
    // Translating the window's origin to the root gives its client area on the screen even after
    // the manager reparents it into a frame, where the attributes' x and y would be
    // frame-relative.
    if (!XTranslateCoordinates(*c, window, DefaultRootWindow(*c), 0, 0, &x, &y, &child)) return false;
    place.x = x;
    place.y = y;
    place.width = a.width;
    place.height = a.height;
    place.viewable = a.map_state == IsViewable;
    // The frame fields below are left untouched when the property is absent, so a fresh
    // `WindowPlace` reads 0 until the window is framed.
    place.minimised = false;
    long frame[4] = {};
    if (Cardinals(*c, window, "_NET_FRAME_EXTENTS", frame, 4)) {
        place.frameLeft = static_cast<int>(frame[0]);
        place.frameRight = static_cast<int>(frame[1]);
        place.frameTop = static_cast<int>(frame[2]);
        place.frameBottom = static_cast<int>(frame[3]);
    }
    Atom wmState = XInternAtom(*c, "WM_STATE", True);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // WM_STATE has its own atom as its type, and its first item is the state; IconicState means
    // minimised.
    if (wmState != None &&
        XGetWindowProperty(*c, window, wmState, 0, 2, False, wmState, &type, &format, &count, &after, &data) ==
            Success &&
        data && format == 32 && count >= 1)
        place.minimised = reinterpret_cast<const long*>(data)[0] == IconicState;
    if (data) XFree(data);
    // Reached once the window is known, even when neither property could be read.
    return true;
}

// Sent to the root with the substructure masks, so the client that redirects the root (the
// manager) receives it. The atoms are interned with False, so they exist even when no client has
// made them yet.
void AskToMaximise(const std::string& display, unsigned long window, bool maximise)
{
    Connection c(display);
    if (!*c) return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(*c, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = maximise ? 1 : 0;  // add, remove
    e.xclient.data.l[1] = static_cast<long>(XInternAtom(*c, "_NET_WM_STATE_MAXIMIZED_VERT", False));
    e.xclient.data.l[2] = static_cast<long>(XInternAtom(*c, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    e.xclient.data.l[3] = 2;  // from a pager: a person's own request
    XSendEvent(*c, DefaultRootWindow(*c), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    // Sends the message before the connection closes.
    XSync(*c, False);
}

bool Maximised(const std::string& display, unsigned long window)
{
    Connection c(display);
    if (!*c) return false;
    const Atom state = XInternAtom(*c, "_NET_WM_STATE", True);
    const Atom vert = XInternAtom(*c, "_NET_WM_STATE_MAXIMIZED_VERT", True);
    const Atom horz = XInternAtom(*c, "_NET_WM_STATE_MAXIMIZED_HORZ", True);
    // An atom no client has interned cannot be in any window's state, so the answer is false.
    if (state == None || vert == None || horz == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool v = false, h = false;
    // Up to 32 atoms are read; the window counts as maximised only when both the vertical and the
    // horizontal atom are among them.
    if (XGetWindowProperty(*c, window, state, 0, 32, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data && format == 32)
        for (unsigned long i = 0; i < count; ++i) {
            const Atom a = static_cast<Atom>(reinterpret_cast<const long*>(data)[i]);
            v = v || a == vert;
            h = h || a == horz;
        }
    if (data) XFree(data);
    return v && h;
}

bool FindUsableArea(const std::string& display, UsableArea& area)
{
    Connection c(display);
    if (!*c) return false;
    // The first desktop's: the games are started on it.
    long v[4] = {};
    if (!Cardinals(*c, DefaultRootWindow(*c), "_NET_WORKAREA", v, 4)) return false;
    area = UsableArea{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]), static_cast<int>(v[3])};
    return true;
}

// The panel's window sits on its own connection, which keeps it on the screen until the destructor
// closes it.
BottomPanel::BottomPanel(const std::string& name, int height) : height_(height)
{
    Display* d = XOpenDisplay(name.c_str());
    display_ = d;
    if (!d) return;
    const int screenW = DisplayWidth(d, DefaultScreen(d)), screenH = DisplayHeight(d, DefaultScreen(d));
    // On an 800 x 600 screen with `height` 48, the window is 800 wide and placed at y 552.
    window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, screenH - height, screenW, height, 0, 0, 0x808080);
    XStoreName(d, window_, "panel");
    // Where it was put, not where the manager would place a new window.
    XSizeHints hints{};
    hints.flags = USPosition | PPosition | USSize | PSize;
    hints.x = 0;
    hints.y = screenH - height;
    hints.width = screenW;
    hints.height = height;
    XSetWMNormalHints(d, window_, &hints);
    // The DOCK type lets the manager treat it as a panel, leaving it unframed and above others.
    const Atom typeAtom = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    const Atom dock = XInternAtom(d, "_NET_WM_WINDOW_TYPE_DOCK", False);
    XChangeProperty(d, window_, typeAtom, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&dock),
                    1);
    // Left, right, top, bottom, then where along each edge: the bottom, the whole width.
    const long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, screenW - 1};
    // The strut keeps the bottom `height` rows, from x 0 to screenW-1 (799 on an 800-wide screen),
    // out of the usable area.
    XChangeProperty(d, window_, XInternAtom(d, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut), 12);
    // The older property takes only the first four values, for managers that read just that one.
    XChangeProperty(d, window_, XInternAtom(d, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut), 4);
    Show();
}

void BottomPanel::Show()
{
    auto* d = static_cast<Display*>(display_);
    if (!d) return;
    XWindowAttributes a;
    // A window already on the screen is left alone; if its attributes cannot be read, it is mapped
    // anyway.
    if (XGetWindowAttributes(d, window_, &a) && a.map_state == IsViewable) return;
    XMapRaised(d, window_);
    // The manager places a new window by its own rules; asked again once it has it, it moves it.
    XMoveWindow(d, window_, 0, DisplayHeight(d, DefaultScreen(d)) - height_);
    XSync(d, False);
}

BottomPanel::~BottomPanel()
{
    auto* d = static_cast<Display*>(display_);
    if (!d) return;
    if (window_) XDestroyWindow(d, window_);
    XCloseDisplay(d);
}

// `running_` stays false and no thread starts when the display cannot be opened or another manager
// holds it.
ForgetfulWindowManager::ForgetfulWindowManager(const std::string& name) : display_(XOpenDisplay(name.c_str()))
{
    auto* display = static_cast<Display*>(display_);
    if (!display) return;
    // Static because a lambda given to Xlib can carry no captures; it is reset for each
    // construction.
    static bool refused;
    refused = false;
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) {
        refused = true;
        return 0;
    });
    const Window root = DefaultRootWindow(display);
    // Only one client may redirect the root's children: another manager makes this fail.
    XSelectInput(display, root, SubstructureRedirectMask | SubstructureNotifyMask);
    // The sync waits for the server's answer, so a refusal of the redirection has reached the
    // handler before the previous one is put back.
    XSync(display, False);
    XSetErrorHandler(previous);
    if (refused) return;
    XSync(display, False);
    // From here on an error is a window that went meanwhile: nothing to stop for.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    running_ = true;
    // The thread starts last, once `running_` is set; from here on only `Serve` uses the display
    // until the destructor joins it.
    thread_ = std::thread([this] { Serve(); });
}

ForgetfulWindowManager::~ForgetfulWindowManager()
{
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    // The display is closed only after the thread that reads it has ended.
    if (display_) XCloseDisplay(static_cast<Display*>(display_));
}

void ForgetfulWindowManager::Serve()
{
    auto* display = static_cast<Display*>(display_);
    // A window's first map request inserts it and is dropped. For a window W, the first request
    // makes `mapRequests_` 1 and W stays unmapped; the second makes it 2 and W is mapped and
    // raised.
    std::set<Window> asked;
    while (!stop_) {
        if (!XPending(display)) {
            // Looks at the stop flag now and then while the display is quiet.
            pollfd fd{ConnectionNumber(display), POLLIN, 0};
            // Waits at most 50 ms for the socket, so `stop_` is seen soon after the destructor
            // sets it.
            poll(&fd, 1, 50);
            continue;
        }
        XEvent e;
        XNextEvent(display, &e);
        if (e.type == MapRequest) {
            ++mapRequests_;
            if (asked.insert(e.xmaprequest.window).second) continue;
            XMapRaised(display, e.xmaprequest.window);
        } else if (e.type == ConfigureRequest) {
            const XConfigureRequestEvent& r = e.xconfigurerequest;
            // The fields are in `XWindowChanges` order, and `value_mask` picks which apply: each
            // configure request is granted as asked.
            XWindowChanges changes{r.x, r.y, r.width, r.height, r.border_width, r.above, r.detail};
            XConfigureWindow(display, r.window, static_cast<unsigned>(r.value_mask), &changes);
        }
        // Sends the map or configure at once, as nothing else on this connection flushes it.
        XFlush(display);
    }
}
