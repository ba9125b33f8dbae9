#include "editor/PresetRow.h"

#include "editor/Face.h"
#include "editor/Knob.h"
#include "plugin/StoredValues.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetFiles.h"

#include <cmath>
#include <limits>

namespace hearthvane
{
namespace
{
// Menu indexes start at 0 and skip the section headings, while item ids start at 1, as id 0 means
// no selection. With N factory presets, the first user file has index N and id N + 1.
constexpr int firstUserItemIndex = numFactoryPresets;

bool isComparedParameter (size_t i) { return parameterDefs[i].has (role::compared); }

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
    // The gap to the next larger float. At 14000 it is about 0.00098, so the tolerance becomes
    // about 0.0039; at 1.0 it is about 0.00000012, so the fixed 0.0001 decides.
    const float step = std::nextafter (magnitude, std::numeric_limits<float>::infinity()) - magnitude;
    return std::abs (value - baseline) > std::max (0.0001f, 4.0f * step);
}

void PresetRow::Menu::showPopup()
{
    // Mouse and keyboard open the list through the framework's path, which
    // marks it active first; those are refreshed where the press arrives.
    if (! isPopupActive() && onBeforePopup)
        onBeforePopup();
    juce::ComboBox::showPopup();
}

void PresetRow::Menu::mouseDown (const juce::MouseEvent& e)
{
    // The list has to be rebuilt before the base class handles the press, because that call opens
    // it. A disabled menu opens nothing and so skips the reading of the disk.
    if (! isPopupActive() && isEnabled() && onBeforePopup)
        onBeforePopup();
    juce::ComboBox::mouseDown (e);
}

bool PresetRow::Menu::keyPressed (const juce::KeyPress& key)
{
    // Only Return opens the list here, so other keys, such as the arrows that change the
    // selection, do not rebuild it.
    if (! isPopupActive() && onBeforePopup && key == juce::KeyPress::returnKey)
        onBeforePopup();
    return juce::ComboBox::keyPressed (key);
}

PresetRow::PresetRow (Processor& p, UserSettings& s, Dialogs& d) : processor (p), settings (s), session (p.presetSession()), dialogs (d)
{
    setComponentID (componentId);
    // Only the controls take the mouse; the gaps between them are the window's.
    setInterceptsMouseClicks (false, true);

    presetMenu.setTextWhenNothingSelected ("Presets");
    refreshPresetMenu ({});

    presetMenu.onBeforePopup = [this] { refreshPresetMenuKeepingSelection(); };
    presetMenu.onChange = [this] { presetChosen(); };
    previousButton.onClick = [this] { selectPreviousPreset(); };
    nextButton.onClick = [this] { selectNextPreset(); };
    saveButton.onClick = [this] { openPresetChooser (true); };
    loadButton.onClick = [this] { openPresetChooser (false); };
    undoButton.onClick = [this] { processor.undo(); };
    redoButton.onClick = [this] { processor.redo(); };
    slotAButton.onClick = [this] { selectSlot (0); };
    slotBButton.onClick = [this] { selectSlot (1); };
    copyAToBButton.onClick = [this] { copyAToB(); };
    for (auto* b :
         { &previousButton, &nextButton, &saveButton, &loadButton, &undoButton, &redoButton, &slotAButton, &slotBButton, &copyAToBButton })
        addAndMakeVisible (*b);
    addAndMakeVisible (presetMenu);

    if (! session.slots[0].isValid())
    {
        session.slots[0] = processor.stateTreeOf (processor.valuesInForce());
        session.slots[1] = session.slots[0].createCopy();
        session.activeSlot = 0;
    }
    showSlotButtons();
    takeHostPresetChoice();
    showSessionPreset();
    describeControls();
}

// Each control's tooltip, and a name a screen reader can speak where its text is none.
void PresetRow::describeControls()
{
    describe (presetMenu, "Loads a factory or saved user preset.", "Preset");
    describe (previousButton, "Loads the previous preset.", "Previous Preset");
    describe (nextButton, "Loads the next preset.", "Next Preset");
    describe (saveButton, "Saves the current settings and adds them to User Presets.");
    describe (loadButton, "Opens a Hearthvane preset file.");
    describe (undoButton, "Undoes the last edit.");
    describe (redoButton, "Redoes the last undone edit.");
    describe (slotAButton, "Switches to settings slot A.");
    describe (slotBButton, "Switches to settings slot B.");
    describe (copyAToBButton, "Copies the settings from A into B.", "Copy A to B");
}

void PresetRow::showSessionPreset()
{
    if (session.presetName.isEmpty())
        return;
    // A preset chosen in an earlier window: it is no fresh instance's any more.
    freshInstanceChecked = true;
    if (session.factoryIndex >= 0 && session.factoryIndex < numFactoryPresets)
        presetMenu.setSelectedItemIndex (session.factoryIndex, juce::dontSendNotification);
    else if (session.presetFile != juce::File())
        refreshPresetMenu (session.presetFile);
    if (presetMenu.getSelectedId() == 0)
        presetMenu.setText (session.presetName, juce::dontSendNotification);
    updatePresetNameDisplay();
}

// What the host's preset sets is its values and every other setting's
// default, whatever the values are when the window hears of it (LV2's port
// values may still be on their way).
void PresetRow::takeHostPresetChoice()
{
    const auto index = processor.takeHostPresetChoice();
    if (! index.has_value() || *index >= numFactoryPresets)
        return;
    const auto& preset = factoryPresets[(size_t) *index];
    session.presetName = preset.name;
    session.factoryIndex = *index;
    session.presetFile = juce::File();
    for (size_t i = 0; i < session.presetBaseline.size(); ++i)
        session.presetBaseline[i] = parameterDefs[i].defaultValue;
    for (const auto& v : preset.values)
        session.presetBaseline[(size_t) v.param] = v.value;
    // What a lock keeps is no part of the preset, as for the menu's own choice.
    for (size_t i = 0; i < session.presetBaseline.size(); ++i)
        if (const auto lock = parameterDefs[i].heldBy; lock.has_value() && processor.isOn (*lock))
            session.presetBaseline[i] = processor.value (static_cast<Param> (i));
    showSessionPreset();
}

PresetRow::~PresetRow() = default;

// The arrows, the menu and the buttons after it.
void PresetRow::resized()
{
    auto row = getLocalBounds();
    previousButton.setBounds (row.removeFromLeft (27).reduced (2, 0));
    nextButton.setBounds (row.removeFromLeft (27).reduced (2, 0));
    // A button whose label does not fit at 13 px gets the room it needs.
    const int rowHeight = row.getHeight();
    const auto cellWidth = [rowHeight] (const juce::TextButton& b, int width) {
        // The 6 pixels make up for the 3 that are trimmed from each side when the button is
        // placed. Text that needs 40 pixels turns a 37 pixel cell into one of 46, leaving the
        // button its 40.
        return juce::jmax (width, Face::widthNeededFor (b.getButtonText(), rowHeight) + 6);
    };
    const std::pair<juce::TextButton*, int> rowButtons[] { { &saveButton, 51 },    { &loadButton, 51 },  { &undoButton, 51 },
                                                           { &redoButton, 51 },    { &slotAButton, 37 }, { &slotBButton, 37 },
                                                           { &copyAToBButton, 37 } };
    // The buttons are measured first and the menu gets what is left, up to 310 pixels. At their
    // base widths the buttons take 315, so a 600 pixel row, less 54 for the arrows, leaves the
    // menu 231.
    int buttonsWidth = 0;
    for (const auto& [b, width] : rowButtons)
        buttonsWidth += cellWidth (*b, width);
    presetMenu.setBounds (row.removeFromLeft (juce::jmin (310, row.getWidth() - buttonsWidth)).reduced (3, 0));
    for (const auto& [b, width] : rowButtons)
        b->setBounds (row.removeFromLeft (cellWidth (*b, width)).reduced (3, 0));
}

void PresetRow::refresh()
{
    takeHostPresetChoice();
    showSlotButtons();
    updatePresetNameDisplay();
    undoButton.setEnabled (processor.undoHistory().canUndo());
    redoButton.setEnabled (processor.undoHistory().canRedo());
}

void PresetRow::takeFreshInstanceFlag()
{
    if (freshInstanceChecked)
        return;
    freshInstanceChecked = true;
    if (processor.isFreshInstance())
    {
        presetMenu.setSelectedItemIndex (0, juce::dontSendNotification);
        setCurrentPresetName (factoryPresets[0].name);
    }
}

void PresetRow::applyFactoryPreset (int index) { hearthvane::applyFactoryPreset (processor, index, true); }

void PresetRow::setCurrentPresetName (const juce::String& name)
{
    // A name chosen before the first tick also ends the fresh instance's claim.
    freshInstanceChecked = true;
    processor.endFreshInstance();
    session.presetName = name;
    // Where the menu has it, for a row made again later.
    const int index = presetMenu.getSelectedItemIndex();
    session.factoryIndex = index >= 0 && index < firstUserItemIndex ? index : -1;
    session.presetFile = index >= firstUserItemIndex && index - firstUserItemIndex < (int) userFiles.size()
        ? userFiles[(size_t) (index - firstUserItemIndex)]
        : juce::File();
    for (size_t i = 0; i < session.presetBaseline.size(); ++i)
        session.presetBaseline[i] = processor.value (static_cast<Param> (i));
    updatePresetNameDisplay();
}

void PresetRow::updatePresetNameDisplay()
{
    if (session.presetName.isEmpty())
        return;
    bool modified = false;
    for (size_t i = 0; i < session.presetBaseline.size(); ++i)
        if (isComparedParameter (i) && differsFromBaseline (processor.value (static_cast<Param> (i)), session.presetBaseline[i]))
            modified = true;
    const auto display = session.presetName + (modified ? " *" : "");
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

// A slot change in the undo history: which slot is active and what one slot
// holds, before and after. Undoing a slot change brings back the slot the
// restored values belong to, so that leaving it again stores them in the
// right place and no slot's edit is lost. The slots live with the processor,
// as the history does, so a step works with the window closed too.
class PresetRow::SlotStep : public juce::UndoableAction
{
public:
    struct Side
    {
        // The slot that is active on this side of the step. The tree below belongs to the slot
        // named in the step, which need not be the active one.
        int active;
        juce::ValueTree stored;
    };

    SlotStep (PresetRow& r, int slotStored, Side before, Side after)
        : session (r.session), row (&r), slot (slotStored), was (std::move (before)), becomes (std::move (after))
    {}

    bool perform() override { return show (becomes); }
    bool undo() override { return show (was); }
    int getSizeInUnits() override { return 1; }

private:
    bool show (const Side& side)
    {
        session.slots[(size_t) slot] = side.stored;
        session.activeSlot = side.active;
        if (row != nullptr)
            row->showSlotButtons();
        return true;
    }

    Processor::PresetSession& session;
    // Becomes null when the row is deleted, which is how an old step learns that there is nothing
    // left to update.
    juce::Component::SafePointer<PresetRow> row;
    int slot;
    Side was, becomes;
};

// A preset choice's naming in the undo history, beside its values: undoing
// the choice brings back the name, the mark's baseline and the menu's place
// the row had before it.
class PresetRow::NamingStep : public juce::UndoableAction
{
public:
    NamingStep (PresetRow& r, Naming before, Naming after)
        : session (r.session), row (&r), was (std::move (before)), becomes (std::move (after))
    {}

    bool perform() override { return show (becomes); }
    bool undo() override { return show (was); }
    int getSizeInUnits() override { return 1; }

private:
    bool show (const Naming& n)
    {
        session.presetName = n.name;
        session.presetBaseline = n.baseline;
        session.factoryIndex = n.factoryIndex;
        session.presetFile = n.file;
        if (row != nullptr)
            row->showNaming (n);
        return true;
    }

    Processor::PresetSession& session;
    juce::Component::SafePointer<PresetRow> row;
    Naming was, becomes;
};

PresetRow::Naming PresetRow::namingNow() const
{
    return { session.presetName, session.presetBaseline, session.factoryIndex, session.presetFile };
}

void PresetRow::recordNaming (Naming before) { processor.undoHistory().perform (new NamingStep (*this, std::move (before), namingNow())); }

void PresetRow::showNaming (const Naming& n)
{
    if (n.name.isEmpty())
    {
        refreshPresetMenu ({});
        return;
    }
    if (n.factoryIndex >= 0 && n.factoryIndex < numFactoryPresets)
    {
        refreshPresetMenu ({});
        presetMenu.setSelectedItemIndex (n.factoryIndex, juce::dontSendNotification);
    }
    else
        refreshPresetMenu (n.file);
    if (presetMenu.getSelectedId() == 0)
        presetMenu.setText (n.name, juce::dontSendNotification);
    updatePresetNameDisplay();
}

void PresetRow::showSlotButtons()
{
    slotAButton.setToggleState (session.activeSlot == 0, juce::dontSendNotification);
    slotBButton.setToggleState (session.activeSlot == 1, juce::dontSendNotification);
}

void PresetRow::selectSlot (int slot)
{
    if (slot == session.activeSlot || slot < 0 || slot > 1)
        return;
    const int left = session.activeSlot;
    const SlotStep::Side before { left, session.slots[(size_t) left] };
    // The values and the slot in one "Change preset" step. The slot left
    // keeps the values the new slot's were applied to, whatever a host
    // restored meanwhile.
    const auto leaving = processor.applyPreset (session.slots[(size_t) slot], false);
    const SlotStep::Side after { slot, processor.stateTreeOf (leaving) };
    processor.undoHistory().perform (new SlotStep (*this, left, before, after));
    session.presetName.clear();
    refreshPresetMenu ({});
}

void PresetRow::copyAToB()
{
    const SlotStep::Side before { session.activeSlot, session.slots[1] };
    const SlotStep::Side after { session.activeSlot,
                                 session.activeSlot == 0 ? processor.stateTreeOf (processor.valuesInForce())
                                                         : session.slots[0].createCopy() };
    if (session.activeSlot == 1)
        processor.applyPreset (after.stored, false);
    else
        processor.undoHistory().beginNewTransaction ("Copy A to B");
    processor.undoHistory().perform (new SlotStep (*this, 1, before, after));
}

void PresetRow::collectUserPresetFiles()
{
    juce::StringArray external;
    // Without readable settings the external list stays empty and only the user's preset folder is
    // searched.
    if (auto* stored = settings.read())
        external = externalPresetPaths (stored->getValue ("externalUserPresets"));
    userFiles = collectPresetFiles (getUserPresetsFolder(), external);
}

void PresetRow::refreshPresetMenu (const juce::File& current)
{
    collectUserPresetFiles();
    // Clearing also drops the selection, silently, so that a rebuild never counts as a choice.
    // Callers that want an item selected afterwards must pass its file or select it themselves.
    presetMenu.clear (juce::dontSendNotification);
    presetMenu.addSectionHeading ("Factory Presets");
    for (int k = 0; k < numFactoryPresets; ++k)
        presetMenu.addItem (factoryPresets[(size_t) k].name, k + 1);
    if (! userFiles.empty())
    {
        presetMenu.addSectionHeading ("User Presets");
        for (size_t j = 0; j < userFiles.size(); ++j)
        {
            // Mirrors the index arithmetic in presetChosen: file j sits at menu index
            // firstUserItemIndex + j, and its id is one higher.
            const int id = firstUserItemIndex + 1 + (int) j;
            presetMenu.addItem (presetDisplayName (userFiles[j]), id);
            if (userFiles[j] == current)
                presetMenu.setSelectedId (id, juce::dontSendNotification);
        }
    }
}

void PresetRow::refreshPresetMenuKeepingSelection()
{
    // The selected user file is remembered as a file rather than by its index, since files added
    // or removed on disk can shift the indexes. The shown text is read now because the rebuild
    // clears it.
    const int index = presetMenu.getSelectedItemIndex();
    const auto shown = presetMenu.getText();
    juce::File current;
    if (index >= firstUserItemIndex && index - firstUserItemIndex < (int) userFiles.size())
        current = userFiles[(size_t) (index - firstUserItemIndex)];
    refreshPresetMenu (current);
    // Factory items keep their index through a rebuild. If nothing is selected after it, because
    // the file is gone or was never listed, the earlier text is put back.
    if (index >= 0 && index < firstUserItemIndex)
        presetMenu.setSelectedItemIndex (index, juce::dontSendNotification);
    else if (presetMenu.getSelectedId() == 0)
        presetMenu.setText (shown, juce::dontSendNotification);
    // The rebuilt items carry plain names, so an edit mark has to be added again.
    updatePresetNameDisplay();
}

void PresetRow::presetChosen()
{
    const int index = presetMenu.getSelectedItemIndex();
    if (index < 0)
        return;
    if (index >= firstUserItemIndex)
    {
        const auto j = (size_t) (index - firstUserItemIndex);
        const auto file = j < userFiles.size() ? userFiles[j] : juce::File();
        auto before = namingNow();
        if (loadPresetFile (file))
        {
            refreshPresetMenu (file);
            setCurrentPresetName (presetDisplayName (file));
            recordNaming (std::move (before));
        }
        else
        {
            presetMenu.setSelectedId (0, juce::dontSendNotification);
            session.presetName.clear();
            showPresetAlert ("The preset could not be loaded.");
        }
        return;
    }
    auto before = namingNow();
    applyFactoryPreset (index);
    refreshPresetMenu ({});
    presetMenu.setSelectedItemIndex (index, juce::dontSendNotification);
    setCurrentPresetName (factoryPresets[(size_t) index].name);
    recordNaming (std::move (before));
}

void PresetRow::selectPreviousPreset()
{
    const int n = presetMenu.getNumItems();
    const int i = presetMenu.getSelectedItemIndex();
    // Wraps around, with n added to keep the remainder from going negative: from index 0 of 5 it
    // goes to 4. With nothing selected it starts at the last item. The synchronous notification
    // runs presetChosen before this returns.
    if (n > 0)
        presetMenu.setSelectedItemIndex (i < 0 ? n - 1 : (i + n - 1) % n, juce::sendNotificationSync);
}

void PresetRow::selectNextPreset()
{
    const int n = presetMenu.getNumItems();
    const int i = presetMenu.getSelectedItemIndex();
    // The last item is followed by the first: index 4 of 5 gives 10 % 5, which is 0. With nothing
    // selected it starts at the first.
    if (n > 0)
        presetMenu.setSelectedItemIndex (i < 0 ? 0 : (i + n + 1) % n, juce::sendNotificationSync);
}

bool PresetRow::loadPresetFile (const juce::File& file)
{
    const auto values = readPresetValues (file);
    // Returns before anything is applied, so a file that yields no values leaves the sound
    // unchanged.
    if (! values.has_value())
        return false;
    processor.applyStoredValues (*values, true);
    return true;
}

void PresetRow::openPresetChooser (bool forSaving)
{
    juce::Component::SafePointer<PresetRow> safe (this);
    // Save proposes the current preset: its own file, else its name in the presets folder.
    auto start = getUserPresetsFolder();
    if (forSaving && session.presetFile.existsAsFile())
        start = session.presetFile;
    else if (forSaving && session.presetName.isNotEmpty())
        start = start.getChildFile (juce::File::createLegalFileName (session.presetName) + presetFileExtension);
    dialogs.chooseFile (forSaving ? "Save Hearthvane Preset" : "Load Hearthvane Preset", start, presetFilePattern, forSaving,
                        [safe, forSaving] (const juce::File& chosen) {
                            if (safe != nullptr)
                                safe->presetChooserFinished (chosen, forSaving);
                        });
}

void PresetRow::presetChooserFinished (const juce::File& result, bool forSaving)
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
            juce::Component::SafePointer<PresetRow> safe (this);
            dialogs.ask ("Hearthvane Preset",
                         "A preset called \"" + presetDisplayName (target) + "\" already exists. Do you want to replace it?", "Replace",
                         [safe, target] (bool replace) {
                             if (safe != nullptr && replace)
                                 safe->savePresetTo (target);
                         });
            return;
        }
        savePresetTo (target);
        return;
    }

    auto before = namingNow();
    if (! loadPresetFile (result))
    {
        showPresetAlert ("The preset could not be loaded.");
        return;
    }
    refreshPresetMenu (result);
    if (presetMenu.getSelectedId() == 0)
        presetMenu.setText (presetDisplayName (result), juce::dontSendNotification);
    setCurrentPresetName (presetDisplayName (result));
    recordNaming (std::move (before));
}

void PresetRow::savePresetTo (const juce::File& target)
{
    if (const auto result = writePresetFile (processor.stateTreeOf (processor.valuesInForce()), target); result != WriteResult::written)
    {
        showPresetAlert (saveFailureMessage (result));
        return;
    }
    if (target.getParentDirectory() != getUserPresetsFolder())
        settings.update ([&target] (juce::PropertiesFile& stored) {
            stored.setValue ("externalUserPresets", withExternalPreset (stored.getValue ("externalUserPresets"), target.getFullPathName()));
        });
    refreshPresetMenu (target);
    setCurrentPresetName (presetDisplayName (target));
}

void PresetRow::showPresetAlert (const juce::String& message) { dialogs.tell ("Hearthvane Preset", message); }

} // namespace hearthvane
