// The editor's preset row, A/B slots and Settings menu.
#include "editor/Editor.h"

#include "editor/SettingsStore.h"
#include "plugin/StoredValues.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"

#include <cmath>
#include <limits>

namespace hearthvane
{
namespace
{
constexpr int firstUserItemIndex = numFactoryPresets;

bool isComparedParameter (size_t i)
{
    const auto p = static_cast<Param> (i);
    return p != Param::freeze && p != Param::bloom && p != Param::clear && p != Param::bypass && p != Param::lockMix
        && p != Param::lockOutput;
}

// What the Save alert says for each way a save can fail.
juce::String saveFailureMessage (WriteResult result)
{
    switch (result)
    {
        case WriteResult::nameTooLong:
            return "The preset could not be saved. Its name is too long for this folder.";
        case WriteResult::readOnly:
            return "The preset could not be saved. The file is read-only.";
        case WriteResult::written:
        case WriteResult::failed:
            break;
    }
    return "The preset could not be saved.";
}
} // namespace

bool differsFromBaseline (float value, float baseline) noexcept
{
    // The framework's normalised round trip (undo, redo, a preset through
    // the tree) can move a value by a float step or two; at 14000 Hz one step
    // is about 0.001, ten times the 0.0001 that counts as an edit elsewhere.
    const float magnitude = std::max (std::abs (value), std::abs (baseline));
    const float step = std::nextafter (magnitude, std::numeric_limits<float>::infinity()) - magnitude;
    return std::abs (value - baseline) > std::max (0.0001f, 4.0f * step);
}

void Editor::applyFactoryPreset (int index)
{
    const auto tree = makeFactoryPresetTree (parametersRef, index);
    if (tree.isValid())
        processorRef.applyPreset (tree, true);
}

void Editor::setCurrentPresetName (const juce::String& name)
{
    // A name chosen before the first tick also ends the fresh instance's claim.
    freshInstanceChecked = true;
    processorRef.freshInstance.store (false);
    currentPresetName = name;
    for (size_t i = 0; i < presetBaseline.size(); ++i)
        presetBaseline[i] = processorRef.parameterValues[i]->load();
    updatePresetNameDisplay();
}

void Editor::updatePresetNameDisplay()
{
    if (currentPresetName.isEmpty())
        return;
    bool modified = false;
    for (size_t i = 0; i < presetBaseline.size(); ++i)
        if (isComparedParameter (i) && differsFromBaseline (processorRef.parameterValues[i]->load(), presetBaseline[i]))
            modified = true;
    const auto display = currentPresetName + (modified ? " *" : "");
    if (presetMenu.getText() == display)
        return;
    const int selected = presetMenu.getSelectedId();
    if (selected != 0)
    {
        presetMenu.changeItemText (selected, display);
        presetMenu.setSelectedId (selected, juce::dontSendNotification);
    }
    else
    {
        presetMenu.setText (display, juce::dontSendNotification);
    }
}

namespace
{
// A slot change in the undo history: which slot is active and what one slot
// holds, before and after. Undoing a slot change brings back the slot the
// restored values belong to, so that leaving it again stores them in the
// right place and no slot's edit is lost. The history outlives the window;
// once the window that made the step has closed, the step changes no slot.
class SlotStep : public juce::UndoableAction
{
public:
    struct Side
    {
        int active;
        juce::ValueTree stored;
    };

    SlotStep (Editor& e, int slotStored, Side before, Side after)
        : editor (&e), slot (slotStored), was (std::move (before)), becomes (std::move (after))
    {}

    bool perform() override { return show (becomes); }
    bool undo() override { return show (was); }
    int getSizeInUnits() override { return 1; }

private:
    bool show (const Side& side)
    {
        if (editor != nullptr)
            editor->showSlots (side.active, slot, side.stored);
        return true;
    }

