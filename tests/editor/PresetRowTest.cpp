/*
 * Drives the preset row through its menu, buttons and public calls, then checks processor values,
 * undo steps, menu text, alerts and files on disk. Most tests open the row alone; those about
 * windows open a whole editor and reach its row through rowOf, with the processor as the one
 * object that outlives both. Files to save or load go in through the fixture's dialogs object, and
 * the alerts and questions it collected are read back. After a value changes, a test calls
 * refresh() before it reads the label, because that is where the " *" mark is brought up to date.
 * An edit that must count as an undo step is first pushed into the parameter tree with
 * copyState().
 */
#include "editor/PresetFixture.h"

#include <sys/stat.h>

using namespace hearthvane;
using namespace testing_support;

// One row and one processor serve the whole loop, so each preset is applied over the leftovers of
// the one before. A preset has to set its own row, return eight further parameters to their
// defaults and release Freeze, while Bloom, Clear and Bypass stay as the user left them.
TEST_F (PresetFixture, EveryFactoryPresetAppliesItsRowAndDefaults)
{
    auto& e = openRow();
    for (int i = 0; i < numFactoryPresets; ++i)
    {
        const auto& row = factoryPresets[(size_t) i];
        SCOPED_TRACE (row.name);
        // Disturb everything a preset resets and everything it must leave alone.
        set (*processor, Param::sourceX, 90);
        set (*processor, Param::listenerY, 5);
        set (*processor, Param::highPass, 600);
        set (*processor, Param::lowPass, 2000);
        set (*processor, Param::output, -9);
        set (*processor, Param::autoGain, 1);
        set (*processor, Param::freeze, 1);
        set (*processor, Param::bloom, 1);
        set (*processor, Param::clear, 1);
        set (*processor, Param::bypass, 1);

        boxTitled (e, "Preset").setSelectedId (0, juce::dontSendNotification); // choosing the selected entry applies nothing
        // The synchronous notification runs the menu's change handler inside this call, so the
        // checks below need no message loop.
        boxTitled (e, "Preset").setSelectedItemIndex (i, juce::sendNotificationSync);

        for (const auto& [id, value] : row.values)
            EXPECT_NEAR (processor->value (id), value, 1e-4f) << idOf (id);
        // A factory row that listed one of these eight with a value other than its default would
        // fail here, since the loop above and this one would ask for different values.
        for (auto id : { Param::sourceX, Param::sourceY, Param::listenerX, Param::listenerY, Param::highPass, Param::lowPass, Param::output,
                         Param::autoGain })
            EXPECT_EQ (processor->value (id), defaultOf (*processor, id)) << idOf (id);
        EXPECT_FALSE (processor->isOn (Param::freeze));
        EXPECT_TRUE (processor->isOn (Param::bloom));
        EXPECT_TRUE (processor->isOn (Param::clear));
        EXPECT_TRUE (processor->isOn (Param::bypass));
        EXPECT_EQ (e.presetName(), row.name);
        EXPECT_EQ (boxTitled (e, "Preset").getText(), row.name);
        // Back to 0, so that the next pass really switches these three on instead of setting a
        // value that is already 1.
        set (*processor, Param::bloom, 0);
        set (*processor, Param::clear, 0);
        set (*processor, Param::bypass, 0);
    }
}

// applyFactoryPreset gets only an index, so the locks have to be set on the processor before the
// call. They must also come through the preset unchanged themselves.
TEST_F (PresetFixture, LocksKeepMixAndOutput)
{
    // A locked value stays where the user put it; an unlocked one takes the
    // preset's (its row for Mix, the default 0 dB for Output).
    struct Case
    {
        bool lockMix, lockOutput;
        int preset;
    };
    // All four combinations of the two locks, each with another preset. In the first row Mix stays
    // at 77 and Output goes from -5 to 0; in the second Mix takes the value of preset 2 and Output
    // stays at -5.
    const Case table[] { { true, false, 1 }, { false, true, 2 }, { true, true, 3 }, { false, false, 4 } };
    auto& e = openRow();
    for (const auto& c : table)
    {
        set (*processor, Param::mix, 77);
        set (*processor, Param::output, -5);
        set (*processor, Param::lockMix, c.lockMix ? 1.0f : 0.0f);
        set (*processor, Param::lockOutput, c.lockOutput ? 1.0f : 0.0f);
        e.applyFactoryPreset (c.preset);
        const auto what = juce::String (factoryPresets[(size_t) c.preset].name);
        EXPECT_FLOAT_EQ (processor->value (Param::mix),
                         c.lockMix ? 77.0f : presetValueOf (factoryPresets[(size_t) c.preset], Param::mix, -1.0f))
            << what;
        EXPECT_FLOAT_EQ (processor->value (Param::output), c.lockOutput ? -5.0f : 0.0f) << what;
        EXPECT_EQ (processor->isOn (Param::lockMix), c.lockMix) << what;
        EXPECT_EQ (processor->isOn (Param::lockOutput), c.lockOutput) << what;
    }
}

// Valid indexes run from 0 to 9, so -1 and 10 are the nearest wrong ones on either side. Size is
// off its default and Freeze is on, both of which a preset that slipped through would disturb.
TEST_F (PresetFixture, OutOfRangeIndexesDoNothing)
{
    auto& e = openRow();
    set (*processor, Param::size, 150);
    set (*processor, Param::freeze, 1);
    const auto before = allValues (*processor);
    const bool couldUndo = processor->undoHistory().canUndo();
    for (int index : { -1, 10, 99 })
        e.applyFactoryPreset (index);
    EXPECT_EQ (allValues (*processor), before);
    // Ignoring an index also means adding no step to a history that had none.
    EXPECT_EQ (processor->undoHistory().canUndo(), couldUndo);
}

