#include "support/HostileDocuments.h"
#include "support/MessagePump.h"
#include "support/ProcessorHelpers.h"
#include "support/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

using namespace hearthvane;
using namespace testing_support;

namespace
{
// Text in the framework's binary wrapper, as a host hands a saved state back.
juce::MemoryBlock wrapBytes (const std::string& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    // Four magic bytes, a little-endian 32-bit length, the text and a zero byte. The length counts
    // the zero: ten bytes of text give a length of 11 and a block of 19 bytes.
    // DamagedBlobsChangeNothing overwrites bytes at these same positions.
    out.write ("VC2!", 4);
    out.writeInt ((int) text.size() + 1);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return block;
}

juce::MemoryBlock wrapXml (const juce::String& xmlText) { return wrapBytes (xmlText.toStdString()); }

} // namespace

TEST (State, StoredFormIsTheFrameworkXmlBlock)
{
    Processor p;
    const auto block = stateOf (p);
    // The wrapper's head takes eight bytes, so more than that means XML follows. Stopping here
    // also keeps memcmp within the block.
    ASSERT_GT (block.getSize(), 8u);
    EXPECT_EQ (std::memcmp (block.getData(), "VC2!", 4), 0);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "HearthvaneState");
    // Even an untouched instance saves one child per parameter, so a saved state does not lean on
    // the defaults of whoever loads it.
    EXPECT_EQ (xml->getNumChildElements(), numParameters);
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_TRUE (child->hasAttribute ("id"));
        EXPECT_TRUE (child->hasAttribute ("value"));
    }
}

TEST (State, RoundTripBetweenFreshInstances)
{
    Processor a;
    {
        Processor untouched;
        const auto fresh = stateOf (untouched);
        EXPECT_TRUE (untouched.restoreState (fresh.getData(), (int) fresh.getSize()));
    }
    set (a, Param::room, 4);
    set (a, Param::decay, 3.3f);
    set (a, Param::highPass, 300);
    set (a, Param::output, -6.5f);
    set (a, Param::lockMix, 1);
    set (a, Param::listenerY, 12.3f);

    Processor b;
    restore (b, stateOf (a));
    EXPECT_EQ (allValues (b), allValues (a));
    EXPECT_FALSE (b.isFreshInstance());
    EXPECT_TRUE (a.isFreshInstance());
}

TEST (State, FreezeAndBloomComeBackOffAndClearComesBackOn)
{
    Processor a;
    set (a, Param::freeze, 1);
    set (a, Param::bloom, 1);
    set (a, Param::clear, 1);
    Processor b;
    // Freeze and Bloom must not spring back on with a project, while Clear keeps its saved value.
    // ClearSavedOnDoesNotFireAtPrepare covers what a Clear that is already on does to the tail.
    restore (b, stateOf (a));
    EXPECT_FALSE (b.isOn (Param::freeze));
    EXPECT_FALSE (b.isOn (Param::bloom));
    EXPECT_TRUE (b.isOn (Param::clear));
}

TEST (State, MissingChildKeepsItsValue)
{
    Processor p;
    set (p, Param::lockMix, 1);
    set (p, Param::mix, 10);
    restore (p, wrapXml (stateXml ("<PARAM id=\"mix\" value=\"55.5\"/><PARAM id=\"unknownThing\" value=\"3\"/>")));
    EXPECT_FLOAT_EQ (p.value (Param::mix), 55.5f);
    EXPECT_TRUE (p.isOn (Param::lockMix));
    EXPECT_FALSE (p.isFreshInstance());
}

TEST (State, UndoIsEmptyAfterARestore)
{
    Processor p;
    p.undoHistory().beginNewTransaction();
    set (p, Param::mix, 70);
    p.parameterTree().copyState(); // writes the change into the tree, with undo
    p.undoHistory().beginNewTransaction();
    ASSERT_TRUE (p.undoHistory().canUndo());
    Processor other;
    restore (p, stateOf (other));
    EXPECT_FALSE (p.undoHistory().canUndo());
    EXPECT_FLOAT_EQ (p.value (Param::mix), 32.0f);
}

