#include "editor/Editor.h"

#include "editor/MakerLinks.h"
#include "editor/SettingsStore.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"

#include <algorithm>
#include <cmath>

namespace hearthvane
{
namespace
{
// The distance between the default source and listener in the default room.
const double defaultDistance = std::sqrt (2.303 * 2.303 + 0.874 * 0.874);
} // namespace

juce::Slider& Editor::sliderFor (Param p)
{
    for (size_t i = 0; i < sliderParameters.size(); ++i)
        if (sliderParameters[i] == p)
            return parameterSliders[i];
    jassertfalse;
    return parameterSliders[0];
}

Editor::Editor (Processor& p) : juce::AudioProcessorEditor (p), processorRef (p), parametersRef (p.parameters)
{
    setLookAndFeel (&face);

    // The painted areas lie under every control, the stage's moving part over its still one.
    stageStill.setOpaque (true);
    stageStill.setBufferedToImage (true);
    int z = 0;
    for (auto* area : areas())
        addAndMakeVisible (area, z++);

    // In the order the controls are added, which is their focus order.
    addRoomChoices();
    addDistanceKnob();
    addSwitchesAndSettings();
    addPresetRowAndViews();

    aboutButton.onClick = [this] { showAboutPanel(); };

    for (auto* b : { &bloomButton, &clearButton, &shuffleButton, &settingsButton, &aboutButton })
        addAndMakeVisible (*b);

    for (auto* b : { &freezeButton, &bloomButton, &clearButton, &autoGainButton, &lockMixButton, &lockOutputButton })
        b->setComponentID ("flat-control");

    makerLink.setButtonText ("Glasswing Studios");
    makerLink.setURL (juce::URL (makerWebsiteUrl));
    makerLink.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    makerLink.setFont (juce::Font (juce::FontOptions (makerLinkFontHeight)), false, juce::Justification::centredLeft);
    addAndMakeVisible (makerLink);

    setResizable (true, true);
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    setSize (defaultWidth, defaultHeight);

    applyPalette();

    describeControls();

    syncDistance();
    startTimer (1000 / 30);
}

// The room choices, and the twelve sliders with their attachments.
void Editor::addRoomChoices()
{
    for (auto* box : { &roomBox, &adjacentBox })
    {
        int id = 1;
        for (auto* name : roomNames)
            box->addItem (name, id++);
        addAndMakeVisible (*box);
    }
    roomAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (parametersRef, idOf (Param::room), roomBox);
    adjacentAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (parametersRef, idOf (Param::adjacent), adjacentBox);

    for (size_t i = 0; i < parameterSliders.size(); ++i)
    {
        auto& slider = parameterSliders[i];
        auto& parameter = processorRef.parameter (sliderParameters[i]);
        if (sliderParameters[i] == Param::door)
        {
            slider.setSliderStyle (juce::Slider::LinearHorizontal);
            slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 65, 20);
        }
        else
        {
            slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
            slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 65, 20);
        }
        slider.setDoubleClickReturnValue (true, parameter.convertFrom0to1 (parameter.getDefaultValue()), juce::ModifierKeys::altModifier);
        slider.setName (parameter.getName (64));
        slider.setTextValueSuffix (" " + parameter.getLabel());
        addAndMakeVisible (slider);
        sliderAttachments[i] =
            std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (parametersRef, idOf (sliderParameters[i]), slider);
        // Typed values as people type them ("1k", "250 ms", "-3 dB"); text
        // with no value in it leaves the knob where it was.
        slider.valueFromTextFunction = [&def = defOf (sliderParameters[i]), &slider] (const juce::String& text) {
            return (double) typedValue (def, text).value_or ((float) slider.getValue());
        };
    }
}

// The Distance knob, which moves the listener along the line to the source.
void Editor::addDistanceKnob()
{
    distanceSlider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    distanceSlider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 65, 20);
    distanceSlider.setTextValueSuffix (" m");
    distanceSlider.setRange (0.0, 12.0, 0.01);
    distanceSlider.setDoubleClickReturnValue (true, defaultDistance, juce::ModifierKeys::altModifier);
    distanceSlider.setName ("Distance");
    distanceSlider.onDragStart = [this] {
        distanceDragging = true;
        beginHandleGesture (false);
    };
    distanceSlider.onDragEnd = [this] {
        distanceDragging = false;
        endHandleGesture (false);
        syncDistance();
    };
    distanceSlider.onValueChange = [this] {
        const auto s = processorRef.makeRoomSnapshot();
        const auto v = static_cast<float> (distanceSlider.getValue());
        if (! distanceDragging)
            beginHandleGesture (false);
        setHandlePosition (false, s.sourceX + v * distanceStep[0], s.sourceY + v * distanceStep[1]);
        if (! distanceDragging)
        {
            endHandleGesture (false);
            syncDistance();
        }
    };
    addAndMakeVisible (distanceSlider);
}