// The first name is given by a window's first timer tick, not by its construction. The instance
// stays fresh through the probe below and stops being fresh once a window has ticked.
TEST_F (PresetFixture, FreshInstanceIsLabelledOnlyOnce)
{
    // A host that builds and drops an editor just to learn that there is one
    // (no timer tick, never on screen) does not use up the name.
    {
        std::unique_ptr<juce::AudioProcessorEditor> probe (processor->createEditorIfNeeded());
        ASSERT_NE (probe, nullptr);
        // A JUCE processor remembers its active editor, so it has to be told before the unique_ptr
        // deletes the probe at the end of this block. Otherwise it would keep a pointer to a
        // deleted editor.
        processor->editorBeingDeleted (probe.get());
    }
    EXPECT_TRUE (processor->isFreshInstance());

    auto& window = open();
    window.timerCallback(); // the real window's first tick
    auto& e = rowOf (window);
    EXPECT_EQ (boxTitled (e, "Preset").getText(), "Kitchen at Night");
    EXPECT_EQ (boxTitled (e, "Preset").getSelectedItemIndex(), 0);
    // open() builds the new editor before it lets go of the old one, so without this reset two
    // windows would exist on one processor for a moment.
    editor.reset();
    auto& secondWindow = open();
    secondWindow.timerCallback();
    // The next window shows the name the session keeps, chosen once.
    auto& second = rowOf (secondWindow);
    EXPECT_EQ (boxTitled (second, "Preset").getText(), "Kitchen at Night");
    EXPECT_EQ (second.presetName(), "Kitchen at Night");
    EXPECT_FALSE (processor->isFreshInstance());
}

// The mark comes from comparing the live values with the preset's, not from a flag that an edit
// sets. Moving a value away shows it and moving the value back by hand removes it, with no undo
// involved.
TEST_F (PresetFixture, ModifiedMarkFollowsTheValues)
{
    auto& e = openRow();
    boxTitled (e, "Preset").setSelectedItemIndex (1, juce::sendNotificationSync); // Empty House
    e.refresh();
    EXPECT_EQ (boxTitled (e, "Preset").getText(), "Empty House");
    set (*processor, Param::size, 120);
    e.refresh();
    EXPECT_EQ (boxTitled (e, "Preset").getText(), "Empty House *");
    // 148 is the Size that Empty House itself sets, so the values match the preset again.
    set (*processor, Param::size, 148);
    e.refresh();
    EXPECT_EQ (boxTitled (e, "Preset").getText(), "Empty House");

    // The same six switches are skipped in the test that edits every parameter, because none of
    // them takes part in the comparison.
    for (auto id : { Param::bypass, Param::freeze, Param::bloom, Param::clear, Param::lockMix, Param::lockOutput })
        set (*processor, id, 1);
    e.refresh();
    EXPECT_EQ (boxTitled (e, "Preset").getText(), "Empty House"); // switches never mark
    set (*processor, Param::mix, 10);
    e.refresh();
    EXPECT_EQ (boxTitled (e, "Preset").getText(), "Empty House *"); // Mix does, even while locked
}

// The test opens no transaction of its own around the preset, so a single undo() has to take back
// every value it changed and a single redo() has to bring them all back.
TEST_F (PresetFixture, OnePresetIsOneUndoStep)
{
    auto& e = openRow();
    const auto before = allValues (*processor);
    e.applyFactoryPreset (8);
    const auto after = allValues (*processor);
    // If preset 8 changed nothing, the undo and redo checks below would pass without proving
    // anything.
    ASSERT_NE (after, before);
    // The allowance grows with the value: near 14000 it is 0.0001 + 0.014 = 0.0141, while near 1
    // it is about 0.0001. b is read at the indexes of a, so it must be at least as long.
    auto expectNear = [] (const std::vector<float>& a, const std::vector<float>& b) {
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_NEAR (a[i], b[i], 1e-4f + 1e-6f * std::abs (b[i])) << parameterIds[i]; // the tree round trip rounds
    };
    processor->undoHistory().undo();
    expectNear (allValues (*processor), before);
    processor->undoHistory().redo();
    expectNear (allValues (*processor), after);
}

// The shown name travels through the history together with the values. Choosing 1 and then 4 makes
// two steps: the first undo shows preset 1, the second leaves no name and no selected entry, and
// two redos lead back to preset 4.
TEST_F (PresetFixture, UndoingAPresetChoiceBringsBackTheNameShownBeforeIt)
{
    auto& e = openRow();
    auto& menu = boxTitled (e, "Preset");
    const juce::String first (factoryPresets[1].name), second (factoryPresets[4].name);
    menu.setSelectedItemIndex (1, juce::sendNotificationSync);
    menu.setSelectedItemIndex (4, juce::sendNotificationSync);
    e.refresh();
    EXPECT_EQ (menu.getText(), second);

    processor->undo();
    e.refresh();
    EXPECT_EQ (menu.getText(), first) << "the values are back, and so is the name, unmarked";
    EXPECT_EQ (e.presetName(), first);
    processor->undo();
    e.refresh();
    EXPECT_TRUE (e.presetName().isEmpty());
    EXPECT_EQ (menu.getSelectedId(), 0);
    processor->redo();
    processor->redo();
    e.refresh();
    EXPECT_EQ (menu.getText(), second);

    // An edit after the choice is undone first, and the name stays.
    set (*processor, Param::size, 120);
    // copyState() moves the edit from the parameter into the tree, where the undo manager records
    // it, without waiting for the tree's own timer. The new transaction then closes that step, so
    // the undo below takes back the Size edit and not the preset choice.
    processor->parameterTree().copyState();
    processor->undoHistory().beginNewTransaction();
    e.refresh();
    EXPECT_EQ (menu.getText(), second + " *");
    processor->undo();
    e.refresh();
    EXPECT_EQ (menu.getText(), second);
}