TEST (State, NonFiniteValuesNeverReachAParameter)
{
    Processor p;
    set (p, Param::size, 150);
    set (p, Param::decay, 2.0f);
    set (p, Param::sourceX, 10);
    set (p, Param::door, 30);
    restore (p,
             wrapXml (stateXml ("<PARAM id=\"size\" value=\"nan\"/>"
                                "<PARAM id=\"decay\" value=\"inf\"/>"
                                "<PARAM id=\"sourceX\" value=\"far left\"/>"
                                "<PARAM id=\"door\"/>"
                                "<PARAM id=\"mix\" value=\"80\"/>"
                                "<PARAM id=\"width\" value=\"1e30\"/>")));
    EXPECT_FLOAT_EQ (p.value (Param::size), 150.0f);
    EXPECT_FLOAT_EQ (p.value (Param::decay), 2.0f);
    EXPECT_FLOAT_EQ (p.value (Param::sourceX), 10.0f);
    EXPECT_FLOAT_EQ (p.value (Param::door), 30.0f);
    EXPECT_FLOAT_EQ (p.value (Param::mix), 80.0f); // the good children still apply
    EXPECT_FLOAT_EQ (p.value (Param::width), 100.0f); // huge but finite: clamped by the range
    for (auto* raw : p.rawValues())
        EXPECT_TRUE (std::isfinite (raw->load()));
    // The repaired state saves cleanly.
    Processor q;
    restore (q, stateOf (p));
    EXPECT_EQ (allValues (q), allValues (p));
}

TEST (State, DamagedBlobsChangeNothing)
{
    // What only a saved state can get wrong: the framework's binary wrapper.
    Processor donor;
    set (donor, Param::mix, 99);
    auto good = stateOf (donor);
    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    auto zeroLength = good;
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);
    auto negativeLength = good;
    std::memset (static_cast<char*> (negativeLength.getData()) + 4, 0xff, 4);
    auto pastTheEnd = good;
    std::memset (static_cast<char*> (pastTheEnd.getData()) + 4, 0x7f, 4);
    juce::MemoryBlock truncated (good.getData(), good.getSize() / 2);
    juce::MemoryBlock tooShort (good.getData(), 6);
    juce::MemoryBlock junk;
    for (int i = 0; i < 4096; ++i)
        junk.append (&i, 1);

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "wrong magic", wrongMagic },
        { "zero length", zeroLength },
        { "negative length", negativeLength },
        { "truncated", truncated },
        { "too short", tooShort },
        { "junk", junk },
        { "empty", juce::MemoryBlock() },
        { "a length past the end", pastTheEnd },
    };
    for (const auto& [what, block] : cases)
    {
        Processor p;
        set (p, Param::mix, 12);
        p.undoHistory().beginNewTransaction();
        set (p, Param::mix, 13);
        p.parameterTree().copyState();
        p.undoHistory().beginNewTransaction();
        const auto before = allValues (p);
        EXPECT_FALSE (p.restoreState (block.getData(), (int) block.getSize())) << what;
        EXPECT_FALSE (p.restoreState (nullptr, 0)) << what;
        EXPECT_EQ (allValues (p), before) << what;
        EXPECT_TRUE (p.isFreshInstance()) << what;
        EXPECT_TRUE (p.undoHistory().canUndo()) << what;
    }
}

TEST (State, HostileDocumentsNeverReachAParameter)
{
    // The same documents the preset files are tested with, as saved states.
    for (const auto& doc : hostileDocuments())
    {
        Processor p;
        set (p, Param::size, 150);
        set (p, Param::mix, 12);
        p.undoHistory().beginNewTransaction();
        const auto before = allValues (p);
        const auto bytes = wrapBytes (doc.text);
        // Nothing readable in any of them: refused, as a host that asks is told.
        EXPECT_FALSE (p.restoreState (bytes.getData(), (int) bytes.getSize())) << doc.what;
        for (auto* raw : p.rawValues())
            EXPECT_TRUE (std::isfinite (raw->load())) << doc.what;
        EXPECT_FLOAT_EQ (p.value (Param::size), 150.0f) << doc.what;
        // Refused whole or holding no value that could be read, each changes nothing.
        EXPECT_EQ (allValues (p), before) << doc.what;
        EXPECT_TRUE (p.isFreshInstance()) << doc.what;
    }
}