    juce::Component::SafePointer<Editor> editor;
    int slot;
    Side was, becomes;
};
} // namespace

void Editor::showSlots (int active, int slot, const juce::ValueTree& stored)
{
    slots[(size_t) slot] = stored;
    activeSlot = active;
    slotAButton.setToggleState (active == 0, juce::dontSendNotification);
    slotBButton.setToggleState (active == 1, juce::dontSendNotification);
}

void Editor::selectSlot (int slot)
{
    if (slot == activeSlot || slot < 0 || slot > 1)
        return;
    const int left = activeSlot;
    const SlotStep::Side before { left, slots[(size_t) left] };
    const SlotStep::Side after { slot, parametersRef.copyState() };
    // The values and the slot in one "Change preset" step.
    processorRef.applyPreset (slots[(size_t) slot], false);
    processorRef.undoManager.perform (new SlotStep (*this, left, before, after));
    currentPresetName.clear();
    refreshPresetMenu ({});
}

void Editor::copyAToB()
{
    const SlotStep::Side before { activeSlot, slots[1] };
    const SlotStep::Side after { activeSlot, activeSlot == 0 ? parametersRef.copyState() : slots[0].createCopy() };
    if (activeSlot == 1)
        processorRef.applyPreset (after.stored, false);
    else
        processorRef.undoManager.beginNewTransaction ("Copy A to B");
    processorRef.undoManager.perform (new SlotStep (*this, 1, before, after));
}

void Editor::collectUserPresetFiles()
{
    juce::StringArray external;
    if (auto* settings = userSettings())
        external = externalPresetPaths (settings->getValue ("externalUserPresets"));
    userPresetFiles = collectPresetFiles (getUserPresetsFolder(), external);
}

void Editor::refreshPresetMenu (const juce::File& current)
{
    collectUserPresetFiles();
    presetMenu.clear (juce::dontSendNotification);
    presetMenu.addSectionHeading ("Factory Presets");
    for (int k = 0; k < numFactoryPresets; ++k)
        presetMenu.addItem (factoryPresets[(size_t) k].name, k + 1);
    if (! userPresetFiles.empty())
    {
        presetMenu.addSectionHeading ("User Presets");
        for (size_t j = 0; j < userPresetFiles.size(); ++j)
        {
            const int id = firstUserItemIndex + 1 + (int) j;
            presetMenu.addItem (presetDisplayName (userPresetFiles[j]), id);
            if (userPresetFiles[j] == current)
                presetMenu.setSelectedId (id, juce::dontSendNotification);
        }
    }
}

void Editor::refreshPresetMenuKeepingSelection()
{
    const int index = presetMenu.getSelectedItemIndex();
    const auto shown = presetMenu.getText();
    juce::File current;
    if (index >= firstUserItemIndex && index - firstUserItemIndex < (int) userPresetFiles.size())
        current = userPresetFiles[(size_t) (index - firstUserItemIndex)];
    refreshPresetMenu (current);
    if (index >= 0 && index < firstUserItemIndex)
        presetMenu.setSelectedItemIndex (index, juce::dontSendNotification);
    else if (presetMenu.getSelectedId() == 0)
        presetMenu.setText (shown, juce::dontSendNotification);
    updatePresetNameDisplay();
}

void Editor::presetChosen()
{
    const int index = presetMenu.getSelectedItemIndex();
    if (index < 0)
        return;
    if (index >= firstUserItemIndex)
    {
        const auto j = (size_t) (index - firstUserItemIndex);
        const auto file = j < userPresetFiles.size() ? userPresetFiles[j] : juce::File();
        if (loadPresetFile (file))
        {
            refreshPresetMenu (file);
            setCurrentPresetName (presetDisplayName (file));
        }
        else
        {
            presetMenu.setSelectedId (0, juce::dontSendNotification);
            currentPresetName.clear();
            showPresetAlert ("The preset could not be loaded.");
        }
        return;
    }
    applyFactoryPreset (index);
    refreshPresetMenu ({});
    presetMenu.setSelectedItemIndex (index, juce::dontSendNotification);
    setCurrentPresetName (factoryPresets[(size_t) index].name);
}

void Editor::selectPreviousPreset()
{
    const int n = presetMenu.getNumItems();
    const int i = presetMenu.getSelectedItemIndex();
    if (n > 0)
        presetMenu.setSelectedItemIndex (i < 0 ? n - 1 : (i + n - 1) % n, juce::sendNotificationSync);
}

void Editor::selectNextPreset()
{
    const int n = presetMenu.getNumItems();
    const int i = presetMenu.getSelectedItemIndex();
    if (n > 0)
        presetMenu.setSelectedItemIndex (i < 0 ? 0 : (i + n + 1) % n, juce::sendNotificationSync);
}

bool Editor::loadPresetFile (const juce::File& file)
{
    const auto values = readPresetValues (file);
    if (! values.has_value())
        return false;
    processorRef.applyStoredValues (*values, true);
    return true;
}

void Editor::openPresetChooser (bool forSaving)
{
    const auto folder = getUserPresetsFolder();
    presetChooser = std::make_unique<juce::FileChooser> (forSaving ? "Save Hearthvane Preset" : "Load Hearthvane Preset", folder,
                                                         presetFilePattern, true, false, nullptr);
    const int chooserFlags = forSaving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
            | juce::FileBrowserComponent::warnAboutOverwriting
                                       : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    juce::Component::SafePointer<Editor> safe (this);
    presetChooser->launchAsync (chooserFlags, [safe, forSaving] (const juce::FileChooser& chooser) {
        if (safe != nullptr)
            safe->presetChooserFinished (chooser.getResult(), forSaving);
    });
}

void Editor::presetChooserFinished (const juce::File& result, bool forSaving)
{
    if (result == juce::File())
        return;

    if (forSaving)
    {
        const auto target = result.withFileExtension (presetFileExtension);
        // The dialog warned about the name as typed; a different name that
        // already exists is only replaced once the user says so.
        if (target != result && target.exists())
        {
            juce::Component::SafePointer<Editor> safe (this);
            askToReplace ("A preset called \"" + presetDisplayName (target) + "\" already exists. Do you want to replace it?",
                          [safe, target] (bool replace) {
                              if (safe != nullptr && replace)
                                  safe->savePresetTo (target);
                          });
            return;
        }
        savePresetTo (target);
        return;
    }

    if (! loadPresetFile (result))
    {
        showPresetAlert ("The preset could not be loaded.");
        return;
    }
    refreshPresetMenu (result);
    if (presetMenu.getSelectedId() == 0)
        presetMenu.setText (presetDisplayName (result), juce::dontSendNotification);
    setCurrentPresetName (presetDisplayName (result));
}

void Editor::savePresetTo (const juce::File& target)
{
    if (const auto result = writePresetFile (parametersRef.copyState(), target); result != WriteResult::written)
    {
        showPresetAlert (saveFailureMessage (result));
        return;
    }
    if (target.getParentDirectory() != getUserPresetsFolder())
        updateSettings ([&target] (juce::PropertiesFile& settings) {
            settings.setValue ("externalUserPresets",
                               withExternalPreset (settings.getValue ("externalUserPresets"), target.getFullPathName()));
        });
    refreshPresetMenu (target);
    setCurrentPresetName (presetDisplayName (target));
}

void Editor::askToReplace (const juce::String& message, std::function<void (bool)> answer)
{
    if (confirmHook)
    {
        confirmHook (message, std::move (answer));
        return;
    }
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::WarningIcon)
                             .withTitle ("Hearthvane Preset")
                             .withMessage (message)
                             .withButton ("Replace")
                             .withButton ("Cancel");
    juce::AlertWindow::showAsync (options, [answer = std::move (answer)] (int result) { answer (result == 1); });
}

void Editor::showPresetAlert (const juce::String& message)
{
    if (alertHook)
        alertHook (message);
    else
        juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Hearthvane Preset", message);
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
