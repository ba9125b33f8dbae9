#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

using namespace hearthvane;
using namespace testing_support;

namespace
{
juce::MemoryBlock wrapXml (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    const auto utf8 = xmlText.toRawUTF8();
    const auto length = (juce::uint32) std::strlen (utf8);
    out.write ("VC2!", 4);
    out.writeInt ((int) length + 1);
    out.write (utf8, length);
    out.writeByte (0);
    return block;
}

juce::String stateXml (const juce::String& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<HearthvaneState>" + children + "</HearthvaneState>";
}

void restore (Processor& p, const juce::MemoryBlock& block) { p.setStateInformation (block.getData(), (int) block.getSize()); }
} // namespace

TEST (State, StoredFormIsTheFrameworkXmlBlock)
{
    Processor p;
    const auto block = stateOf (p);
    ASSERT_GT (block.getSize(), 8u);
    EXPECT_EQ (std::memcmp (block.getData(), "VC2!", 4), 0);
    auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "HearthvaneState");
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
    set (a, Param::room, 4);
    set (a, Param::decay, 3.3f);
    set (a, Param::highPass, 300);
    set (a, Param::output, -6.5f);
    set (a, Param::lockMix, 1);
    set (a, Param::listenerY, 12.3f);

    Processor b;
    restore (b, stateOf (a));
    EXPECT_EQ (allValues (b), allValues (a));
    EXPECT_FALSE (b.freshInstance.load());
    EXPECT_TRUE (a.freshInstance.load());
}

TEST (State, FreezeAndBloomComeBackOffAndClearComesBackOn)
{
    Processor a;
    set (a, Param::freeze, 1);
    set (a, Param::bloom, 1);
    set (a, Param::clear, 1);
    Processor b;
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
    EXPECT_FALSE (p.freshInstance.load());
}

TEST (State, UndoIsEmptyAfterARestore)
{
    Processor p;
    p.undoManager.beginNewTransaction();
    set (p, Param::mix, 70);
    p.parameters.copyState(); // writes the change into the tree, with undo
    p.undoManager.beginNewTransaction();
    ASSERT_TRUE (p.undoManager.canUndo());
    Processor other;
    restore (p, stateOf (other));
    EXPECT_FALSE (p.undoManager.canUndo());
    EXPECT_FLOAT_EQ (p.value (Param::mix), 32.0f);
}

TEST (State, NonFiniteValuesNeverReachAParameter)
{
    Processor p;
    set (p, Param::size, 150);
    set (p, Param::decay, 2.0f);
    set (p, Param::sourceX, 10);
    set (p, Param::door, 30);
    restore (p, wrapXml (stateXml ("<PARAM id=\"size\" value=\"nan\"/>"
                                   "<PARAM id=\"decay\" value=\"inf\"/>"
                                   "<PARAM id=\"sourceX\" value=\"far left\"/>"
                                   "<PARAM id=\"door\"/>"
                                   "<PARAM id=\"mix\" value=\"80\"/>"
                                   "<PARAM id=\"width\" value=\"1e30\"/>")));
    EXPECT_FLOAT_EQ (p.value (Param::size), 150.0f);
    EXPECT_FLOAT_EQ (p.value (Param::decay), 2.0f);
    EXPECT_FLOAT_EQ (p.value (Param::sourceX), 10.0f);
    EXPECT_FLOAT_EQ (p.value (Param::door), 30.0f);
    EXPECT_FLOAT_EQ (p.value (Param::mix), 80.0f);   // the good children still apply
    EXPECT_FLOAT_EQ (p.value (Param::width), 100.0f); // huge but finite: clamped by the range
    for (auto* raw : p.parameterValues)
        EXPECT_TRUE (std::isfinite (raw->load()));
    // The repaired state saves cleanly.
    Processor q;
    restore (q, stateOf (p));
    EXPECT_EQ (allValues (q), allValues (p));
}

TEST (State, DamagedBlobsChangeNothing)
{
    Processor donor;
    set (donor, Param::mix, 99);
    auto good = stateOf (donor);
    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    auto zeroLength = good;
    std::memset (static_cast<char*> (zeroLength.getData()) + 4, 0, 4);
    auto negativeLength = good;
    std::memset (static_cast<char*> (negativeLength.getData()) + 4, 0xff, 4);
    juce::MemoryBlock truncated (good.getData(), good.getSize() / 2);
    juce::MemoryBlock tooShort (good.getData(), 6);
    juce::MemoryBlock junk;
    for (int i = 0; i < 4096; ++i)
        junk.append (&i, 1);

    const juce::MemoryBlock cases[] = {
        wrongMagic, zeroLength, negativeLength, truncated, tooShort, junk, juce::MemoryBlock(),
        wrapXml ("<HearthvaneState><PARAM id=\"mix\" value=\"99\""),
        wrapXml ("not xml at all"),
        wrapXml ("<OtherPluginState><PARAM id=\"mix\" value=\"99\"/></OtherPluginState>"),
    };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        Processor p;
        set (p, Param::mix, 12);
        p.undoManager.beginNewTransaction();
        set (p, Param::mix, 13);
        p.parameters.copyState();
        p.undoManager.beginNewTransaction();
        const auto before = allValues (p);
        restore (p, cases[i]);
        p.setStateInformation (nullptr, 0);
        EXPECT_EQ (allValues (p), before) << "case " << i;
        EXPECT_TRUE (p.freshInstance.load()) << "case " << i;
        EXPECT_TRUE (p.undoManager.canUndo()) << "case " << i;
    }
}