// Leaving a slot stores the live values in it before the other slot's values are loaded. Here B
// keeps the edit to 180 while A returns with the Size it was left with, 100, and neither
// overwrites the other.
TEST_F (PresetFixture, SlotsStoreBeforeSwitching)
{
    auto& e = openRow();
    set (*processor, Param::freeze, 1);
    e.selectSlot (1);
    EXPECT_TRUE (processor->isOn (Param::freeze)); // slots never release Freeze
    EXPECT_TRUE (buttonTitled (e, "B").getToggleState());
    EXPECT_FALSE (buttonTitled (e, "A").getToggleState());
    // No preset has been chosen yet, and changing slots must not make up a name.
    EXPECT_TRUE (e.presetName().isEmpty());
    EXPECT_EQ (boxTitled (e, "Preset").getSelectedId(), 0);

    set (*processor, Param::size, 180);
    e.selectSlot (0);
    EXPECT_FLOAT_EQ (processor->value (Param::size), 100.0f);
    e.selectSlot (1);
    EXPECT_FLOAT_EQ (processor->value (Param::size), 180.0f);

    // A slot change is one undo step.
    processor->undoHistory().undo();
    EXPECT_FLOAT_EQ (processor->value (Param::size), 100.0f);

    // Pressing the active slot does nothing.
    const bool couldUndo = processor->undoHistory().canUndo();
    // The history is emptied first, so a step found afterwards could only have been added by
    // pressing the active slot.
    processor->undoHistory().clearUndoHistory();
    e.selectSlot (e.activeSlot());
    EXPECT_FALSE (processor->undoHistory().canUndo());
    juce::ignoreUnused (couldUndo);
}

// Slots, active slot, preset name and the values behind the mark must therefore live with the
// processor and not in the row. The test closes the window three times, with more state to keep
// each time.
TEST_F (PresetFixture, TheSlotsAndThePresetOutliveTheWindow)
{
    // Hosts close and reopen the window all the time: a new window shows the
    // slots, the active slot and the current preset as the last one left them.
    open();
    // The row belongs to the editor, so this pointer dies with editor.reset() and has to be
    // fetched again after each open().
    auto* e = &rowOf (*editor);
    boxTitled (*e, "Preset").setSelectedItemIndex (2, juce::sendNotificationSync);
    set (*processor, Param::decay, 7.5f);
    e->refresh();
    const auto shown = boxTitled (*e, "Preset").getText();
    ASSERT_EQ (shown, juce::String (factoryPresets[2].name) + " *");

    editor.reset();
    open();
    e = &rowOf (*editor);
    e->refresh();
    EXPECT_EQ (e->presetName(), factoryPresets[2].name);
    EXPECT_EQ (boxTitled (*e, "Preset").getText(), shown);
    EXPECT_EQ (boxTitled (*e, "Preset").getSelectedItemIndex(), 2);

    // Slot B with its own edit, the window closed and opened again.
    const float sizeA = processor->value (Param::size);
    e->selectSlot (1);
    set (*processor, Param::size, 180);
    editor.reset();
    open();
    e = &rowOf (*editor);
    EXPECT_EQ (e->activeSlot(), 1);
    EXPECT_TRUE (buttonTitled (*e, "B").getToggleState());
    EXPECT_FALSE (buttonTitled (*e, "A").getToggleState());
    e->selectSlot (0);
    // Slot A gives back the edited Decay and not the one from preset 2, so the edit was stored
    // with the slot.
    EXPECT_FLOAT_EQ (processor->value (Param::decay), 7.5f);
    EXPECT_FLOAT_EQ (processor->value (Param::size), sizeA);
    e->selectSlot (1);
    EXPECT_FLOAT_EQ (processor->value (Param::size), 180.0f);

    // Undo with no window open moves the slots too.
    editor.reset();
    // The last step was the switch from A to B. Undoing it makes A active again, and the next
    // window has to find that out from the processor, as no row was there to see it happen.
    processor->undoHistory().undo();
    open();
    EXPECT_EQ (rowOf (*editor).activeSlot(), 0);
    EXPECT_TRUE (buttonTitled (rowOf (*editor), "A").getToggleState());
}

// The copy always runs from A to B, but what is heard depends on the active slot: with A active
// only the stored B changes, with B active the live values change at once.
TEST_F (PresetFixture, CopyAToBInBothStates)
{
    auto& e = openRow();
    set (*processor, Param::decay, 3.0f);
    e.copyAToB(); // A active: B stores the live state, nothing audible changes
    EXPECT_FLOAT_EQ (processor->value (Param::decay), 3.0f);
    e.selectSlot (1);
    EXPECT_FLOAT_EQ (processor->value (Param::decay), 3.0f);

    // B now differs from A, 6.0 against 3.0. Going to A and back shows that 6.0 was stored, so the
    // drop to 3.0 further down can only come from the copy.
    set (*processor, Param::decay, 6.0f);
    e.selectSlot (0); // A stored decay 3.0 when it was left
    e.selectSlot (1);
    EXPECT_FLOAT_EQ (processor->value (Param::decay), 6.0f);
    e.copyAToB(); // B active: B becomes A and sounds at once
    EXPECT_FLOAT_EQ (processor->value (Param::decay), 3.0f);
    EXPECT_TRUE (buttonTitled (e, "B").getToggleState());
}

