// Hosts that restore states from threads of their own, under locks of their
// own, while the message thread works. Each case runs many rounds under a
// watchdog, so that a deadlock fails the run instead of stalling it.
#include "support/MessagePump.h"
#include "support/ProcessorHelpers.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace hearthvane;
using namespace testing_support;
using namespace std::chrono_literals;

namespace
{
// A host that serialises its calls into an instance with a lock of its own,
// and takes the same lock in its parameter callback, on whatever thread a
// value changes: the message thread for a knob, its own for automation.
struct LockingHost final : juce::AudioProcessorListener
{
    std::recursive_mutex lock;
    std::atomic<int> changes { 0 };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override
    {
        const std::scoped_lock hold (lock);
        ++changes;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};


struct Setting
{
    Param param;
    float value;
};

juce::MemoryBlock stateWith (std::initializer_list<Setting> settings)
{
    Processor donor;
    for (const auto& s : settings)
        set (donor, s.param, s.value);
    return stateOf (donor);
}

// The same state without one parameter's child: restoring it leaves that parameter alone.
juce::MemoryBlock without (const juce::MemoryBlock& block, Param param)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    xml->removeChildElement (xml->getChildByAttribute ("id", parameterIds[(size_t) param]), true);
    juce::MemoryBlock stripped;
    juce::AudioProcessor::copyXmlToBinary (*xml, stripped);
    return stripped;
}

bool near (float a, float b) { return std::abs (a - b) < 1e-3f; }

float treeValue (Processor& p, Param param)
{
    return (float) (double) p.parameterTree()
        .state.getChildWithProperty ("id", juce::String (parameterIds[(size_t) param]))
        .getProperty ("value");
}

float savedValue (Processor& p, Param param)
{
    Processor reader;
    restore (reader, stateOf (p));
    return reader.value (param);
}

// Runs the message thread until the host's thread says it is done.
void pumpUntil (const std::atomic<bool>& done, const std::function<void()>& meanwhile = {})
{
    while (! done.load())
    {
        if (meanwhile)
            meanwhile();
        runMessagesFor (0.2);
    }
}
} // namespace

TEST (HostThreads, AHostHoldingItsLockAcrossRestoreAndAutomationNeverHangs)
{
    const Watchdog watchdog ("restores and automation under the host's lock", 60s);
    Processor p;
    LockingHost host;
    p.addListener (&host);
    // The restores leave Width alone. (Were the user to turn a knob that the
    // host's thread writes at the same moment, the framework's own lock on
    // that parameter's listeners would meet the host's lock, whatever the
    // plug-in did.)
    const auto first = without (stateWith ({ { Param::mix, 20 }, { Param::decay, 2 } }), Param::width);
    const auto second = without (stateWith ({ { Param::mix, 40 }, { Param::decay, 5 } }), Param::width);

    std::atomic<bool> done { false };
    std::thread hostThread ([&] {
        for (int round = 0; round < 2000; ++round)
        {
            const std::scoped_lock hold (host.lock);
            restore (p, round % 2 == 0 ? first : second);
            set (p, Param::size, (float) (round % 100));
        }
        done = true;
    });
    // The user turns a knob meanwhile: its change reaches the host's callback
    // on the message thread.
    int turn = 0;
    pumpUntil (done, [&] { set (p, Param::width, (float) (++turn % 100)); });
    hostThread.join();
    runMessagesFor (20);
    p.removeListener (&host);
    EXPECT_GT (host.changes.load(), 2000);
}

TEST (HostThreads, AHostDestroyingTheInstanceUnderItsLockNeverHangs)
{
    const Watchdog watchdog ("instances destroyed under the host's lock", 60s);
    LockingHost host;
    const auto state = stateWith ({ { Param::mix, 33 }, { Param::door, 50 } });
    for (int round = 0; round < 300; ++round)
    {
        auto p = std::make_unique<Processor>();
        p->addListener (&host);
        std::atomic<bool> done { false };
        std::thread hostThread ([&] {
            const std::scoped_lock hold (host.lock);
            for (int i = 0; i < 3; ++i)
                restore (*p, state);
            set (*p, Param::mix, (float) (round % 100));
            if (round % 2 == 0)
                juce::Thread::sleep (round % 3);
            p.reset();
            done = true;
        });
        pumpUntil (done);
        hostThread.join();
    }
    runMessagesFor (10);
}

