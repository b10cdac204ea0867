#pragma once
// Closing another process's windows as an X11 window manager does when its user clicks a window's close button: a
// WM_DELETE_WINDOW message to each of the process's shown top-level windows (found by their _NET_WM_PID); and looking
// at such a window and typing into it as a user does. Kept apart because the X11 headers define names that clash with
// other code.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Whether the display ($DISPLAY) shows a top-level window of process pid.
bool x11ShowsWindowOf(pid_t pid);

// Asks each shown top-level window of process pid to close; whether there was one to ask.
bool x11CloseWindowsOf(pid_t pid);

// The pixels of a shown top-level window of process pid, its size with them.
struct X11WindowPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row
};
std::optional<X11WindowPicture> x11PictureOfWindowOf(pid_t pid);

// Gives a shown top-level window of process pid the keyboard and types key there (an X11 key name, as "Return"),
// through xdotool as a keyboard would; whether it was typed.
bool x11TypeInWindowOf(pid_t pid, const std::string& key);

// Clicks the first mouse button at (x, y) of a shown top-level window of process pid, through xdotool as a mouse
// would; whether it was clicked.
bool x11ClickInWindowOf(pid_t pid, int x, int y);
