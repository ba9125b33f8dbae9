#pragma once

#include "editor/Dialogs.h"
#include "editor/SettingsStore.h"
#include "plugin/Processor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace hearthvane
{

// Whether a parameter's value counts as changed from the current preset's:
// more than 0.0001, and more than the float rounding of the framework's
// normalised round trip at that value.
bool differsFromBaseline (float value, float baseline) noexcept;

// The preset row: the preset menu and its arrows, Save and Load, Undo and
// Redo, and the A/B slots. It keeps the list of the user's preset files; the
// current preset and the two slots live in the processor's preset session,
// and every sound setting in its parameters.
class PresetRow : public juce::Component
{
public:
    // The id the window gives the row among its children.
    static constexpr const char* componentId = "preset-row";

    // The file chooser, the question before replacing a file and the
    // failures go through `dialogs`.
    PresetRow (Processor&, UserSettings&, Dialogs&);
    ~PresetRow() override;

    void resized() override;

    // Once per tick of the window: the name's mark of an edit, and whether
    // Undo and Redo can do anything.
    void refresh();
    // A fresh instance shows the first factory preset's name. Taken when the
    // window is first on screen or its timer first runs, not at construction:
    // hosts that build and drop an editor just to learn that there is one must
    // not use up the fresh instance's name.
    void takeFreshInstanceFlag();

    void applyFactoryPreset (int index);
    void selectSlot (int slot);
    void copyAToB();
    void selectPreviousPreset();
    void selectNextPreset();
    // Fills the menu from the factory table and the user's files; `current`
    // is selected if it is among them.
    void refreshPresetMenu (const juce::File& current);

    // The current preset's name, empty when the values are no preset's.
    // It, the slots and the active slot live with the processor, so that a
    // row made again (the window reopened) shows them as they were.
    const juce::String& presetName() const noexcept { return session.presetName; }
    int activeSlot() const noexcept { return session.activeSlot; }
    // What a slot holds; the active slot's values are the live parameters.
    const juce::ValueTree& storedSlot (int slot) const { return session.slots[(size_t) slot]; }
    const std::vector<juce::File>& userPresetFiles() const noexcept { return userFiles; }

private:
    // The preset selector; refreshes the list from the disk before it opens.
    class Menu : public juce::ComboBox
    {
    public:
        ~Menu() override = default;
        void showPopup() override;
        void mouseDown (const juce::MouseEvent&) override;
        bool keyPressed (const juce::KeyPress&) override;
        std::function<void()> onBeforePopup;
    };
    class SlotStep;
    class NamingStep;
    // The current preset's naming (its name, baseline and where the menu has
    // it), before a preset choice, for the choice's undo step.
    struct Naming
    {
        juce::String name;
        std::array<float, numParameters> baseline {};
        int factoryIndex = -1;
        juce::File file;
    };
    Naming namingNow() const;
    // Makes the preset choice just applied and named one undo step with the
    // naming it replaced.
    void recordNaming (Naming before);
    void showNaming (const Naming&);

    void setCurrentPresetName (const juce::String&);
    void updatePresetNameDisplay();
    // Lights the active slot's button; the undo history's slot steps call it too.
    void showSlotButtons();
    // The session's preset shown again in a new row's menu.
    void showSessionPreset();
    // A factory preset the host applied becomes the session's current one.
    void takeHostPresetChoice();
    void refreshPresetMenuKeepingSelection();
    void presetChosen();
    void collectUserPresetFiles();
    bool loadPresetFile (const juce::File&);
    void openPresetChooser (bool forSaving);
    // What the file chooser returns to: a file to save to or to load.
    void presetChooserFinished (const juce::File& result, bool forSaving);
    void savePresetTo (const juce::File&);
    void showPresetAlert (const juce::String& message);
    void describeControls();

    Processor& processor;
    UserSettings& settings;
    Menu presetMenu;
    juce::TextButton previousButton { "<" }, nextButton { ">" }, saveButton { "Save" }, loadButton { "Load" }, undoButton { "Undo" },
        redoButton { "Redo" }, slotAButton { "A" }, slotBButton { "B" }, copyAToBButton { "A > B" };
    std::vector<juce::File> userFiles;
    Processor::PresetSession& session;
    Dialogs& dialogs;
    bool freshInstanceChecked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetRow)
};

} // namespace hearthvane