TEST (HostThreads, AValueSetAfterARestoreSurvivesTheTreeFollowing)
{
    // Automation on the host's thread right after its restore, or a knob on
    // the message thread before the posted message runs: either way the
    // newer value stays, in the values, the tree and the next save.
    const Watchdog watchdog ("values set after a restore", 60s);
    const auto restored = stateWith ({ { Param::mix, 20 } });
    for (const bool byHost : { true, false })
    {
        Processor p;
        int kept = 0;
        for (int round = 0; round < 200; ++round)
        {
            const float newer = 70.0f + (float) (round % 20);
            std::thread hostThread ([&] {
                restore (p, restored);
                if (byHost)
                    set (p, Param::mix, newer);
            });
            hostThread.join();
            if (! byHost)
                set (p, Param::mix, newer);
            runPendingMessages();
            const bool ok =
                near (p.value (Param::mix), newer) && near (treeValue (p, Param::mix), newer) && near (savedValue (p, Param::mix), newer);
            kept += ok ? 1 : 0;
        }
        EXPECT_EQ (kept, 200) << (byHost ? "automation on the host's thread" : "a knob on the message thread");
    }
}

TEST (HostThreads, TwoRestoresRacingLeaveExactlyOneOfTheStates)
{
    const Watchdog watchdog ("racing restores", 90s);
    const std::initializer_list<Setting> a {
        { Param::mix, 20 }, { Param::decay, 3 }, { Param::width, 40 }, { Param::size, 70 }, { Param::door, 10 }
    };
    const std::initializer_list<Setting> b {
        { Param::mix, 80 }, { Param::decay, 6 }, { Param::width, 90 }, { Param::size, 160 }, { Param::door, 40 }
    };
    const auto stateA = stateWith (a), stateB = stateWith (b);
    const auto holds = [] (Processor& p, const std::initializer_list<Setting>& settings) {
        for (const auto& s : settings)
            if (! near (p.value (s.param), s.value) || ! near (treeValue (p, s.param), s.value))
                return false;
        return true;
    };

    Processor p;
    int whole = 0;
    constexpr int rounds = 3000;
    for (int round = 0; round < rounds; ++round)
    {
        std::atomic<bool> go { false };
        std::thread hostThread ([&] {
            while (! go.load())
                std::this_thread::yield();
            restore (p, stateB);
        });
        go = true;
        restore (p, stateA);
        hostThread.join();
        runPendingMessages();
        const bool one = holds (p, a) || holds (p, b);
        if (! one && whole == round)
            ADD_FAILURE() << "round " << round << ": Mix " << p.value (Param::mix) << " (tree " << treeValue (p, Param::mix) << "), Decay "
                          << p.value (Param::decay) << ", Width " << p.value (Param::width) << ", Size " << p.value (Param::size)
                          << ", Door " << p.value (Param::door);
        whole += one ? 1 : 0;
    }
    EXPECT_EQ (whole, rounds);
}

TEST (HostThreads, AStateReadWhileOthersRestoreIsOneWholeState)
{
    // Three host threads restore three states over and over while a fourth
    // saves: every save is one of the three, never a mix of two.
    const Watchdog watchdog ("state reads racing restores", 120s);
    const std::array<juce::MemoryBlock, 3> states { stateWith ({ { Param::mix, 10 }, { Param::decay, 1 }, { Param::room, 1 } }),
                                                    stateWith ({ { Param::mix, 50 }, { Param::decay, 4 }, { Param::room, 3 } }),
                                                    stateWith ({ { Param::mix, 90 }, { Param::decay, 7 }, { Param::room, 5 } }) };
    std::array<std::vector<float>, 3> expected;
    for (size_t k = 0; k < states.size(); ++k)
    {
        Processor reader;
        restore (reader, states[k]);
        expected[k] = allValues (reader);
    }

    Processor p;
    restore (p, states[0]);
    std::atomic<bool> running { true };
    std::vector<std::thread> writers;
    for (size_t k = 0; k < states.size(); ++k)
        writers.emplace_back ([&, k] {
            while (running.load())
            {
                restore (p, states[k]);
                std::this_thread::sleep_for (std::chrono::microseconds (100));
            }
        });

    constexpr int reads = 30000;
    int whole = 0;
    for (int i = 0; i < reads; ++i)
    {
        const auto block = stateOf (p);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        const auto stored = storedValuesIn (*xml);
        std::vector<float> got;
        for (const auto& v : stored)
            got.push_back (v.value_or (-1.0e9f));
        const bool one = std::any_of (expected.begin(), expected.end(), [&] (const auto& e) {
            for (size_t j = 0; j < e.size(); ++j)
                if (! near (e[j], got[j]))
                    return false;
            return true;
        });
        if (! one && whole == i)
            ADD_FAILURE() << "read " << i << ": Mix " << got[(size_t) Param::mix] << ", Decay " << got[(size_t) Param::decay] << ", Room "
                          << got[(size_t) Param::room];
        whole += one ? 1 : 0;
        // The restores' posted follow-ups run as a host's message loop runs them.
        if (i % 16 == 0)
            runMessagesFor (0.5);
    }
    running = false;
    for (auto& t : writers)
        t.join();
    runMessagesFor (20);
    EXPECT_EQ (whole, reads);
}