TEST (State, LiveTreeKeepsItsOwnShape)
{
    Processor p;
    restore (p,
             wrapXml ("<hearthvaneSTATE><Param id=\"mix\" value=\"44\"/><PARAM id=\"unknown\" value=\"1\"/>"
                      "<PARAM id=\"decay\" value=\"2\"/><PARAM id=\"decay\" value=\"3\"/></hearthvaneSTATE>"));
    EXPECT_FLOAT_EQ (p.value (Param::mix), 44.0f);
    EXPECT_FLOAT_EQ (p.value (Param::decay), 3.0f); // the last of repeated ids, as the framework applies them
    // Whatever was loaded, the tree (and so every later state and preset) has
    // the state's own root and one "PARAM" per parameter, in a fresh instance's order.
    Processor fresh;
    for (const auto* tree : { &p.parameterTree().state, &fresh.parameterTree().state })
    {
        ASSERT_EQ (tree->getNumChildren(), numParameters);
        for (int i = 0; i < numParameters; ++i)
            EXPECT_EQ (p.parameterTree().state.getChild (i).getProperty ("id").toString(),
                       fresh.parameterTree().state.getChild (i).getProperty ("id").toString());
    }
    const auto xml = juce::AudioProcessor::getXmlFromBinary (stateOf (p).getData(), (int) stateOf (p).getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "HearthvaneState");
    ASSERT_EQ (xml->getNumChildElements(), numParameters);
    for (int i = 0; i < numParameters; ++i)
    {
        EXPECT_EQ (xml->getChildElement (i)->getTagName(), "PARAM");
        EXPECT_EQ (xml->getChildElement (i)->getStringAttribute ("id"),
                   fresh.parameterTree().state.getChild (i).getProperty ("id").toString());
    }
}

TEST (State, SavedRestoredAndSavedAgainGivesTheSameBytes)
{
    // A host compares the bytes to tell whether a project changed.
    Processor fresh, edited;
    set (edited, Param::size, 137.5f);
    set (edited, Param::room, 3);
    set (edited, Param::highPass, 123.4f);
    set (edited, Param::lockMix, 1);
    for (auto* source : { &fresh, &edited })
    {
        const auto saved = stateOf (*source);
        Processor restored;
        restore (restored, saved);
        // Equal bytes need more than equal values: the order of the children and the way each
        // number is written have to survive the trip too.
        EXPECT_EQ (stateOf (restored), saved);
        // And restored into itself, as a host's undo of a whole project does.
        restore (*source, saved);
        EXPECT_EQ (stateOf (*source), saved);
    }
}

TEST (State, DuplicatedAttributeIsRefusedWhole)
{
    Processor p;
    // An attribute given twice is not well-formed XML, so the whole document falls and the valid
    // Mix of 70 with it; Mix stays at its default of 32.
    restore (p, wrapXml (stateXml ("<PARAM id=\"lockOutput\" value=\"0\" value=\"1\"/><PARAM id=\"mix\" value=\"70\"/>")));
    EXPECT_FALSE (p.isOn (Param::lockOutput));
    EXPECT_FLOAT_EQ (p.value (Param::mix), 32.0f);
    // And what is saved is what is applied.
    Processor q;
    restore (q, stateOf (p));
    EXPECT_FALSE (q.isOn (Param::lockOutput));
}