// The switches bound to parameters, the one-shot buttons, and the settings the window reads.
void Editor::addSwitchesAndSettings()
{
    const std::pair<juce::TextButton*, Param> toggles[] {
        { &freezeButton, Param::freeze },   { &autoGainButton, Param::autoGain },     { &bypassButton, Param::bypass },
        { &lockMixButton, Param::lockMix }, { &lockOutputButton, Param::lockOutput },
    };
    for (size_t i = 0; i < std::size (toggles); ++i)
    {
        toggles[i].first->setClickingTogglesState (true);
        addAndMakeVisible (*toggles[i].first);
        buttonAttachments[i] = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
            parametersRef, idOf (toggles[i].second), *toggles[i].first);
    }

    bloomButton.onStateChange = [this] { bloomStateChanged(); };
    clearButton.onClick = [this] { clearClicked(); };
    shuffleButton.onClick = [this] { shuffleColours(); };
    settingsButton.onClick = [this] { showSettingsMenu(); };

    if (auto* stored = settings.read())
    {
        palette = clampPaletteIndex (stored->getIntValue ("palette", 0));
        previousPalette = clampPaletteIndex (stored->getIntValue ("previousPalette", 0));
        reducedMotion = stored->getBoolValue ("reducedMotion", false);
    }
}

// The preset row, the keyboard handles and the view choice.
void Editor::addPresetRowAndViews()
{
    addAndMakeVisible (presetRow);
    addChildComponent (sourceKeys);
    addChildComponent (listenerKeys);

    viewBox.addItem ("Room View", roomViewId);
    viewBox.addItem ("Reflection View", reflectionViewId);
    viewBox.addItem ("Decay View", decayViewId);
    viewBox.setSelectedId (roomViewId, juce::dontSendNotification);
    viewBox.onChange = [this] {
        placeHandleKeys();
        refreshAreas();
    };
    addAndMakeVisible (viewBox);
}

// Every control's tooltip, and a name that a screen reader can speak where
// its label is not one: one row per control.
void Editor::describeControls()
{
    struct Description
    {
        juce::Component& control;
        const char* tooltip;
        const char* title; // null: the button's text or the slider's name
    };
    const Description descriptions[] {
        { sliderFor (Param::size), "Sets the size of the room and the time it takes for reflections to arrive.", nullptr },
        { sliderFor (Param::clutter), "Adds scattered bounces and softens the strongest reflections.", nullptr },
        { sliderFor (Param::crooked), "Varies reflection and delay timing to give the room an irregular shape.", nullptr },
        { sliderFor (Param::reflection), "Raises the early bounces independently of the reverb tail.", nullptr },
        { sliderFor (Param::damp), "Softens high frequencies as sound travels around the room.", nullptr },
        { sliderFor (Param::decay), "Sets how long the reverb lingers after the source stops.", nullptr },
        { sliderFor (Param::width), "Sets how wide the room reflections and tail sound in stereo.", nullptr },
        { sliderFor (Param::mix), "Blends the original recording with the room sound.", nullptr },
        { sliderFor (Param::door), "Controls how much sound travels between the main and adjacent rooms.", nullptr },
        { sliderFor (Param::highPass), "Cuts low frequencies from the room sound.", nullptr },
        { sliderFor (Param::lowPass), "Cuts high frequencies from the room sound.", nullptr },
        { sliderFor (Param::output), "Adjusts the final output level.", nullptr },
        { distanceSlider, "Moves the listener closer to or farther from the source and changes the balance of direct and room sound.",
          nullptr },
        { roomBox, "Chooses the room containing the source and listener.", "Room" },
        { adjacentBox, "Chooses the room on the other side of the door.", "Adjacent Room" },
        { viewBox, "Switches between the room drawing, early reflection map, and decay target.", "View" },
        { presetRow.menu(), "Loads a factory or saved user preset.", "Preset" },
        { presetRow.button (PresetRow::Control::previous), "Loads the previous preset.", "Previous Preset" },
        { presetRow.button (PresetRow::Control::next), "Loads the next preset.", "Next Preset" },
        { presetRow.button (PresetRow::Control::save), "Saves the current settings and adds them to User Presets.", nullptr },
        { presetRow.button (PresetRow::Control::load), "Opens a Hearthvane preset file.", nullptr },
        { presetRow.button (PresetRow::Control::undo), "Undoes the last edit.", nullptr },
        { presetRow.button (PresetRow::Control::redo), "Redoes the last undone edit.", nullptr },
        { presetRow.button (PresetRow::Control::slotA), "Switches to settings slot A.", nullptr },
        { presetRow.button (PresetRow::Control::slotB), "Switches to settings slot B.", nullptr },
        { presetRow.button (PresetRow::Control::copyAToB), "Copies the settings from A into B.", "Copy A to B" },
        { freezeButton, "Holds the current tail and stops sending new sound into the rooms.", nullptr },
        { bloomButton, "Hold to swell and extend the reverb tail.", nullptr },
        { clearButton, "Empties both rooms and releases Freeze.", nullptr },
        { autoGainButton, "Compensates for level changes when blending the recording with the room.", nullptr },
        { lockMixButton, "Keeps your Mix setting when you load a preset.", nullptr },
        { lockOutputButton, "Keeps your Output setting when you load a preset.", nullptr },
        { bypassButton, "Switches the effect in or out for comparison.", nullptr },
        { settingsButton, "Opens palette, motion, and preset-folder options.", nullptr },
        { shuffleButton, "Changes the color palette.", nullptr },
        { aboutButton, "Opens information about Hearthvane and Glasswing Studios.", nullptr },
        { makerLink, "Opens the Glasswing Studios website.", nullptr },
    };
    for (const auto& d : descriptions)
    {
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (&d.control))
            client->setTooltip (d.tooltip);
        if (d.title != nullptr)
            d.control.setTitle (d.title);
        else if (auto* button = dynamic_cast<juce::Button*> (&d.control))
            d.control.setTitle (button->getButtonText());
        else if (auto* slider = dynamic_cast<juce::Slider*> (&d.control))
            d.control.setTitle (slider->getName());
    }
}

