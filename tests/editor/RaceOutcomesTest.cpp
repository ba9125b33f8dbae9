// A host thread restoring a state while the user acts in the window: a
// preset, the menu, a slot, "A > B", Undo or Redo. Whichever comes second
// sees the first whole, so every round ends in one of the two orders' states
// (values and tree alike, the locks read from the state in force), and with
// nothing left to undo once the restore's messages have run.
#include "editor/Editor.h"
#include "presets/FactoryPresets.h"
#include "support/EditorHelpers.h"
#include "support/MessagePump.h"
#include "support/ProcessorHelpers.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

using namespace hearthvane;
using namespace testing_support;
using namespace std::chrono_literals;

namespace
{
juce::MemoryBlock stateWith (std::initializer_list<std::pair<Param, float>> settings)
{
    Processor donor;
    for (const auto& [param, value] : settings)
        set (donor, param, value);
    return stateOf (donor);
}

// Before the race: no locks, Mix 30, Output -2, the Parlor.
const juce::MemoryBlock& startState()
{
    static const auto s = stateWith ({ { Param::mix, 30 }, { Param::output, -2 }, { Param::room, 1 }, { Param::decay, 2.5f } });
    return s;
}

// The host's state: both locks on, so a preset after it keeps its Mix and Output.
const juce::MemoryBlock& hostState()
{
    static const auto s = stateWith ({ { Param::lockMix, 1 },
                                       { Param::lockOutput, 1 },
                                       { Param::mix, 71 },
                                       { Param::output, -7 },
                                       { Param::room, 3 },
                                       { Param::adjacent, 5 },
                                       { Param::decay, 4.5f },
                                       { Param::door, 35 },
                                       { Param::size, 140 } });
    return s;
}

// Slot B's values for the slot cases: a third state, unlike both.
juce::ValueTree slotTree (Processor& p)
{
    Processor donor;
    for (const auto& [param, value] :
         { std::pair { Param::mix, 12.0f }, { Param::room, 4.0f }, { Param::adjacent, 0.0f }, { Param::width, 33.0f } })
        set (donor, param, value);
    return p.stateTreeOf (donor.valuesInForce());
}

struct Case
{
    const char* name;
    // Puts the instance and its window where the race starts from.
    std::function<void (Processor&, Editor&)> setUp;
    // What the user does on the message thread.
    std::function<void (Editor&)> act;
};

const std::vector<Case>& cases()
{
    static const std::vector<Case> all {
        { "a factory preset", [] (Processor&, Editor&) {}, [] (Editor& e) { rowOf (e).applyFactoryPreset (4); } },
        { "the menu", [] (Processor&, Editor& e) { boxTitled (rowOf (e), "Preset").setSelectedId (0, juce::dontSendNotification); },
          [] (Editor& e) { boxTitled (rowOf (e), "Preset").setSelectedItemIndex (7, juce::sendNotificationSync); } },
        { "slot B",
          [] (Processor& p, Editor& e) {
              p.presetSession().slots[1] = slotTree (p);
              p.presetSession().activeSlot = 0;
              juce::ignoreUnused (e);
          },
          [] (Editor& e) { rowOf (e).selectSlot (1); } },
        { "A > B from slot B",
          [] (Processor& p, Editor&) {
              p.presetSession().slots[0] = slotTree (p);
              p.presetSession().activeSlot = 1;
          },
          [] (Editor& e) { rowOf (e).copyAToB(); } },
        { "Undo", [] (Processor&, Editor& e) { rowOf (e).applyFactoryPreset (2); },
          [] (Editor& e) { buttonTitled (rowOf (e), "Undo").onClick(); } },
        { "Redo",
          [] (Processor&, Editor& e) {
              rowOf (e).applyFactoryPreset (6);
              buttonTitled (rowOf (e), "Undo").onClick();
          },
          [] (Editor& e) { buttonTitled (rowOf (e), "Redo").onClick(); } },
    };
    return all;
}

// An instance with its window, brought to where a round starts.
struct Session
{
    Processor processor;
    TestDialogs dialogs;
    std::unique_ptr<Editor> editor = std::make_unique<Editor> (processor, dialogs);