// Each row of the table is a small script, run through the real buttons on a processor of its own.
// An undo may move the active slot as well as the values, and whichever slot is not active must
// keep the settings it was left with.
TEST_F (PresetFixture, UndoAndRedoNeverLoseASlotsEdit)
{
    // Steps: A and B press a slot button, C is "A > B", a digit d is an edit
    // of Decay to d seconds in a gesture of its own, u and r are Undo and
    // Redo. After the steps, each slot holds the Decay of the settings it
    // stands for: the live ones for the active slot, the stored ones for the
    // other. The default Decay is 1.4 s.
    struct Case
    {
        const char* steps;
        float decayA, decayB;
        int active;
    };
    // For "B3ABu": B is selected and set to 3, A stores that 3 and brings back 1.4, B stores 1.4
    // in A and brings back 3, and the undo returns to A at 1.4 with 3 still stored in B. For
    // "2B3Auuu4B": three undos lead back to A at 2 with B at 1.4, the edit makes A 4, and the last
    // B stores it and shows 1.4.
    const Case table[] {
        { "B3AB", 1.4f, 3.0f, 1 },    { "B3ABu", 1.4f, 3.0f, 0 }, // the values go back to A's, and so does the slot
        { "B3ABuB", 1.4f, 3.0f, 1 }, // B's edit is still there
        { "B3ABuAB", 1.4f, 3.0f, 1 }, { "B3uu", 1.4f, 1.4f, 0 },    { "B3uurr", 1.4f, 3.0f, 1 },     { "2B3Au", 2.0f, 3.0f, 1 },
        { "2B3Auu", 2.0f, 1.4f, 1 },  { "2B3Auuu", 2.0f, 1.4f, 0 }, { "2B3Auuurrr", 2.0f, 3.0f, 0 }, { "2B3Auuu4B", 4.0f, 1.4f, 1 },
        { "2C", 2.0f, 2.0f, 0 },      { "2B5Cu", 2.0f, 5.0f, 1 }, // "A > B" while B is active, undone
        { "2B5AC", 2.0f, 2.0f, 0 },   { "2B5ACu", 2.0f, 5.0f, 0 }, // "A > B" while A is active is a step too
        { "2B5ACur", 2.0f, 2.0f, 0 }, { "B6A7Buu", 1.4f, 6.0f, 0 },
    };
    for (const auto& c : table)
    {
        SCOPED_TRACE (c.steps);
        // A new processor starts with an empty history, default values and unused slots, so no row
        // of the table depends on the one before.
        processor = std::make_unique<Processor>();
        auto& e = openRow();
        for (const char* step = c.steps; *step != 0; ++step)
        {
            switch (*step)
            {
                case 'A':
                    // Calling onClick directly runs the step at once, without a mouse event or a
                    // message loop, and does not look at whether the button is enabled.
                    buttonTitled (e, "A").onClick();
                    break;
                case 'B':
                    buttonTitled (e, "B").onClick();
                    break;
                case 'C':
                    buttonTitled (e, "Copy A to B").onClick();
                    break;
                case 'u':
                    buttonTitled (e, "Undo").onClick();
                    break;
                case 'r':
                    buttonTitled (e, "Redo").onClick();
                    break;
                default:
                    // A gesture opens a transaction of its own, as the knobs' do.
                    processor->undoHistory().beginNewTransaction();
                    // The character becomes its number of seconds, so '3' - '0' gives 3.
                    set (*processor, Param::decay, (float) (*step - '0'));
                    // Without this the edit could still be waiting outside the tree when the next
                    // step is an undo or a slot change, and it would end up in the wrong step.
                    processor->parameterTree().copyState();
                    break;
            }
        }
        // A slot is a copy of the state tree with one child for each parameter. If the Decay child
        // were absent, JUCE would return an empty value that converts to 0, which matches no
        // expected number, so the check would fail and not crash.
        const auto storedDecay = [] (const juce::ValueTree& slot) {
            return (float) slot.getChildWithProperty ("id", "decay").getProperty ("value");
        };
        const float live = processor->value (Param::decay);
        EXPECT_EQ (e.activeSlot(), c.active);
        EXPECT_EQ (buttonTitled (e, "A").getToggleState(), c.active == 0);
        EXPECT_EQ (buttonTitled (e, "B").getToggleState(), c.active == 1);
        EXPECT_NEAR (c.active == 0 ? live : storedDecay (e.storedSlot (0)), c.decayA, 1e-4f) << "slot A";
        EXPECT_NEAR (c.active == 1 ? live : storedDecay (e.storedSlot (1)), c.decayB, 1e-4f) << "slot B";
        // The row was built on the processor that the next pass replaces, so it has to be
        // destroyed while that processor still exists.
        row.reset();
    }
}

// Factory presets come first, in table order, followed by the user's files sorted by name.
// Stepping walks through the menu as one ring.
TEST_F (PresetFixture, MenuStructureAndStepping)
{
    auto& e = openRow();
    EXPECT_EQ (boxTitled (e, "Preset").getNumItems(), 10);
    for (int k = 0; k < 10; ++k)
    {
        // Ids start at 1 because a JUCE ComboBox uses id 0 for no selection, which the other tests
        // rely on.
        EXPECT_EQ (boxTitled (e, "Preset").getItemId (k), k + 1);
        EXPECT_EQ (boxTitled (e, "Preset").getItemText (k), factoryPresets[(size_t) k].name);
    }

    boxTitled (e, "Preset").setSelectedId (0, juce::dontSendNotification);
    // With nothing selected there is no current position: previous lands on the last entry, index
    // 9, and next on the first, index 0.
    e.selectPreviousPreset();
    EXPECT_EQ (e.presetName(), "The House Is Asleep");
    e.selectNextPreset();
    EXPECT_EQ (e.presetName(), "Kitchen at Night"); // wraps
    // Clearing the selection leaves the preset name in place. That the next step lands on index 0
    // and not on 1 shows that stepping starts from the menu's selection and not from the name.
    boxTitled (e, "Preset").setSelectedId (0, juce::dontSendNotification);
    e.selectNextPreset();
    EXPECT_EQ (e.presetName(), "Kitchen at Night");

    // With user presets, stepping crosses into them and wraps back.
    const auto folder = getUserPresetsFolder();
    // Written out of alphabetical order on purpose, so that the sorted menu below cannot come from
    // the order of creation.
    for (auto* name : { "b-second", "a-first", "c-third" })
        writeFile (folder.getChildFile (juce::String (name) + ".hearthvane"), stateXml ("<PARAM id=\"size\" value=\"60\"/>"));
    // The row was opened before these files existed, so its menu is rebuilt by hand.
    e.refreshPresetMenu ({});
    EXPECT_EQ (boxTitled (e, "Preset").getNumItems(), 13);
    EXPECT_EQ (boxTitled (e, "Preset").getItemId (10), 11);
    EXPECT_EQ (boxTitled (e, "Preset").getItemText (10), "a-first");
    EXPECT_EQ (boxTitled (e, "Preset").getItemText (12), "c-third");
    // Without a notification the selection moves to the last factory preset but nothing is loaded,
    // so the Size of 60 checked below comes from the step alone.
    boxTitled (e, "Preset").setSelectedItemIndex (9, juce::dontSendNotification);
    e.selectNextPreset();
    EXPECT_EQ (e.presetName(), "a-first");
    EXPECT_FLOAT_EQ (processor->value (Param::size), 60.0f);
    boxTitled (e, "Preset").setSelectedItemIndex (12, juce::dontSendNotification);
    e.selectNextPreset();
    EXPECT_EQ (e.presetName(), "Kitchen at Night");
    e.selectPreviousPreset();
    EXPECT_EQ (e.presetName(), "c-third");
}

