#include "editor/Editor.h"

#include "editor/MakerLinks.h"
#include "editor/SettingsStore.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"

#include <algorithm>
#include <cmath>

namespace hearthvane
{
Knob& Editor::knobFor (Param p)
{
    for (size_t i = 0; i < stripParameters.size(); ++i)
        if (stripParameters[i] == p)
            return stripKnobs[i];
    if (p == Param::door)
        return doorPanel.doorSlider();
    return knobRow.knobFor (p);
}

Editor::Editor (Processor& p) : juce::AudioProcessorEditor (p), processorRef (p)
{
    setLookAndFeel (&face);

    // The parts with painted areas lie under every other control.
    for (auto* part : std::initializer_list<juce::Component*> { &roomView, &doorPanel, &meters, &knobRow })
        addAndMakeVisible (part);
    addStripKnobs();
    addSwitchesAndSettings();
    addAndMakeVisible (presetRow);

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
    setResizeLimits (windowSize::minimumWidth, windowSize::minimumHeight, windowSize::maximumWidth, windowSize::maximumHeight);
    setSize (windowSize::defaultWidth, windowSize::defaultHeight);

    applyPalette();

    describeControls();

    knobRow.distance().sync();
    startTimer (1000 / 30);
}

// The filters and Output, with their attachments.
void Editor::addStripKnobs()
{
    for (size_t i = 0; i < stripKnobs.size(); ++i)
    {
        makeRotary (stripKnobs[i]);
        stripAttachments[i] = attachKnob (stripKnobs[i], processorRef, stripParameters[i]);
        addAndMakeVisible (stripKnobs[i]);
    }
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
            processorRef.parameterTree(), idOf (toggles[i].second), *toggles[i].first);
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
        { knobFor (Param::size), "Sets the size of the room and the time it takes for reflections to arrive.", nullptr },
        { knobFor (Param::clutter), "Adds scattered bounces and softens the strongest reflections.", nullptr },
        { knobFor (Param::crooked), "Varies reflection and delay timing to give the room an irregular shape.", nullptr },
        { knobFor (Param::reflection), "Raises the early bounces independently of the reverb tail.", nullptr },
        { knobFor (Param::damp), "Softens high frequencies as sound travels around the room.", nullptr },
        { knobFor (Param::decay), "Sets how long the reverb lingers after the source stops.", nullptr },
        { knobFor (Param::width), "Sets how wide the room reflections and tail sound in stereo.", nullptr },
        { knobFor (Param::mix), "Blends the original recording with the room sound.", nullptr },
        { knobFor (Param::door), "Controls how much sound travels between the main and adjacent rooms.", nullptr },
        { knobFor (Param::highPass), "Cuts low frequencies from the room sound.", nullptr },
        { knobFor (Param::lowPass), "Cuts high frequencies from the room sound.", nullptr },
        { knobFor (Param::output), "Adjusts the final output level.", nullptr },
        { knobRow.distance(), "Moves the listener closer to or farther from the source and changes the balance of direct and room sound.",
          nullptr },
        { doorPanel.roomChoice(), "Chooses the room containing the source and listener.", "Room" },
        { doorPanel.adjacentChoice(), "Chooses the room on the other side of the door.", "Adjacent Room" },
        { roomView.viewChoice(), "Switches between the room drawing, early reflection map, and decay target.", "View" },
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

    roomView.setReducedMotion (reducedMotion);
    // Controls copy framework colours when their look changes, so tell them.
    sendLookAndFeelChange();
    repaint();
    refreshParts();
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

    if (static_cast<bool> (clearButton.getProperties().getWithDefault ("flash", false))
        && static_cast<juce::int32> (juce::Time::getMillisecondCounter() - clearFlashUntil) >= 0)
    {
        clearButton.getProperties().set ("flash", false);
        clearButton.repaint();
    }

    presetRow.refresh();

    if (auto& distance = knobRow.distance(); ! distance.isDragging() && ! distance.isMouseButtonDown())
        distance.sync();

    bypassButton.setButtonText (processorRef.isOn (Param::bypass) ? "Bypassed" : "Bypass");

    roomView.tick();
    doorPanel.refresh();
    meters.refresh();
}

void Editor::refreshParts()
{
    roomView.refresh();
    doorPanel.refresh();
    meters.refresh();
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
