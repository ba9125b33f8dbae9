/*
 * Asks the X server for the font scale and the free work area, over a short connection of its own.
 * The library is loaded at run time, its functions are looked up by name, and the two answers are
 * read independently, so one can be filled in while the other stays empty.
 */
#include "standalone/X11Desktop.h"

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
#endif

namespace hearthvane
{

X11DesktopHints readX11DesktopHints()
{
    X11DesktopHints hints;
#if JUCE_LINUX || JUCE_BSD
    // libX11 is loaded as the framework loads it, so that a machine without
    // it still starts.
    void* x11 = ::dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (x11 == nullptr)
        return hints;
    using Atom = unsigned long;
    // Fills in one function pointer and says whether the name was found; the chain below opens a
    // display only if all seven were.
    const auto symbol = [x11] (auto& fn, const char* name) {
        fn = reinterpret_cast<std::decay_t<decltype (fn)>> (::dlsym (x11, name));
        return fn != nullptr;
    };
    void* (*openDisplay) (const char*) = nullptr;
    int (*closeDisplay) (void*) = nullptr;
    char* (*resourceString) (void*) = nullptr;
    Atom (*internAtom) (void*, const char*, int) = nullptr;
    unsigned long (*rootWindow) (void*) = nullptr;
    int (*getProperty) (void*, unsigned long, Atom, long, long, int, Atom, Atom*, int*, unsigned long*, unsigned long*, unsigned char**) =
        nullptr;
    int (*freeData) (void*) = nullptr;
    if (symbol (openDisplay, "XOpenDisplay") && symbol (closeDisplay, "XCloseDisplay") && symbol (resourceString, "XResourceManagerString")
        && symbol (internAtom, "XInternAtom") && symbol (rootWindow, "XDefaultRootWindow") && symbol (getProperty, "XGetWindowProperty")
        && symbol (freeData, "XFree"))
        if (void* display = openDisplay (nullptr))
        {
            // The text belongs to the display and is not freed here; it is copied into a string
            // before the display closes.
            if (const char* text = resourceString (display))
            {
                juce::StringArray lines;
                lines.addLines (juce::String (juce::CharPointer_UTF8 (text)));
                // A value of 144 gives a scale of 1.5. Text that is no number reads as 0 and falls
                // outside the range, so the scale stays unset.
                for (const auto& line : lines)
                    if (line.upToFirstOccurrenceOf (":", false, false).trim() == "Xft.dpi")
                        if (const auto dpi = line.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue();
                            dpi >= 48.0 && dpi <= 960.0)
                            hints.xftScale = dpi / 96.0;
            }
            constexpr Atom cardinal = 6; // XA_CARDINAL
            // The 1 asks for the atom only if it already exists; 0 means that nothing has defined
            // it.
            if (const Atom workArea = internAtom (display, "_NET_WORKAREA", 1); workArea != 0)
            {
                Atom type = 0;
                int format = 0;
                unsigned long count = 0, after = 0;
                unsigned char* data = nullptr;
                // Reads four values from the start of the property: x, y, width and height for the
                // first virtual desktop.
                if (getProperty (display, rootWindow (display), workArea, 0, 4, 0, cardinal, &type, &format, &count, &after, &data) == 0
                    && data != nullptr)
                {
                    // Format 32 comes as longs, whatever their size.
                    if (type == cardinal && format == 32 && count >= 4)
                    {
                        const auto* v = reinterpret_cast<const long*> (data);
                        if (v[2] > 0 && v[3] > 0)
                            hints.workAreaPixels = juce::Rectangle<int> ((int) v[0], (int) v[1], (int) v[2], (int) v[3]);
                    }
                    // Freed even when the type or format was not the expected one.
                    freeData (data);
                }
            }
            // Has to come before the library is unloaded, as the function lives in it.
            closeDisplay (display);
        }
    ::dlclose (x11);
#endif
    return hints;
}

} // namespace hearthvane