// The proposed file depends on where the current preset came from: a factory preset gives its name
// inside the presets folder, a file saved elsewhere gives that very file.
TEST_F (PresetFixture, SaveProposesTheCurrentPresetsName)
{
    auto& e = openRow();
    const auto folder = getUserPresetsFolder();
    // An empty juce::File is how JUCE reports a chooser closed without a choice. Only the place
    // where the dialog started matters here.
    dialogs.nextFile = juce::File();
    // A factory preset: its name in the presets folder, still after an edit.
    boxTitled (e, "Preset").setSelectedItemIndex (3, juce::sendNotificationSync);
    // The edit makes the preset modified, and the " *" of the label must not get into the proposed
    // file name.
    set (*processor, Param::decay, 4.0f);
    press (buttonTitled (e, "Save"));
    EXPECT_EQ (dialogs.chooserStart, folder.getChildFile ("Somebody in the Next Room.hearthvane"));

    // A file loaded from elsewhere: that file.
    const auto outside = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("elsewhere/Mine.hearthvane");
    ASSERT_TRUE (outside.getParentDirectory().createDirectory());
    saveAs (e, dialogs, outside);
    ASSERT_TRUE (outside.existsAsFile());
    dialogs.nextFile = juce::File();
    press (buttonTitled (e, "Save"));
    EXPECT_EQ (dialogs.chooserStart, outside);
    // Load always starts in the folder.
    press (buttonTitled (e, "Load"));
    EXPECT_EQ (dialogs.chooserStart, folder);
}

// Covers the way out and back: the file gets its extension, becomes the current preset in the
// menu, and restores both a choice and a continuous value.
TEST_F (PresetFixture, SaveAndLoadRoundTrips)
{
    auto& e = openRow();
    set (*processor, Param::room, 4);
    set (*processor, Param::decay, 5.55f);
    const auto folder = getUserPresetsFolder();
    saveAs (e, dialogs, folder.getChildFile ("Night Kitchen"));
    const auto saved = folder.getChildFile ("Night Kitchen.hearthvane");
    ASSERT_TRUE (saved.existsAsFile());
    EXPECT_EQ (e.presetName(), "Night Kitchen");
    EXPECT_EQ (boxTitled (e, "Preset").getText(), "Night Kitchen");
    // Index 10 is the first place after the ten factory presets.
    EXPECT_EQ (boxTitled (e, "Preset").getSelectedItemIndex(), 10);
    // A file in the presets folder is found by reading the folder, so its path is not noted in the
    // settings.
    EXPECT_EQ (settingsOptions().getDefaultFile().loadFileAsString().contains ("externalUserPresets"), false);

    // The file is the state tree as XML, all 25 parameters.
    auto xml = juce::XmlDocument::parse (saved);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "HearthvaneState");
    EXPECT_EQ (xml->getNumChildElements(), numParameters);

    // The extension is forced, and an existing file replaced.
    saveAs (e, dialogs, folder.getChildFile ("take2.txt"));
    EXPECT_TRUE (folder.getChildFile ("take2.hearthvane").existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("take2.txt").exists());

    // Both values are moved away first, otherwise the load could do nothing and still pass.
    set (*processor, Param::room, 0);
    set (*processor, Param::decay, 1.0f);
    loadFrom (e, dialogs, saved);
    EXPECT_FLOAT_EQ (processor->value (Param::room), 4.0f);
    EXPECT_FLOAT_EQ (processor->value (Param::decay), 5.55f);
    EXPECT_TRUE (alerts.isEmpty());
}

TEST_F (PresetFixture, PresetsSavedElsewhereAreRememberedOnce)
{
    auto& e = openRow();
    const auto outside = scratch().getChildFile ("elsewhere/Hall.hearthvane");
    outside.getParentDirectory().createDirectory();
    saveAs (e, dialogs, outside);
    // The second save to the same path must not add the path again.
    saveAs (e, dialogs, outside);
    ASSERT_TRUE (outside.existsAsFile());
    // Written to disk at once, one line only.
    juce::PropertiesFile onDisk (settingsOptions());
    EXPECT_EQ (onDisk.getValue ("externalUserPresets"), outside.getFullPathName());
    EXPECT_EQ (boxTitled (e, "Preset").getText(), "Hall");
    ASSERT_EQ (e.userPresetFiles().size(), 1u);

    // A vanished file leaves the menu but stays in the settings.
    outside.deleteFile();
    e.refreshPresetMenu ({});
    EXPECT_TRUE (e.userPresetFiles().empty());
    EXPECT_EQ (boxTitled (e, "Preset").getNumItems(), 10);
}

// Saving outside the presets folder lists the file, while loading from outside only shows its
// name. Freeze is released as with a factory preset, and the lock stays on.
TEST_F (PresetFixture, LoadingFromOutsideShowsTheNameWithoutListingIt)
{
    auto& e = openRow();
    const auto file = writeFile (scratch().getChildFile ("Loose.hearthvane"), stateXml ("<PARAM id=\"size\" value=\"170\"/>"));
    set (*processor, Param::freeze, 1);
    set (*processor, Param::lockMix, 1);
    loadFrom (e, dialogs, file);
    EXPECT_FLOAT_EQ (processor->value (Param::size), 170.0f);
    EXPECT_FALSE (processor->isOn (Param::freeze)); // released
    EXPECT_TRUE (processor->isOn (Param::lockMix));
    // The box shows a text that belongs to none of its entries, so no id is selected although a
    // name is visible.
    EXPECT_EQ (boxTitled (e, "Preset").getSelectedId(), 0);
    EXPECT_EQ (boxTitled (e, "Preset").getText(), "Loose");
    EXPECT_TRUE (e.userPresetFiles().empty());
}

