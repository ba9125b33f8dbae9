#pragma once

#include "editor/Dialogs.h"
#include "editor/DoorPanel.h"
#include "editor/Footer.h"
#include "editor/Header.h"
#include "editor/KnobRow.h"
#include "editor/Look.h"
#include "editor/PresetRow.h"
#include "editor/RoomView.h"
#include "editor/SettingsStore.h"
#include "editor/Strip.h"
#include "plugin/Processor.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>

namespace hearthvane
{

// The window's size limits and its opening size.
namespace windowSize
{
inline constexpr int minimumWidth = 830, minimumHeight = 610;
inline constexpr int maximumWidth = 1700, maximumHeight = 1140;
inline constexpr int defaultWidth = 1060, defaultHeight = 690;
} // namespace windowSize

// The Settings menu's items, by their ids in the menu.
enum class SettingsChoice
{
    previousPalette = 1,
    defaultPalette,
    reducedMotion,
    openUserPresetsFolder
};

// The plug-in window. Every sound setting lives in the processor's
// parameters; the window keeps its settings and its look, lays out its parts
// (the header, the preset row, the Room View, the door panel, the knob row,
// the strip and the footer), refreshes them on its timer, and runs the
// Settings menu. Each part holds its own controls and state.
class Editor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit Editor (Processor&);
    // With the dialogs of the caller's choosing instead of the desktop's.
    Editor (Processor&, Dialogs&);
    ~Editor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    // Space presses the focused button, as Return does.
    bool keyPressed (const juce::KeyPress&) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    // What the window looks like now.
    const Look& look() const noexcept { return windowLook; }
    // What the Settings menu does with a choice.
    void chooseSetting (SettingsChoice);

private:
    Editor (Processor&, Dialogs*);

    void showSettingsMenu (juce::Component& from);
    void shuffleColours();
    // The look changed: the framework's controls and every part are told.
    void lookChanged();
    // Hands every part what it should show now; each repaints only what changed.
    void refreshParts();
    // Made once the window is on screen: the tooltip window's timer asks the
    // display where the mouse is, which a window never shown has no reason to do.
    void showTooltipsOnceShowing();

    Processor& processorRef;
    // Destroyed after every control, each of which ends what it holds: a
    // drag cut short by the window closing never reaches its mouse-up, and
    // this ends the gestures such a drag began.
    struct GesturesEndedLast
    {
        Processor& processor;
        ~GesturesEndedLast() { processor.endOpenGestures(); }
    } gesturesEndedLast { processorRef };
    UserSettings settings;
    Look windowLook { settings };
    // The desktop's dialogs, unless others were given.
    std::unique_ptr<Dialogs> desktopDialogs;
    Dialogs& dialogs;

    Header header;
    PresetRow presetRow { processorRef, settings, dialogs };
    RoomView roomView { processorRef, windowLook };
    DoorPanel doorPanel { processorRef, windowLook };
    KnobRow knobRow { processorRef, windowLook, [this] { roomView.refresh(); } };
    Strip strip { processorRef, windowLook };
    Footer footer { windowLook };
    int dividerY = 0;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};

} // namespace hearthvane
