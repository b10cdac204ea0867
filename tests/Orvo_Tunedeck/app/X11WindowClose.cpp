/*
 * Finds the top-level windows a given process shows on the X display and acts on them.
 * forEachShownWindowOf opens its own display connection, lists the root window's children, keeps
 * those that are viewable and whose _NET_WM_PID equals the pid, and hands each one to a callback
 * before closing the connection. The public functions are callbacks over it: one counts the
 * windows, one sends WM_DELETE_WINDOW client messages, one copies pixels, and two take a window id
 * for an xdotool command. Because every call opens and closes its own connection, the Display and
 * Window handles given to a callback are valid only during that callback.
 */
#include "tests/Orvo_Tunedeck/app/X11WindowClose.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <functional>

namespace {

// Calls each(display, window) for every shown top-level window of pid; how many there were.
int forEachShownWindowOf(pid_t pid, const std::function<void(Display*, Window)>& each) {
    // Windows of other programs on the display may go between the listing and a look at them: such a look fails
    // (and is passed over) instead of ending the test, as Xlib's own handler would.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Display* display = XOpenDisplay(nullptr);
    // With no reachable display, nothing is found, so every caller sees zero windows, false or an
    // empty picture.
    if (display == nullptr) return 0;
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    int found = 0;
    // Only direct children of the root window are examined, not their descendants.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            // A window that exists but is not mapped and viewable does not count, so a window
            // still opening is not reported as shown.
            if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
                continue;
            Atom type = 0;
            int format = 0;
            unsigned long items = 0;
            unsigned long after = 0;
            unsigned char* value = nullptr;
            // Asks for one 32-bit CARDINAL; Xlib hands back format-32 items as longs in memory,
            // which is why the value is read through unsigned long.
            const bool ofPid = XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                                                  &format, &items, &after, &value) == Success &&
                               value != nullptr && format == 32 && items == 1 &&
                               *reinterpret_cast<unsigned long*>(value) == static_cast<unsigned long>(pid);
            // Freed whether or not the window matched, since Xlib may return a value even when the
            // checks after Success fail.
            if (value != nullptr) XFree(value);
            if (!ofPid) continue;
            ++found;
            each(display, children[i]);
        }
        if (children != nullptr) XFree(children);
    }
    XCloseDisplay(display);
    return found;
}

}  // namespace

bool x11ShowsWindowOf(pid_t pid) {
    return forEachShownWindowOf(pid, [](Display*, Window) {}) > 0;
}

bool x11CloseWindowsOf(pid_t pid) {
    // The result says only that some window was asked to close, not that the program closed it.
    return forEachShownWindowOf(pid, [](Display* display, Window window) {
               XEvent message{};
               message.xclient.type = ClientMessage;
               message.xclient.window = window;
               message.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
               message.xclient.format = 32;
               message.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
               // The second data word of a WM_PROTOCOLS message is its timestamp.
               message.xclient.data.l[1] = CurrentTime;
               XSendEvent(display, window, False, NoEventMask, &message);
               XFlush(display);
           }) > 0;
}

std::optional<X11WindowPicture> x11PictureOfWindowOf(pid_t pid) {
    std::optional<X11WindowPicture> picture;
    forEachShownWindowOf(pid, [&picture](Display* display, Window window) {
        XWindowAttributes attributes{};
        // Only the first matching window is pictured; later windows return at once because picture
        // is already set.
        if (picture || XGetWindowAttributes(display, window, &attributes) == 0) return;
        XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                                  static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
        if (image == nullptr) return;
        X11WindowPicture shot{attributes.width, attributes.height, {}};
        shot.pixels.reserve(static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height));
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x)
                shot.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
        }
        XDestroyImage(image);
        picture = std::move(shot);
    });
    return picture;
}

bool x11TypeInWindowOf(pid_t pid, const std::string& key) {
    Window shown = 0;
    // When several windows match, shown ends as the last one listed.
    forEachShownWindowOf(pid, [&shown](Display*, Window window) { shown = window; });
    if (shown == 0) return false;
    const std::string command =
        "xdotool windowfocus --sync " + std::to_string(shown) + " key " + key + " >/dev/null 2>&1";
    // True only when the shell command, and so xdotool, exits with status 0.
    return std::system(command.c_str()) == 0;
}

bool x11ClickInWindowOf(pid_t pid, int x, int y) {
    Window shown = 0;
    forEachShownWindowOf(pid, [&shown](Display*, Window window) { shown = window; });
    if (shown == 0) return false;
    // Raised first: the click lands on whatever window is on top at that place, and tests share one display.
    const std::string window = std::to_string(shown);
    // The --sync option makes mousemove wait until the pointer has reached (x, y), which is
    // counted from the window's corner, before the click is sent.
    const std::string command = "xdotool windowraise " + window + " mousemove --sync --window " + window + " " +
                                std::to_string(x) + " " + std::to_string(y) + " click 1 >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}