    ~Session()
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    void start (const Case& c)
    {
        restore (processor, startState());
        runPendingMessages();
        c.setUp (processor, *editor);
    }
};

using Values = std::vector<float>;

bool same (const Values& a, const Values& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        if (std::abs (a[i] - b[i]) > 1.0e-4f * std::max (1.0f, std::abs (a[i])))
            return false;
    return true;
}

// Each parameter's own value, which the host reads: the framework's copy
// (allValues) and the tree must agree with it.
Values ownValues (Processor& p)
{
    Values v;
    for (size_t i = 0; i < parameterIds.size(); ++i)
    {
        const auto& param = p.parameter (static_cast<Param> (i));
        v.push_back (param.convertFrom0to1 (param.getValue()));
    }
    return v;
}

Values treeValues (Processor& p)
{
    Values v;
    for (const auto* id : parameterIds)
        v.push_back ((float) (double) p.parameterTree().state.getChildWithProperty ("id", juce::String (id)).getProperty ("value"));
    return v;
}

std::string describe (const Values& v)
{
    std::ostringstream s;
    for (size_t i = 0; i < v.size(); ++i)
        s << parameterIds[i] << '=' << v[i] << ' ';
    return s.str();
}

// Rounds per case: thousands in the normal build; the thread sanitizer's
// build sets fewer through the environment, as each round costs it far more.
int roundsPerCase()
{
    if (const char* s = std::getenv ("HEARTHVANE_RACE_ROUNDS"))
        return std::max (1, std::atoi (s));
    return 2000;
}
} // namespace

TEST (Threads, ARestoreRacingAWindowActionEndsInOneOfTheTwoOrders)
{
    const Watchdog watchdog ("restores racing the window's bulk changes", 600s);
    const int rounds = roundsPerCase();
    std::mt19937 rng (42);
    // Which side waits, and for how long: either may come first.
    std::uniform_int_distribution<int> delayMicroseconds (-300, 300);
    const auto waitFor = [] (int microseconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds (microseconds);
        while (std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    };

    for (const auto& c : cases())
    {
        // The two orders, each played alone.
        Values restoreFirst, actionFirst;
        {
            Session s;
            s.start (c);
            restore (s.processor, hostState());
            runPendingMessages();
            c.act (*s.editor);
            runPendingMessages();
            restoreFirst = allValues (s.processor);
        }
        {
            Session s;
            s.start (c);
            c.act (*s.editor);
            restore (s.processor, hostState());
            runPendingMessages();
            actionFirst = allValues (s.processor);
        }

        Session s;
        int oneOutcome = 0, treeFollows = 0, nothingToUndo = 0;
        for (int round = 0; round < rounds; ++round)
        {
            s.start (c);
            const int delay = delayMicroseconds (rng);
            std::atomic<bool> go { false };
            std::thread host ([&] {
                while (! go.load())
                    std::this_thread::yield();
                waitFor (std::max (delay, 0));
                restore (s.processor, hostState());
            });
            go = true;
            waitFor (std::max (-delay, 0));
            c.act (*s.editor);
            host.join();
            runPendingMessages();

            const auto values = allValues (s.processor);
            const bool one = same (values, restoreFirst) || same (values, actionFirst);
            const bool followed = same (treeValues (s.processor), values) && same (ownValues (s.processor), values);
            const bool cleared = ! s.processor.undoHistory().canUndo();
            if ((! one || ! followed || ! cleared) && oneOutcome + treeFollows + nothingToUndo == 3 * round)
                ADD_FAILURE() << c.name << ", round " << round << (one ? "" : ": neither order's state")
                              << (followed ? "" : ": the tree or a parameter's own value differs")
                              << (cleared ? "" : ": something left to undo") << "\n  values " << describe (values) << "\n  tree   "
                              << describe (treeValues (s.processor)) << "\n  own    " << describe (ownValues (s.processor))
                              << "\n  restore first " << describe (restoreFirst) << "\n  action first  " << describe (actionFirst);
            oneOutcome += one ? 1 : 0;
            treeFollows += followed ? 1 : 0;
            nothingToUndo += cleared ? 1 : 0;
        }
        EXPECT_EQ (oneOutcome, rounds) << c.name;
        EXPECT_EQ (treeFollows, rounds) << c.name;
        EXPECT_EQ (nothingToUndo, rounds) << c.name;
    }
}