// A refused file must leave every value as it was and raise exactly one alert, with the same text
// whatever is wrong with it.
TEST_F (PresetFixture, DamagedOrForeignFilesChangeNothing)
{
    auto& e = openRow();
    set (*processor, Param::size, 123);
    const auto before = allValues (*processor);
    const auto dir = scratch();
    std::vector<std::pair<juce::String, juce::File>> cases { { "missing", dir.getChildFile ("missing.hearthvane") }, { "a folder", dir } };
    int n = 0;
    for (const auto& doc : hostileDocuments())
        if (doc.refusedWhole)
        {
            const auto file = dir.getChildFile ("damaged-" + juce::String (++n) + ".hearthvane");
            // Written as raw bytes, so that broken encodings and stray characters reach the loader
            // as they are.
            file.replaceWithData (doc.text.data(), doc.text.size());
            cases.emplace_back (doc.what, file);
        }
    for (const auto& [what, file] : cases)
    {
        // Emptied for each case, because the comparison below expects one alert and not a growing
        // list.
        alerts.clear();
        loadFrom (e, dialogs, file);
        EXPECT_EQ (allValues (*processor), before) << what;
        EXPECT_EQ (alerts, juce::StringArray ("The preset could not be loaded.")) << what;
    }
}

// Each parameter is judged by itself, so one bad entry does not spoil the others. Size 1e30 is
// limited to 200 and Damp -50 to 0, while "nan" leaves Decay at 2.0 and "wide" leaves Width at 80.
// Bypass stays on although the file says 0, and the unknown id is passed over.
TEST_F (PresetFixture, OddValuesAreClampedOrIgnored)
{
    auto& e = openRow();
    set (*processor, Param::size, 123);
    set (*processor, Param::decay, 2.0f);
    set (*processor, Param::bypass, 1);
    const auto file = writeFile (scratch().getChildFile ("odd.hearthvane"),
                                 stateXml ("<PARAM id=\"size\" value=\"1e30\"/>"
                                           "<PARAM id=\"decay\" value=\"nan\"/>"
                                           "<PARAM id=\"damp\" value=\"-50\"/>"
                                           "<PARAM id=\"width\" value=\"wide\"/>"
                                           "<PARAM id=\"bypass\" value=\"0\"/>"
                                           "<PARAM id=\"nothing\" value=\"3\"/>",
                                           "hearthvaneSTATE"));
    loadFrom (e, dialogs, file);
    EXPECT_TRUE (alerts.isEmpty()); // the root tag test ignores letter case
    EXPECT_FLOAT_EQ (processor->value (Param::size), 200.0f);
    EXPECT_FLOAT_EQ (processor->value (Param::decay), 2.0f);
    EXPECT_FLOAT_EQ (processor->value (Param::damp), 0.0f);
    EXPECT_FLOAT_EQ (processor->value (Param::width), 80.0f);
    EXPECT_TRUE (processor->isOn (Param::bypass));
}

// Three kinds of target that a preset cannot replace. Each must give the plain alert and leave
// what was there untouched.
TEST_F (PresetFixture, FailedSaveLeavesTheOldFile)
{
    auto& e = openRow();
    // A folder where the file should go cannot be replaced by it.
    const auto blocked = scratch().getChildFile ("blocked.hearthvane");
    blocked.createDirectory();
    // The content matters: it shows that the folder was not emptied or removed to make room for
    // the file.
    blocked.getChildFile ("inside").replaceWithText ("keep");
    saveAs (e, dialogs, blocked);
    EXPECT_EQ (alerts, juce::StringArray ("The preset could not be saved."));
    EXPECT_EQ (blocked.getChildFile ("inside").loadFileAsString(), "keep");

    // A parent that is a file.
    alerts.clear();
    const auto notAFolder = writeFile (scratch().getChildFile ("plain"), "x");
    saveAs (e, dialogs, notAFolder.getChildFile ("x.hearthvane"));
    EXPECT_EQ (alerts, juce::StringArray ("The preset could not be saved."));
    EXPECT_EQ (notAFolder.loadFileAsString(), "x");

    // A FIFO behind the name, or behind a link the save goes through.
    const auto fifo = scratch().getChildFile ("pipe.hearthvane");
    // Opening a FIFO for writing normally waits until somebody reads from it, so a save that
    // simply opened the target would hang here. It has to find out what kind of file it is first.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    const auto link = scratch().getChildFile ("to-pipe.hearthvane");
    ASSERT_TRUE (fifo.createSymbolicLink (link, true));
    for (const auto& target : { fifo, link })
    {
        alerts.clear();
        saveAs (e, dialogs, target);
        EXPECT_EQ (alerts, juce::StringArray ("The preset could not be saved.")) << target.getFileName();
        struct stat st
        {};
        // lstat looks at the name itself and does not follow links, so this shows that the pipe
        // was not swapped for an ordinary file, whether the save was aimed at it or at the link.
        ASSERT_EQ (::lstat (fifo.getFullPathName().toRawUTF8(), &st), 0);
        EXPECT_TRUE (S_ISFIFO (st.st_mode)) << target.getFileName();
    }
}

TEST_F (PresetFixture, SaveOverAReadOnlyPresetKeepsItAndSaysSo)
{
    auto& e = openRow();
    const auto target = writeFile (scratch().getChildFile ("Kept.hearthvane"), stateXml ("<PARAM id=\"size\" value=\"60\"/>"));
    const auto old = target.loadFileAsString();
    // Removing the write permission does not stop a rename over the file, which needs only the
    // folder's permission. The save therefore has to respect the file's own mode, and the alert
    // names that reason.
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0444), 0);
    set (*processor, Param::size, 150);
    const auto name = e.presetName();
    saveAs (e, dialogs, target);
    EXPECT_EQ (alerts, juce::StringArray ("The preset could not be saved. The file is read-only."));
    EXPECT_EQ (target.loadFileAsString(), old);
    EXPECT_EQ (e.presetName(), name) << "a failed save names no preset";
}

