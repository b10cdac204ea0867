#pragma once
// Closing another process's windows as an X11 window manager does when its user clicks a window's close button: a
// WM_DELETE_WINDOW message to each of the process's shown top-level windows (found by their _NET_WM_PID). Kept apart
// because the X11 headers define names that clash with other code.

#include <sys/types.h>

// Whether the display ($DISPLAY) shows a top-level window of process pid.
bool x11ShowsWindowOf(pid_t pid);

// Asks each shown top-level window of process pid to close; whether there was one to ask.
bool x11CloseWindowsOf(pid_t pid);
