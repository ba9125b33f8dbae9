#pragma once

#include "editor/Areas.h"
#include "editor/Face.h"
#include "editor/Palette.h"
#include "editor/PresetRow.h"
#include "editor/SettingsStore.h"
#include "plugin/Processor.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace hearthvane
{

// The plug-in window. Every sound setting lives in the processor's parameters;
// the editor keeps only what belongs to an open window.
class Editor : public juce::AudioProcessorEditor, public juce::Timer, public juce::TooltipClient
{
public:
    // A knob or slider with the habits producers bring from other plug-ins:
    // Shift-drag and Shift-wheel move a tenth as far, Ctrl-click (Cmd-click
    // on macOS) returns to the default as double-click and Alt-click do, and
    // no hidden velocity mode.
    class Knob : public juce::Slider
    {
    public:
        Knob();
        ~Knob() override = default;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
        static constexpr double fineFactor = 0.1;

    private:
        juce::Point<float> lastDrag;
        bool resetting = false;
    };

    // A floor-plan handle for the keyboard: Tab reaches it, the arrow keys
    // move it (Shift for fine steps), a screen reader names it. It lies over
    // the painted handle and lets the mouse through to the stage.
    class HandleKeys : public juce::Component
    {
    public:
        HandleKeys (Editor&, bool source);
        ~HandleKeys() override = default;
        bool keyPressed (const juce::KeyPress&) override;
        void paint (juce::Graphics&) override;
        void focusGained (FocusChangeType) override { repaint(); }
        void focusLost (FocusChangeType) override { repaint(); }
        std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    private:
        Editor& editor;
        const bool source;
    };

    // The About dialog's content, in the palette of the moment it opened.
    class AboutPanel : public juce::Component
    {
    public:
        explicit AboutPanel (const Palette&);
        ~AboutPanel() override = default;
        void paint (juce::Graphics&) override;

        Palette colours;
        juce::Image logoImage;
        juce::HyperlinkButton logoLink;
        juce::HyperlinkButton tipLink;
        juce::TextButton closeButton;
    };

    static constexpr int minimumWidth = 830, minimumHeight = 610;
    static constexpr int maximumWidth = 1700, maximumHeight = 1140;
    static constexpr int defaultWidth = 1060, defaultHeight = 690;
    static constexpr float makerLinkFontHeight = 14.0f;
    static constexpr int roomViewId = 1, reflectionViewId = 2, decayViewId = 3;

    explicit Editor (Processor&);
    ~Editor() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    juce::String getTooltip() override;
    juce::String tooltipAt (juce::Point<int> positionInEditor);

    void applyPalette();
    void shuffleColours();

    void showSettingsMenu();
    void settingsMenuItemChosen (int result);
    void showAboutPanel();

    // Listener and source positions, and the Distance knob that follows them.
    void setHandlePosition (bool source, float x, float y);
    void beginHandleGesture (bool source);
    void endHandleGesture (bool source);
    void syncDistance();
    static float rayExitDistance (juce::Point<float> p, juce::Point<float> v, float width, float depth);

    // The window's painted areas, under the controls, and what each shows now.
    Area<StageStill> stageStill { paintStageStill };
    Area<StageMotion> stageMotion { paintStageMotion };
    Area<DoorBand> doorBand { paintDoorBand };
    Area<MeterBars> meterBars { paintMeterBars };
    std::array<PaintedArea*, 4> areas() { return { &stageStill, &stageMotion, &doorBand, &meterBars }; }
    StageStill stageStillNow (const RoomSnapshot&) const;
    StageMotion stageMotionNow (const RoomSnapshot&) const;
    DoorBand doorBandNow() const;
    MeterBars meterBarsNow() const;
    // Hands every area what it should show now; each repaints only if that changed.
    void refreshAreas();
    // The door panel's own text, drawn with the window.
    void paintDoorPanel (juce::Graphics&);
    // Keeps the keyboard handles over the painted ones, in the Room View only.
    void placeHandleKeys();
    float doorSquareSide() const;

    // The door panel's two squares, and the band where they, the passage
    // and the next room's glow are drawn.
    std::pair<juce::Rectangle<float>, juce::Rectangle<float>> doorSquares() const;
    juce::Rectangle<int> doorBandArea() const;
    // The input level as the Room View draws it.
    float stageLevel() const;

    // Where a floor-plan position is drawn on the stage, and back.
    juce::Point<float> handlePoint (float nx, float ny) const;
    juce::Point<float> floorPlanPosition (juce::Point<float> pixel) const;
    int selectedView() const { return viewBox.getSelectedId(); }

    juce::Slider& sliderFor (Param p);

    Processor& processorRef;
    juce::AudioProcessorValueTreeState& parametersRef;
    Face face;
    std::array<Knob, 12> parameterSliders;
    Knob distanceSlider;
    std::array<float, 2> distanceDirection { 1.0f, 0.0f };
    std::array<float, 2> distanceStep { 0.0f, 0.0f };
    bool distanceDragging = false;
    juce::ComboBox roomBox, adjacentBox, viewBox;
    HandleKeys sourceKeys { *this, true }, listenerKeys { *this, false };
    UserSettings settings;
    PresetRow presetRow { processorRef, settings };
    juce::TextButton freezeButton { "Freeze" }, bloomButton { "Bloom" }, clearButton { "Clear" }, autoGainButton { "Auto Gain" },
        bypassButton { "Bypass" }, lockMixButton { "Lock Mix" }, lockOutputButton { "Lock Output" }, settingsButton { "Settings" },
        shuffleButton { "Shuffle Colors" }, aboutButton { "About" };
    juce::HyperlinkButton makerLink;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 12> sliderAttachments;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>, 5> buttonAttachments;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> roomAttachment, adjacentAttachment;
    juce::Rectangle<int> stageBounds, doorPanelBounds, meterBounds;
    int dividerY = 0;
    juce::uint32 clearFlashUntil = 0;
    int palette = 0, previousPalette = 0;
    float motionPhase = 0.0f;
    bool reducedMotion = false;
    bool bloomHeld = false;
    bool draggingHandle = false, draggingSource = false;
    // Where the drag last was, and how far the handle sits from the mouse
    // after fine (Shift) steps; in floor-plan units.
    juce::Point<float> lastHandleDrag, handleDragOffset;
    // Made once the window is on screen: its timer asks the display where
    // the mouse is, which a window never shown has no reason to do.
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    void showTooltipsOnceShowing();

private:
    void addRoomChoices();
    void addDistanceKnob();
    void addSwitchesAndSettings();
    void addPresetRowAndViews();
    void describeControls();
    void layOutStrip (juce::Rectangle<int> strip);
    void layOutDoorPanel();
    void bloomStateChanged();
    void clearClicked();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Editor)
};