// Two failures that appear at different moments, a write that stops half way and a name the file
// system refuses. Neither may change the old preset or leave another file beside it.
TEST_F (PresetFixture, ShortWritesAndLongNamesKeepTheOldPreset)
{
    auto& e = openRow();
    const auto target = writeFile (scratch().getChildFile ("Mine.hearthvane"), stateXml ("<PARAM id=\"size\" value=\"60\"/>"));
    const auto old = target.loadFileAsString();
    const auto before = namesIn (scratch());
    {
        // The disk takes only part of the file.
        const FileSizeLimit limit (500);
        saveAs (e, dialogs, target);
    }
    EXPECT_EQ (alerts, juce::StringArray ("The preset could not be saved."));
    EXPECT_EQ (target.loadFileAsString(), old);
    // The same names as before mean that no temporary file was left behind.
    EXPECT_EQ (namesIn (scratch()).joinIntoString (" "), before.joinIntoString (" "));

    alerts.clear();
    // The limit is asked of the folder, as it differs between file systems. As many letters as it
    // allows plus the 11 characters of ".hearthvane" is too long wherever the test runs.
    const auto nameMax = (int) ::pathconf (scratch().getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    const auto tooLong = scratch().getChildFile (juce::String::repeatedString ("x", nameMax) + ".hearthvane");
    saveAs (e, dialogs, tooLong);
    EXPECT_EQ (alerts, juce::StringArray ("The preset could not be saved. Its name is too long for this folder."));
    EXPECT_EQ (namesIn (scratch()).joinIntoString (" "), before.joinIntoString (" "));
}

TEST_F (PresetFixture, FailedMenuLoadClearsTheName)
{
    auto& e = openRow();
    const auto gone = writeFile (getUserPresetsFolder().getChildFile ("gone.hearthvane"), stateXml (""));
    e.refreshPresetMenu ({});
    // Deleted after the menu was rebuilt, so entry 10 is still offered and choosing it leads to a
    // load that fails.
    gone.deleteFile();
    boxTitled (e, "Preset").setSelectedItemIndex (10, juce::sendNotificationSync);
    EXPECT_EQ (alerts, juce::StringArray ("The preset could not be loaded."));
    EXPECT_EQ (boxTitled (e, "Preset").getSelectedId(), 0);
    EXPECT_TRUE (e.presetName().isEmpty());
}

// Two separate checks: the list holds what can be opened as a file, and the load decides whether
// the content is usable. The Latin file passes the first and fails the second.
TEST_F (PresetFixture, OnlyOpenableFilesAreListedOrLoaded)
{
    const auto folder = getUserPresetsFolder();
    writeFile (folder.getChildFile ("Good.hearthvane"), stateXml ("<PARAM id=\"size\" value=\"150\"/>"));
    ASSERT_EQ (::mkfifo (folder.getChildFile ("Pipe.hearthvane").getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (folder.getChildFile ("nowhere").createSymbolicLink (folder.getChildFile ("Dangling.hearthvane"), true));
    folder.getChildFile ("Folder.hearthvane").createDirectory();
    const auto notUtf8 = folder.getChildFile ("Latin.hearthvane");
    // The byte e9 is an accented letter in Latin-1, but followed by a quote it is not valid UTF-8.
    // The rest of the document is well formed, so the encoding alone makes the load fail.
    const std::string latin = "<HearthvaneState><PARAM id=\"size\" value=\"150\" note=\"caf\xe9\"/></HearthvaneState>";
    notUtf8.replaceWithData (latin.data(), latin.size());

    // Opened after the files were made: the row reads the folder as it opens, so no rebuild is
    // needed.
    auto& e = openRow();
    ASSERT_EQ (e.userPresetFiles().size(), 2u); // Good and Latin: both can be opened
    const auto before = allValues (*processor);
    for (const auto& f : { folder.getChildFile ("Pipe.hearthvane"), folder.getChildFile ("Dangling.hearthvane"), notUtf8 })
    {
        alerts.clear();
        loadFrom (e, dialogs, f);
        EXPECT_EQ (alerts, juce::StringArray ("The preset could not be loaded.")) << f.getFileName();
        EXPECT_EQ (allValues (*processor), before) << f.getFileName();
    }
}

// The file dialog can only confirm the name it was given. When "Warm" becomes "Warm.hearthvane"
// and that file exists, nobody has agreed to replace it, so the save asks again itself.
TEST_F (PresetFixture, SaveAsksBeforeReplacingUnderTheAddedExtension)
{
    auto& e = openRow();
    auto& questions = dialogs.questions;
    dialogs.answer = false;
    const auto folder = getUserPresetsFolder();
    const auto warm = writeFile (folder.getChildFile ("Warm.hearthvane"), stateXml ("<PARAM id=\"size\" value=\"77\"/>"));
    set (*processor, Param::size, 180);

    saveAs (e, dialogs, folder.getChildFile ("Warm"));
    ASSERT_EQ (questions.size(), 1);
    EXPECT_TRUE (questions[0].contains ("Warm"));
    EXPECT_TRUE (warm.loadFileAsString().contains ("77")); // declined: untouched
    EXPECT_TRUE (alerts.isEmpty());

    dialogs.answer = true;
    saveAs (e, dialogs, folder.getChildFile ("Warm"));
    EXPECT_EQ (questions.size(), 2);
    EXPECT_TRUE (warm.loadFileAsString().contains ("180"));
    EXPECT_EQ (e.presetName(), "Warm");

    // The exact name was already confirmed by the dialog: no second question.
    saveAs (e, dialogs, warm);
    EXPECT_EQ (questions.size(), 2);
}

// Rounding is checked twice, in the values read from the file and in the processor after a load,
// and both must agree: 2.7 becomes choice 3, 0.49 becomes off and 0.7 becomes on.
TEST_F (PresetFixture, ChoicesAndSwitchesRoundAsTheParametersDo)
{
    const auto file = writeFile (scratch().getChildFile ("round.hearthvane"),
                                 stateXml ("<PARAM id=\"room\" value=\"2.7\"/><PARAM id=\"adjacent\" value=\"0.49\"/>"
                                           "<PARAM id=\"autoGain\" value=\"0.7\"/><PARAM id=\"decay\" value=\"1.234\"/>"));
    const auto values = readPresetValues (file);
    ASSERT_TRUE (values.has_value());
    EXPECT_EQ ((*values)[(size_t) Param::room], 3.0f);
    EXPECT_EQ ((*values)[(size_t) Param::adjacent], 0.0f);
    EXPECT_EQ ((*values)[(size_t) Param::autoGain], 1.0f);
    auto& e = openRow();
    loadFrom (e, dialogs, file);
    EXPECT_EQ (processor->value (Param::room), 3.0f);
    EXPECT_EQ (processor->value (Param::adjacent), 0.0f);
    EXPECT_TRUE (processor->isOn (Param::autoGain));
    // Decay is rounded to its own step, so 1.234 in the file is 1.23 in the processor.
    EXPECT_FLOAT_EQ (processor->value (Param::decay), 1.23f);
}

// Edits each marking parameter on top of each factory preset and undoes it. The undo must bring
// the value close enough to the preset for the mark to go, in spite of the rounding on the way
// through the tree.
TEST_F (PresetFixture, UndoClearsTheModifiedMarkForEveryPresetAndParameter)
{
    auto& e = openRow();
    auto& undo = processor->undoHistory();
    for (int k = 0; k < numFactoryPresets; ++k)
    {
        boxTitled (e, "Preset").setSelectedItemIndex (k, juce::sendNotificationSync);
        const juce::String name (factoryPresets[(size_t) k].name);
        for (size_t i = 0; i < parameterIds.size(); ++i)
        {
            const auto p = static_cast<Param> (i);
            // These switches never set the mark, so the check for " *" would fail for them.
            if (p == Param::freeze || p == Param::bloom || p == Param::clear || p == Param::bypass || p == Param::lockMix
                || p == Param::lockOutput)
                continue;
            auto& param = processor->parameter (p);
            const float now = param.getValue();
            undo.beginNewTransaction();
            const bool isSwitch = parameterDefs[i].kind == ParamKind::toggle;
            // Moving by 0.3 towards the far side keeps the normalised value in range: 0.2 goes to
            // 0.5 and 0.9 to 0.6, so no edit is lost at an end stop. A switch has only two
            // positions and is flipped.
            param.setValueNotifyingHost (isSwitch ? (now < 0.5f ? 1.0f : 0.0f) : (now < 0.5f ? now + 0.3f : now - 0.3f));
            processor->parameterTree().copyState(); // the edit reaches the tree, with undo
            // Closes the step, so that the undo below takes back this edit and nothing else.
            undo.beginNewTransaction();
            e.refresh();
            EXPECT_EQ (boxTitled (e, "Preset").getText(), name + " *") << parameterIds[i];
            undo.undo();
            e.refresh();
            EXPECT_EQ (boxTitled (e, "Preset").getText(), name) << parameterIds[i] << " at " << processor->value (p);
        }
    }
    // The tolerance grows with the size of the value. A gap of 0.001 at 14000 is taken as
    // rounding, while the smaller gap of 0.0002 at 0.5 already counts as a change.
    EXPECT_TRUE (differsFromBaseline (14000.0f, 14001.0f));
    EXPECT_FALSE (differsFromBaseline (14000.0f, 14000.001f));
    EXPECT_TRUE (differsFromBaseline (0.5f, 0.5002f));
    EXPECT_FALSE (differsFromBaseline (0.5f, 0.50005f));
}

// The list has to follow the folder without a call to refreshPresetMenu. A file is added before
// the first opening and removed before the second, so the count goes from 10 to 11 and back only
// if both openings rebuild it.
TEST_F (PresetFixture, ListIsRebuiltBeforeEveryOpening)
{
    auto& e = openRow();
    EXPECT_EQ (boxTitled (e, "Preset").getNumItems(), 10);
    writeFile (getUserPresetsFolder().getChildFile ("Added Later.hearthvane"), stateXml (""));

    // Opened with the mouse: the framework marks the list active before it
    // is shown, so the rebuild happens where the press arrives.
    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> at (5.0f, 5.0f);
    const auto now = juce::Time::getCurrentTime();
    // A single click without dragging, with the box as both the target and the origin of the
    // event.
    const juce::MouseEvent press (mouse, at, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &boxTitled (e, "Preset"), &boxTitled (e, "Preset"), now, at,
                                  now, 1, false);
    boxTitled (e, "Preset").mouseDown (press);
    EXPECT_EQ (boxTitled (e, "Preset").getNumItems(), 11);
    // Closed again, so that the key press below opens the list afresh.
    boxTitled (e, "Preset").hidePopup();

    // Opened with the keyboard.
    getUserPresetsFolder().getChildFile ("Added Later.hearthvane").deleteFile();
    boxTitled (e, "Preset").keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_EQ (boxTitled (e, "Preset").getNumItems(), 10);
    boxTitled (e, "Preset").hidePopup();
}

TEST_F (PresetFixture, AFactoryPresetTheHostAppliedIsNamedWithItsValuesAsTheBaseline)
{
    // The host's preset is port values that play in later blocks; the name
    // comes first, with the preset's values as what the mark compares.
    auto& e = openRow();
    // This call names the preset but sets no values, so the label carries the mark until the
    // values arrive through the loop below.
    processor->hostChoseFactoryPreset (2); // Upstairs
    e.refresh();
    EXPECT_EQ (e.presetName(), "Upstairs");
    EXPECT_EQ (boxTitled (e, "Preset").getSelectedItemIndex(), 2);
    EXPECT_EQ (boxTitled (e, "Preset").getText(), "Upstairs *");
    for (const auto& v : factoryPresets[2].values)
        set (*processor, v.param, v.value);
    e.refresh();
    EXPECT_EQ (boxTitled (e, "Preset").getText(), "Upstairs");

    // Chosen while no window is open: the next window names it.
    row.reset();
    // No row exists to hear of this choice, so the processor has to keep it. The new row shows the
    // name without a refresh.
    processor->hostChoseFactoryPreset (5);
    auto& again = openRow();
    EXPECT_EQ (again.presetName(), factoryPresets[5].name);

    // With Lock Mix on, the Mix it keeps is no change from the preset.
    set (*processor, Param::lockMix, 1);
    set (*processor, Param::mix, 77);
    // Here the values come first and the name second, the other way round from the start of the
    // test. The kept Mix of 77 has to count as part of the baseline, or the label would show the
    // mark.
    applyFactoryPreset (*processor, 4, true);
    processor->hostChoseFactoryPreset (4);
    again.refresh();
    EXPECT_FLOAT_EQ (processor->value (Param::mix), 77.0f);
    EXPECT_EQ (boxTitled (again, "Preset").getText(), factoryPresets[4].name);
}