TEST (State, TypedTextNeverGivesANonFiniteValue)
{
    Processor p;
    struct Case
    {
        Param param;
        const char* text;
        float expected;
    };
    // Words for non-numbers and empty text give the default, 100 for Size. A written number too
    // large for a double counts as huge instead and stops at the end of the range, so 1e400 gives
    // 200 and -1e400 gives 50. A unit after the number does not disturb it.
    const Case table[] = {
        { Param::size, "nan", 100.0f },       { Param::size, "inf", 100.0f },
        { Param::size, "-inf", 100.0f },      { Param::size, "NaN%", 100.0f },
        { Param::size, "", 100.0f },          { Param::size, "1e400", 200.0f },
        { Param::size, "-1e400", 50.0f },     { Param::size, "120 %", 120.0f },
        { Param::highPass, "300Hz", 300.0f }, { Param::output, "-3.5 dB", -3.5f },
        { Param::decay, "2.5e0 s", 2.5f },    { Param::mix, "1e", 32.0f }, // a dangling exponent is no unit: the default
    };
    for (const auto& c : table)
    {
        auto& param = p.parameter (c.param);
        // The result lies on the 0 to 1 scale and the parameter itself is not set. Converting it
        // back to units can cost a little rounding, hence the 0.01.
        const float normalised = param.getValueForText (c.text);
        ASSERT_TRUE (std::isfinite (normalised)) << c.text;
        EXPECT_NEAR (param.convertFrom0to1 (normalised), c.expected, 0.01f) << c.text;
    }
}

TEST (State, NonFiniteRawValuesStayInsideTheRange)
{
    // A host that sends NaN or infinity as a normalised value.
    Processor p;
    for (size_t i = 0; i < numParameters; ++i)
    {
        for (float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), 1.0e30f })
        {
            p.parameter (static_cast<Param> (i)).setValueNotifyingHost (bad);
            const float v = p.value (static_cast<Param> (i));
            EXPECT_TRUE (std::isfinite (v)) << parameterIds[i];
            EXPECT_GE (v, parameterDefs[i].min) << parameterIds[i];
            EXPECT_LE (v, parameterDefs[i].max) << parameterIds[i];
        }
    }
    EXPECT_EQ (p.getBypassParameter(), &p.parameter (Param::bypass));
}

namespace
{
// Sets a state the way a host's worker thread does, and waits for that call alone.
void restoreFromAnotherThread (Processor& p, const juce::MemoryBlock& block)
{
    std::thread host ([&] { restore (p, block); });
    // Waiting here keeps the calling thread busy until the restore returns, so work left for the
    // message thread cannot run before the test pumps messages.
    host.join();
}

// A complete state in which every other parameter has its default value.
juce::MemoryBlock stateWith (Param param, float value)
{
    Processor donor;
    set (donor, param, value);
    return stateOf (donor);
}
} // namespace

TEST (State, OffTheMessageThreadValuesPlayAtOnceAndTheTreeFollows)
{
    Processor p;
    set (p, Param::mix, 12);
    p.undoHistory().beginNewTransaction();
    set (p, Param::mix, 13);
    p.parameterTree().copyState();
    ASSERT_TRUE (p.undoHistory().canUndo());

    restoreFromAnotherThread (p, stateWith (Param::mix, 71));
    // The next audio block and the next save already have it...
    EXPECT_FLOAT_EQ (p.value (Param::mix), 71.0f);
    Processor copy;
    restore (copy, stateOf (p));
    EXPECT_FLOAT_EQ (copy.value (Param::mix), 71.0f);
    EXPECT_FALSE (p.isFreshInstance());
    // ...and the tree and the undo history follow on the message thread.
    runMessagesFor (100);
    EXPECT_DOUBLE_EQ ((double) p.parameterTree().state.getChildWithProperty ("id", "mix").getProperty ("value"), 71.0);
    EXPECT_FALSE (p.undoHistory().canUndo());
}

