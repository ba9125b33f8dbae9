#pragma once

#include "editor/AboutPanel.h"
#include "editor/Areas.h"
#include "editor/DistanceKnob.h"
#include "editor/DoorPanel.h"
#include "editor/Face.h"
#include "editor/Knob.h"
#include "editor/KnobRow.h"
#include "editor/Meters.h"
#include "editor/Palette.h"
#include "editor/PresetRow.h"
#include "editor/RoomView.h"
#include "editor/SettingsStore.h"
#include "plugin/Processor.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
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

// The parameters of the knobs in the window's bottom strip, in member order.
// The others lie in the knob row and the door panel.
inline constexpr std::array<Param, 3> stripParameters { Param::highPass, Param::lowPass, Param::output };

// The plug-in window. Every sound setting lives in the processor's parameters;
// the window keeps only its look and settings and the bottom strip's
// controls, and owns its parts: the preset row, the Room View, the door
// panel, the knob row and the meters, each with its own state.
class Editor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit Editor (Processor&);
    ~Editor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    // What the tests see of the window beyond its parts' public faces. Only
    // the tests define it.
    struct TestSeam;

private:
    void addStripKnobs();
    void addSwitchesAndSettings();
    void describeControls();
    void layOutStrip (juce::Rectangle<int> strip);
    void paintStripCaptions (juce::Graphics&);
    Knob& knobFor (Param);

    void applyPalette();
    void shuffleColours();
    void showSettingsMenu();
    void settingsMenuItemChosen (int result);
    void showAboutPanel();
    void bloomStateChanged();
    void clearClicked();
    // Hands every part what it should show now; each repaints only what changed.
    void refreshParts();
    // Made once the window is on screen: the tooltip window's timer asks the
    // display where the mouse is, which a window never shown has no reason to do.
    void showTooltipsOnceShowing();

    Processor& processorRef;
    Face face;
    UserSettings settings;
    int palette = 0, previousPalette = 0;
    bool reducedMotion = false;

    PresetRow presetRow { processorRef, settings };
    RoomView roomView { processorRef, face };
    DoorPanel doorPanel { processorRef, face };
    Meters meters { processorRef, face };
    KnobRow knobRow { processorRef, face, [this] { roomView.refresh(); } };
    std::array<Knob, stripParameters.size()> stripKnobs;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, stripParameters.size()> stripAttachments;
    juce::TextButton freezeButton { "Freeze" }, bloomButton { "Bloom" }, clearButton { "Clear" }, autoGainButton { "Auto Gain" },
        bypassButton { "Bypass" }, lockMixButton { "Lock Mix" }, lockOutputButton { "Lock Output" }, settingsButton { "Settings" },
        shuffleButton { "Shuffle Colors" }, aboutButton { "About" };
    juce::HyperlinkButton makerLink;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>, 5> buttonAttachments;
    int dividerY = 0;
    juce::uint32 clearFlashUntil = 0;
    bool bloomHeld = false;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};

} // namespace hearthvane