Editor::~Editor()
{
    if (bloomHeld)
    {
        auto& bloom = processorRef.parameter (Param::bloom);
        bloom.setValueNotifyingHost (0.0f);
        bloom.endChangeGesture();
    }
    setLookAndFeel (nullptr);
}

void Editor::applyPalette()
{
    palette = clampPaletteIndex (palette);
    previousPalette = clampPaletteIndex (previousPalette);
    face.colours = palettes[(size_t) palette];
    const auto& c = face.colours;

    face.setColour (juce::TextButton::buttonColourId, c.panel);
    face.setColour (juce::TextButton::buttonOnColourId, c.accent);
    face.setColour (juce::TextButton::textColourOffId, c.text);
    face.setColour (juce::TextButton::textColourOnId, c.background);
    face.setColour (juce::Slider::textBoxTextColourId, c.text);
    face.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    face.setColour (juce::Slider::textBoxBackgroundColourId, c.background);
    face.setColour (juce::Slider::trackColourId, c.accent);
    face.setColour (juce::Slider::thumbColourId, c.accent);
    face.setColour (juce::ComboBox::backgroundColourId, c.panel);
    face.setColour (juce::ComboBox::textColourId, c.text);
    face.setColour (juce::ComboBox::outlineColourId, c.secondary.withAlpha (0.35f));
    makerLink.setColour (juce::HyperlinkButton::textColourId, c.secondary);

    settings.update ([this] (juce::PropertiesFile& stored) {
        stored.setValue ("palette", palette);
        stored.setValue ("previousPalette", previousPalette);
        stored.setValue ("reducedMotion", reducedMotion);
    });

    // Controls copy framework colours when their look changes, so tell them.
    sendLookAndFeelChange();
    repaint();
    refreshAreas();
}

void Editor::shuffleColours()
{
    previousPalette = palette;
    palette = (palette + 1 + juce::Random::getSystemRandom().nextInt (3)) % numPalettes;
    applyPalette();
}

void Editor::bloomStateChanged()
{
    const bool down = bloomButton.isDown();
    if (down == bloomHeld)
        return;
    bloomHeld = down;
    auto& bloom = processorRef.parameter (Param::bloom);
    if (down)
    {
        bloom.beginChangeGesture();
        bloom.setValueNotifyingHost (1.0f);
    }
    else
    {
        bloom.setValueNotifyingHost (0.0f);
        bloom.endChangeGesture();
    }
}

void Editor::clearClicked()
{
    processorRef.releaseFreeze();
    processorRef.requestClear();
    clearFlashUntil = juce::Time::getMillisecondCounter() + 160;
    clearButton.getProperties().set ("flash", true);
    clearButton.repaint();
}

