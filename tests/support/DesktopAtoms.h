#pragma once

#include <dlfcn.h>

#include <initializer_list>

namespace testing_support
{

// A bare X server (Xvfb, no window manager) lacks the window-manager atoms
// that the framework only looks up; it then sets properties with atom 0 and
// the server refuses. Creating them first stands in for the window manager.
inline void createWindowManagerAtoms()
{
    void* x11 = dlopen ("libX11.so.6", RTLD_NOW);
    if (x11 == nullptr)
        return;
    using Open = void* (*) (const char*);
    using Intern = unsigned long (*) (void*, const char*, int);
    using Close = int (*) (void*);
    const auto open = reinterpret_cast<Open> (dlsym (x11, "XOpenDisplay"));
    const auto intern = reinterpret_cast<Intern> (dlsym (x11, "XInternAtom"));
    const auto close = reinterpret_cast<Close> (dlsym (x11, "XCloseDisplay"));
    if (open == nullptr || intern == nullptr || close == nullptr)
        return;
    if (void* display = open (nullptr))
    {
        for (const char* name :
             { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE",
               "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE_FULLSCREEN", "_MOTIF_WM_HINTS",
               "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_NET_WM_MOVERESIZE" })
            intern (display, name, 0);
        close (display);
    }
}

} // namespace testing_support
