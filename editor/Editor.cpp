/*
 * Builds the plug-in window, refreshes its parts about 30 times a second and carries out the
 * Settings menu's choices. The header reaches back through two callbacks, one opening the menu and
 * one shuffling the colours. Every change of look made here ends in lookChanged, which tells the
 * framework's controls, repaints and refreshes the painted parts. The dialogs are used by
 * reference: the caller's, which must outlive the window, or a set the window owns.
 */
#include "editor/Editor.h"

#include "editor/WindowLayout.h"
#include "presets/PresetFiles.h"

namespace hearthvane
{

Editor::Editor (Processor& p) : Editor (p, nullptr) {}

Editor::Editor (Processor& p, Dialogs& given) : Editor (p, &given) {}

// The class declares desktopDialogs before dialogs, and members are built in that order, so the
// reference can bind to the object just made.
Editor::Editor (Processor& p, Dialogs* given)
    : juce::AudioProcessorEditor (p), processorRef (p), desktopDialogs (given == nullptr ? std::make_unique<DesktopDialogs>() : nullptr),
      dialogs (given != nullptr ? *given : *desktopDialogs),
      header (
          p, windowLook, [this] (juce::Component& from) { showSettingsMenu (from); }, [this] { shuffleColours(); })
{
    setComponentID (windowId);
    setLookAndFeel (&windowLook.face());

    // The parts with painted areas lie under the others; the header and the
    // footer, which span the window's width, take the mouse only on their controls.
    for (auto* part : std::initializer_list<juce::Component*> { &roomView, &doorPanel, &knobRow, &strip, &presetRow, &header, &footer })
        addAndMakeVisible (part);

    setResizable (true, true);
    setResizeLimits (windowSize::minimumWidth, windowSize::minimumHeight, windowSize::maximumWidth, windowSize::maximumHeight);
    setSize (windowSize::defaultWidth, windowSize::defaultHeight);

    lookChanged();
    startTimer (1000 / 30);
}

// The look is a member and is destroyed before the component base, so the base must let go of it
// first.
Editor::~Editor() { setLookAndFeel (nullptr); }

void Editor::lookChanged()
{
    // Controls copy framework colours when their look changes, so tell them.
    sendLookAndFeelChange();
    repaint();
    refreshParts();
}

void Editor::shuffleColours()
{
    windowLook.shuffle();
    lookChanged();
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

bool Editor::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress (juce::KeyPress::spaceKey))
        return false;
    auto* button = dynamic_cast<juce::Button*> (getCurrentlyFocusedComponent());
    if (button == nullptr || ! isParentOf (button) || ! button->isEnabled())
        return false;
    // triggerClick posts the click instead of running it inside this key handler. Where no enabled
    // button of this window has the focus, the false above lets the key travel on.
    button->triggerClick();
    return true;
}

void Editor::timerCallback()
{
    presetRow.takeFreshInstanceFlag();
    strip.refresh();
    presetRow.refresh();
    knobRow.refresh();
    header.refresh();
    roomView.tick();
    doorPanel.refresh();
}

void Editor::refreshParts()
{
    roomView.refresh();
    doorPanel.refresh();
    strip.refresh();
}

void Editor::showSettingsMenu (juce::Component& from)
{
    juce::PopupMenu menu;
    menu.addItem ((int) SettingsChoice::previousPalette, "Previous Palette");
    menu.addItem ((int) SettingsChoice::defaultPalette, "Default Palette");
    menu.addItem ((int) SettingsChoice::reducedMotion, "Reduced Motion", true, windowLook.reducedMotion());
    menu.addItem ((int) SettingsChoice::openUserPresetsFolder, "Open User Presets Folder");
    // The menu stays open after this call returns, and the window may close meanwhile; the pointer
    // then turns null and the choice is dropped. Dismissing the menu gives 0, below the first id,
    // so nothing is chosen.
    juce::Component::SafePointer<Editor> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&from), [safe] (int result) {
        if (safe != nullptr && result >= (int) SettingsChoice::previousPalette && result <= (int) SettingsChoice::openUserPresetsFolder)
            safe->chooseSetting ((SettingsChoice) result);
    });
}

void Editor::chooseSetting (SettingsChoice choice)
{
    switch (choice)
    {
        case SettingsChoice::previousPalette:
            windowLook.previousBack();
            break;
        case SettingsChoice::defaultPalette:
            windowLook.defaultPalette();
            break;
        case SettingsChoice::reducedMotion:
            windowLook.toggleReducedMotion();
            break;
        case SettingsChoice::openUserPresetsFolder:
            getUserPresetsFolder().revealToUser();
            // Showing the folder leaves the look as it was, so this skips lookChanged.
            return;
    }
    lookChanged();
}

} // namespace hearthvane
