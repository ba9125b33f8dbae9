#pragma once

#include "editor/Face.h"
#include "editor/Palette.h"
#include "editor/SettingsStore.h"

namespace hearthvane
{

// The window's look: the palette shown, the one before it, Reduced Motion,
// and the face that draws the controls in that palette. The window owns it
// and hands it to its parts, which read it as they paint and tick; every
// change is kept in the settings file at once.
class Look
{
public:
    // Read from the settings; the defaults where they are unavailable.
    explicit Look (UserSettings&);

    const Palette& colours() const noexcept { return windowFace.colours; }
    int palette() const noexcept { return shown; }
    int previousPalette() const noexcept { return previous; }
    bool reducedMotion() const noexcept { return reduced; }

    // What the look is drawn with, for the window to hand to the framework.
    Face& face() noexcept { return windowFace; }
    const Face& face() const noexcept { return windowFace; }

    // Another palette, chosen at random, with the one shown kept as the previous.
    void shuffle();
    // Back to the previous palette: the two change places.
    void previousBack();
    // The first palette, with the one shown kept as the previous.
    void defaultPalette();
    void toggleReducedMotion();

private:
    // The face's colours from the palette, and the settings kept.
    void apply();

    UserSettings& settings;
    Face windowFace;
    int shown = 0, previous = 0;
    bool reduced = false;
};

} // namespace hearthvane