// The parameters of the twelve sliders, in member order.
inline constexpr std::array<Param, 12> sliderParameters { Param::size, Param::clutter,  Param::crooked, Param::reflection,
                                                          Param::damp, Param::decay,    Param::width,   Param::mix,
                                                          Param::door, Param::highPass, Param::lowPass, Param::output };

// The maker's logo from the embedded JPEG as a white mask cropped to its dark
// strokes; empty when the picture cannot be decoded or has nothing dark.
juce::Image makeLogoImage();
juce::Image makeLogoImage (const void* jpegData, size_t size);

// The tip page as a QR code: 37 rows of 37 modules, '1' dark, with a quiet zone.
extern const std::array<const char*, 37> tipQrRows;

// Helpers of the painted views, kept apart so that they can be checked.
int clutterBoxCount (float clutter);
bool doorPassageVisible (float door);
// The font of the door squares' "Main" and "Next" for a square of this side.
juce::Font doorSquareFont (float side);
// The largest font from `start` down to `smallest` (half-pixel steps) in
// which the text fits the width on one line.
juce::Font fittedFont (const juce::String& text, float start, float smallest, float width);
float textWidth (const juce::Font&, const juce::String& text);
// drawText in the current font, left out when the clip misses everything the
// text could draw: a partial repaint needs only what reaches its own area.
// Lines are cut to the area's width, but glyphs may reach a little beyond it
// and above or below.
void drawTextWhereShown (juce::Graphics&, const juce::String& text, juce::Rectangle<int> area, juce::Justification,
                         bool useEllipsesIfTooBig);

// Colours and fills as the painted areas draw them.
juce::Colour reflectionLineColour (juce::Colour accent, float level, float gain);
juce::Colour ringColour (juce::Colour handle, float motionPhase, float level);
bool reflectionDotsMove (float level);
float meterFill (float level);
juce::Colour adjacentSquareColour (const Palette&, float glow);
juce::Colour doorPassageColour (const Palette&, float glow);
float adjacentGlow (float adjacentLevel);

std::array<juce::String, 5> alternativeViewLabels (const RoomSnapshot&, int viewId);
float alternativeViewSpan (const RoomSnapshot&, int viewId);

} // namespace hearthvane