TEST (State, AnInstanceDestroyedOnAHostThreadIsNeverTouchedByItsWaitingState)
{
    // A host that restores states from a worker thread and destroys the
    // instance there at once, while the message thread runs: whether the
    // waiting state has not been applied yet or is being applied right then,
    // nothing touches the freed instance (the address sanitizer sees it if
    // anything does), the destruction never waits on the message thread for
    // long, and the state waiting for the dead instance never lands on a live
    // one beside it.
    const auto block = stateWith (Param::decay, 5.0f);
    Processor witness;
    set (witness, Param::decay, 2.0f);
    runMessagesFor (5);
    const float witnessDecay = witness.value (Param::decay);
    const auto witnessState = stateOf (witness);
    const Watchdog watchdog ("destroying instances on a host thread", std::chrono::seconds (120));
    for (int round = 0; round < 150; ++round)
    {
        auto p = std::make_unique<Processor>();
        std::atomic<bool> done { false };
        std::thread host ([&] {
            for (int i = 0; i < 3; ++i)
                p->setStateInformation (block.getData(), (int) block.getSize());
            juce::Thread::sleep (round % 3);
            p.reset();
            done = true;
        });
        while (! done)
            runMessagesFor (1);
        host.join();
        EXPECT_EQ (p, nullptr);
        runMessagesFor (5);
        ASSERT_EQ (witness.value (Param::decay), witnessDecay) << "round " << round;
    }
    EXPECT_EQ (stateOf (witness), witnessState);
    EXPECT_EQ ((float) witness.parameterTree().getParameterAsValue (idOf (Param::decay)).getValue(), witnessDecay);
}

TEST (State, TheLastStateSetWinsWhateverTheThread)
{
    struct Order
    {
        const char* what;
        bool firstOnHostThread, secondOnHostThread;
    };
    for (const auto order : { Order { "host, then message thread", true, false }, Order { "message, then host thread", false, true },
                              Order { "host thread twice", true, true } })
    {
        Processor p;
        const auto first = stateWith (Param::decay, 3.0f), second = stateWith (Param::decay, 7.0f);
        for (const auto& [block, onHost] : { std::pair (&first, order.firstOnHostThread), std::pair (&second, order.secondOnHostThread) })
            if (onHost)
                restoreFromAnotherThread (p, *block);
            else
                restore (p, *block);
        runMessagesFor (100);
        EXPECT_FLOAT_EQ (p.value (Param::decay), 7.0f) << order.what;
        EXPECT_DOUBLE_EQ ((double) p.parameterTree().state.getChildWithProperty ("id", "decay").getProperty ("value"), 7.0) << order.what;
    }
}

TEST (State, ASavedStateSaysItsFormatVersionAndOneWithoutIsReadAsToday)
{
    Processor p;
    const auto block = stateOf (p);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("formatVersion"), "1");
    EXPECT_EQ (xml->getNumAttributes(), 1);

    // Documents of this version, of none (every state saved before the
    // attribute) and of versions to come, or with a version that is no whole
    // number: each is read for the parameters it names; a parameter it does
    // not name keeps its value, one this build does not know is passed over.
    struct Case
    {
        const char* what;
        const char* root;
        const char* extra;
    };
    const Case cases[] = {
        { "this version", R"(<HearthvaneState formatVersion="1">)", "" },
        { "no version", "<HearthvaneState>", "" },
        { "a later version with more to say", R"(<HearthvaneState formatVersion="7" rooms="9" order="by room">)",
          R"(<PARAM id="preDelay" value="20"/><PANEL id="doorPanel" value="1"><PARAM id="inner" value="3"/></PANEL>)" },
        { "a version that is no whole number", R"(<HearthvaneState formatVersion="1.5e9x">)", "" },
        { "a negative version", R"(<HearthvaneState formatVersion="-3">)", "" },
        { "an enormous version", R"(<HearthvaneState formatVersion="99999999999999999999">)", "" },
    };
    for (const auto& c : cases)
    {
        Processor q;
        set (q, Param::size, 150.0f);
        const auto text = juce::String (R"(<?xml version="1.0" encoding="UTF-8"?>)") + c.root + R"(<PARAM id="mix" value="55"/>)"
            + R"(<PARAM id="room" value="6"/>)" + c.extra + "</HearthvaneState>";
        restore (q, wrapXml (text));
        EXPECT_EQ (q.value (Param::mix), 55.0f) << c.what;
        // A room past the last is the last, as every out-of-range value is held.
        EXPECT_EQ (q.value (Param::room), (float) (numRooms - 1)) << c.what;
        EXPECT_EQ (q.value (Param::size), 150.0f) << c.what;
    }
}
