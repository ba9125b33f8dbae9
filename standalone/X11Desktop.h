#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <type_traits>

namespace hearthvane
{

// What an X11 desktop says of itself that the framework does not read: the
// scale in the X resource Xft.dpi (Xft.dpi / 96; desktops that scale only
// through it are not seen by the framework, which reads XSETTINGS and the
// monitor's size), and the work area the window manager leaves free of
// panels (_NET_WORKAREA, in pixels; the framework takes the whole screen).
// Nothing where there is no X display or the desktop does not say.
struct X11DesktopHints
{
    std::optional<double> xftScale;
    // From the XSETTINGS manager (Gdk/WindowScalingFactor, else Xft/DPI), which
    // the framework reads only when the window manager announces a work area.
    std::optional<double> xsettingsScale;
    std::optional<juce::Rectangle<int>> workAreaPixels;
    // The default screen's size in pixels.
    std::optional<juce::Rectangle<int>> screenPixels;

    // The desktop's scale as the first of them that says one.
    std::optional<double> scale() const { return xsettingsScale.has_value() ? xsettingsScale : xftScale; }
};

X11DesktopHints readX11DesktopHints();

// The scale to open a window at: the desktop's, unless the window's smallest
// form (in logical units) would not fit the room (in pixels) at it; then the
// largest quarter step at which it fits, though never below 1 for that (a room too
// small even at 1 is the window's to deal with, by drawing smaller). A scale
// that is not a positive finite number counts as 1.
double fittingScale (double desktopScale, juce::Rectangle<int> roomPixels, juce::Point<int> smallestWindow);

// The scale in an XSETTINGS manager's _XSETTINGS_SETTINGS data (untrusted:
// whatever is short, overlong or not a positive scale is ignored; a scale
// however large is read, for fittingScale to bound).
std::optional<double> xsettingsScaleIn (const unsigned char* data, size_t size);

// The scale in the X resources' Xft.dpi (dpi / 96; untrusted: what is not a
// number of 48 dpi or more is ignored, and a scale however large, an
// infinite one too, is read as one too large for any screen, for
// fittingScale to bound).
std::optional<double> xftScaleIn (const juce::String& resources);

} // namespace hearthvane