void Editor::visibilityChanged()
{
    if (isShowing())
        presetRow.takeFreshInstanceFlag();
    showTooltipsOnceShowing();
}

void Editor::parentHierarchyChanged() { showTooltipsOnceShowing(); }

void Editor::showTooltipsOnceShowing()
{
    if (tooltipWindow == nullptr && isShowing())
        tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 600);
}

void Editor::timerCallback()
{
    presetRow.takeFreshInstanceFlag();
    placeHandleKeys();

    if (static_cast<bool> (clearButton.getProperties().getWithDefault ("flash", false))
        && static_cast<juce::int32> (juce::Time::getMillisecondCounter() - clearFlashUntil) >= 0)
    {
        clearButton.getProperties().set ("flash", false);
        clearButton.repaint();
    }

    presetRow.refresh();

    if (! distanceDragging && ! distanceSlider.isMouseButtonDown())
        syncDistance();

    bypassButton.setButtonText (processorRef.isOn (Param::bypass) ? "Bypassed" : "Bypass");

    if (! reducedMotion)
        motionPhase = std::fmod (motionPhase + 0.028f, 0.999f);

    refreshAreas();
}

void Editor::refreshAreas()
{
    const auto s = processorRef.makeRoomSnapshot();
    stageStill.show (stageStillNow (s));
    stageMotion.setVisible (selectedView() == roomViewId);
    stageMotion.show (stageMotionNow (s));
    doorBand.show (doorBandNow());
    meterBars.show (meterBarsNow());
}

void Editor::mouseDown (const juce::MouseEvent& e)
{
    if (! stageBounds.contains (e.getPosition()) || selectedView() != roomViewId)
        return;
    const auto s = processorRef.makeRoomSnapshot();
    const auto at = e.position;
    const float toSource = at.getDistanceFrom (handlePoint (s.sourceX, s.sourceY));
    const float toListener = at.getDistanceFrom (handlePoint (s.listenerX, s.listenerY));
    draggingHandle = true;
    draggingSource = toSource <= toListener;
    beginHandleGesture (draggingSource);
    const auto target = floorPlanPosition (at);
    lastHandleDrag = target;
    handleDragOffset = {};
    setHandlePosition (draggingSource, target.x, target.y);
}

void Editor::mouseDrag (const juce::MouseEvent& e)
{
    if (! draggingHandle)
        return;
    // The handle follows the mouse; with Shift it moves a tenth as far, and
    // keeps that distance from the mouse once Shift is let go.
    const auto at = floorPlanPosition (e.position);
    if (e.mods.isShiftDown())
        handleDragOffset -= (at - lastHandleDrag) * (float) (1.0 - Knob::fineFactor);
    lastHandleDrag = at;
    const auto target = at + handleDragOffset;
    setHandlePosition (draggingSource, target.x, target.y);
}

void Editor::mouseUp (const juce::MouseEvent&)
{
    if (! draggingHandle)
        return;
    endHandleGesture (draggingSource);
    draggingHandle = false;
}

juce::String Editor::getTooltip() { return tooltipAt (getMouseXYRelative()); }

juce::String Editor::tooltipAt (juce::Point<int> mouse)
{
    if (! stageBounds.contains (mouse) || selectedView() != roomViewId)
        return {};
    const auto s = processorRef.makeRoomSnapshot();
    const auto at = mouse.toFloat();
    if (at.getDistanceFrom (handlePoint (s.sourceX, s.sourceY)) <= 14.0f)
        return "Source. Drag to move where the sound starts in the main room.";
    if (at.getDistanceFrom (handlePoint (s.listenerX, s.listenerY)) <= 14.0f)
        return "Listener. Drag to move where you hear the room from.";
    return {};
}

void Editor::showSettingsMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, "Previous Palette");
    menu.addItem (2, "Default Palette");
    menu.addItem (3, "Reduced Motion", true, reducedMotion);
    menu.addItem (4, "Open User Presets Folder");
    juce::Component::SafePointer<Editor> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&settingsButton), [safe] (int result) {
        if (safe != nullptr)
            safe->settingsMenuItemChosen (result);
    });
}

void Editor::settingsMenuItemChosen (int result)
{
    switch (result)
    {
        case 1:
            std::swap (palette, previousPalette);
            break;
        case 2:
            previousPalette = palette;
            palette = 0;
            break;
        case 3:
            reducedMotion = ! reducedMotion;
            break;
        case 4:
            getUserPresetsFolder().revealToUser();
            break;
        default:
            return;
    }
    applyPalette();
}

} // namespace hearthvane
