/*
 * Gathers what an X11 desktop says about its scale and its free area, and works out a scale at
 * which a window fits. readX11DesktopHints loads libX11 at run time, asks the XSETTINGS manager,
 * the resource string and the root window, and hands the raw bytes and text to the two parsers,
 * which need no display themselves. A value that cannot be had leaves its field empty and the next
 * one is still asked for. fittingScale is plain arithmetic on the numbers its caller passes.
 */
#include "standalone/X11Desktop.h"

#if JUCE_LINUX || JUCE_BSD
 #include <dlfcn.h>
#endif

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace hearthvane
{

// One walk over the data with a cursor that does not pass the end, so that size - at cannot wrap.
// A setting cut short ends the walk, and what was read before it still counts. The window scaling
// factor wins over the dpi, whichever comes first.
std::optional<double> xsettingsScaleIn (const unsigned char* data, size_t size)
{
    // Byte order, three bytes of padding, the serial, the number of settings;
    // then each: type (0 integer, 1 string, 2 colour), a pad byte, the name's
    // length and the name padded to four bytes, its serial, and the value.
    if (data == nullptr || size < 12 || data[0] > 1)
        return {};
    const bool bigEndian = data[0] == 1;
    size_t at = 0;
    // Reads an unsigned number at the cursor and moves past it; where too few bytes remain, the
    // cursor stays. Bytes 01 02 give 258 in big-endian data and 513 otherwise.
    const auto card = [&] (size_t bytes, std::uint32_t& out) {
        if (size - at < bytes)
            return false;
        out = 0;
        for (size_t i = 0; i < bytes; ++i)
            out |= (std::uint32_t) data[at + i] << (8 * (bigEndian ? bytes - 1 - i : i));
        at += bytes;
        return true;
    };
    // Rounds up to a multiple of four: 5 gives 8, and 8 stays 8.
    const auto padded = [] (std::uint32_t n) { return (size_t) ((n + 3u) & ~3u); };
    std::uint32_t ignored = 0, count = 0;
    at = 8;
    if (! card (4, count))
        return {};
    std::optional<double> scaling, dpi;
    // The count is the data's own claim, so the walk is also bounded by 4096 and by the bytes that
    // are left.
    for (std::uint32_t k = 0; k < count && k < 4096; ++k)
    {
        std::uint32_t nameLength = 0;
        if (size - at < 2)
            break;
        const auto type = data[at];
        at += 2;
        if (! card (2, nameLength) || size - at < padded (nameLength))
            break;
        const std::string name (reinterpret_cast<const char*> (data + at), nameLength);
        at += padded (nameLength);
        if (! card (4, ignored))
            break;
        std::uint32_t value = 0;
        if (type == 0)
        {
            if (! card (4, value))
                break;
            // Signed, so that a value with its top bit set is negative and fails both tests below.
            // The dpi comes in 1024ths: 147456 / 1024 / 96 gives 1.5.
            const auto v = (std::int32_t) value;
            // However large: the window bounds the scale it opens at (fittingScale).
            if (name == "Gdk/WindowScalingFactor" && v >= 1)
                scaling = (double) v;
            else if (name == "Xft/DPI" && v >= 48 * 1024)
                dpi = v / 1024.0 / 96.0;
        }
        else if (type == 1)
        {
            // Strings and colours are measured just to step over them. A type that is none of the
            // three has no known length, so the walk has to end there.
            if (! card (4, value) || size - at < padded (value))
                break;
            at += padded (value);
        }
        else if (type == 2)
        {
            if (size - at < 8)
                break;
            at += 8;
        }
        else
            break;
    }
    return scaling.has_value() ? scaling : dpi;
}

// The last usable Xft.dpi line wins, and an unusable one leaves an earlier scale standing. A value
// of 144 gives 144 / 96 = 1.5.
std::optional<double> xftScaleIn (const juce::String& resources)
{
    // The largest scale said: beyond it, and for an infinite dpi, a desktop
    // asks for as large as will fit, which fittingScale then finds.
    constexpr double largestScale = 64.0;
    juce::StringArray lines;
    lines.addLines (resources);
    std::optional<double> scale;
    for (const auto& line : lines)
    {
        if (line.upToFirstOccurrenceOf (":", false, false).trim() != "Xft.dpi")
            continue;
        const auto text = line.fromFirstOccurrenceOf (":", false, false).trim().toStdString();
        // A number (read in no locale's way) and nothing after it; below
        // 48 dpi, or no number, says nothing.
        double dpi = 0.0;
        // from_chars also reads "nan", which the negated comparison below turns away, since a NaN
        // is not >= 48.
        const auto [end, error] = std::from_chars (text.data(), text.data() + text.size(), dpi);
        if (error != std::errc() || end != text.data() + text.size() || ! (dpi >= 48.0))
            continue;
        scale = std::min (dpi / 96.0, largestScale);
    }
    return scale;
}

// For a room of 1920 x 1080 and a smallest window of 800 x 600, the height decides: 1080 / 600 =
// 1.8. A desktop scale of 2 then becomes floor (7.2) / 4 = 1.75. A desktop scale below 1 that does
// not fit comes back unchanged.
double fittingScale (double desktopScale, juce::Rectangle<int> roomPixels, juce::Point<int> smallestWindow)
{
    if (! (desktopScale > 0.0 && std::isfinite (desktopScale)))
        desktopScale = 1.0;
    if (roomPixels.isEmpty() || smallestWindow.x <= 0 || smallestWindow.y <= 0)
        return desktopScale;
    const double fits = std::min ((double) roomPixels.getWidth() / smallestWindow.x, (double) roomPixels.getHeight() / smallestWindow.y);
    if (desktopScale <= fits)
        return desktopScale;
    // A quarter step below what fits, so that the window's logical units
    // fall on whole pixels more often and rounding never takes it over.
    return std::max (std::floor (fits * 4.0) / 4.0, std::min (desktopScale, 1.0));
}

// Uses a display connection of its own and closes it before the library is let go, as the function
// pointers are valid only while the library is loaded.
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
    // Looks a function up by name and casts it to the type of the variable that receives it.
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
    unsigned long (*selectionOwner) (void*, Atom) = nullptr;
    int (*defaultScreen) (void*) = nullptr;
    int (*displayWidth) (void*, int) = nullptr;
    int (*displayHeight) (void*, int) = nullptr;
    // The display is opened only when every function was found, so no pointer called below is
    // null.
    if (symbol (displayWidth, "XDisplayWidth") && symbol (displayHeight, "XDisplayHeight") && symbol (openDisplay, "XOpenDisplay")
        && symbol (closeDisplay, "XCloseDisplay") && symbol (resourceString, "XResourceManagerString") && symbol (internAtom, "XInternAtom")
        && symbol (rootWindow, "XDefaultRootWindow") && symbol (getProperty, "XGetWindowProperty") && symbol (freeData, "XFree")
        && symbol (selectionOwner, "XGetSelectionOwner") && symbol (defaultScreen, "XDefaultScreen"))
        if (void* display = openDisplay (nullptr))
        {
            // The XSETTINGS manager owns _XSETTINGS_S<screen> and keeps the settings on that window.
            const auto selection = "_XSETTINGS_S" + std::to_string (defaultScreen (display));
            // The last argument asks for an atom that exists already: where no program has made
            // the name, the answer is 0 and nothing is added to the server.
            if (const Atom owned = internAtom (display, selection.c_str(), 1); owned != 0)
                if (const auto manager = selectionOwner (display, owned); manager != 0)
                    if (const Atom settings = internAtom (display, "_XSETTINGS_SETTINGS", 1); settings != 0)
                    {
                        Atom type = 0;
                        int format = 0;
                        unsigned long count = 0, after = 0;
                        unsigned char* data = nullptr;
                        if (getProperty (display, manager, settings, 0, 65536, 0, settings, &type, &format, &count, &after, &data) == 0
                            && data != nullptr)
                        {
                            // Format 8 means that count is in bytes, which is the size the parser
                            // expects.
                            if (type == settings && format == 8)
                                hints.xsettingsScale = xsettingsScaleIn (data, (size_t) count);
                            // Xlib allocated the data, so it is given back through XFree even when
                            // its type was not the one wanted.
                            freeData (data);
                        }
                    }
            // This text belongs to the display connection: it is not freed here, and it is copied
            // into a String before the connection closes.
            if (const char* text = resourceString (display))
                hints.xftScale = xftScaleIn (juce::String::fromUTF8 (text));
            if (const int w = displayWidth (display, defaultScreen (display)), h = displayHeight (display, defaultScreen (display));
                w > 0 && h > 0)
                hints.screenPixels = juce::Rectangle<int> (w, h);
            constexpr Atom cardinal = 6; // XA_CARDINAL
            if (const Atom workArea = internAtom (display, "_NET_WORKAREA", 1); workArea != 0)
            {
                Atom type = 0;
                int format = 0;
                unsigned long count = 0, after = 0;
                unsigned char* data = nullptr;
                // Asks for four values: x, y, width and height of the first desktop's area. The
                // property holds four more for each further desktop.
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
                    freeData (data);
                }
            }
            closeDisplay (display);
        }
    ::dlclose (x11);
#endif
    return hints;
}

} // namespace hearthvane
