/*
 * Loads the built VST3 module through JUCE's host classes and checks what a host meets: identity,
 * parameters and layouts, saved state, sound and editor windows. The fixture finds the single
 * plug-in in the bundle before each test, and load then creates as many instances as the test
 * needs. The render test compares with a reference file made beforehand. The window tests pump the
 * message loop between steps, because anything a window leaves behind only shows when later
 * messages are delivered.
 */
#include <juce_audio_processors/juce_audio_processors.h>

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{
// The built module, or another copy of it (an unpacked package) named in the environment.
const juce::File bundle { juce::SystemStats::getEnvironmentVariable ("HEARTHVANE_VST3_BUNDLE", HEARTHVANE_VST3_BUNDLE) };

// One row per parameter, holding what the host should see. The default is on the host's 0 to 1
// scale, not in the parameter's own units.
struct Expected
{
    const char* id;
    const char* name;
    float normalisedDefault;
    bool automatable;
};

// Row order is the parameter index, and tests below also use bare indexes such as 22 for Bypass
// and 23 for Lock Mix, so a new row in the middle shifts them. Skewed ranges are worked out in
// place: a Decay of 1.4 s in 0.15 to 8 s gives (1.25 / 7.85) ^ 0.45, about 0.437.
const Expected expectedParameters[] = {
    { "room", "Room", 0.0f, true },
    { "adjacent", "Adjacent Room", 0.4f, true },
    { "size", "Size", 1.0f / 3.0f, true },
    { "clutter", "Clutter", 0.35f, true },
    { "crooked", "Crooked", 0.2f, true },
    { "reflection", "Reflection", 0.6f, true },
    { "damp", "Damp", 0.35f, true },
    { "decay", "Decay", (float) std::pow ((1.4 - 0.15) / 7.85, 0.45), true },
    { "sourceX", "Source X", 0.24f, true },
    { "sourceY", "Source Y", 0.42f, true },
    { "listenerX", "Listener X", 0.73f, true },
    { "listenerY", "Listener Y", 0.65f, true },
    { "width", "Width", 0.8f, true },
    { "mix", "Mix", 0.32f, true },
    { "door", "Open Door", 0.0f, true },
    { "freeze", "Freeze", 0.0f, true },
    { "bloom", "Bloom", 0.0f, true },
    { "clear", "Clear", 0.0f, true },
    { "highPass", "High Pass", (float) std::pow (25.0 / 1180.0, 0.4), true },
    { "lowPass", "Low Pass", (float) std::pow (13200.0 / 19200.0, 0.5), true },
    { "output", "Output", 2.0f / 3.0f, true },
    { "autoGain", "Auto Gain", 0.0f, true },
    { "bypass", "Bypass", 0.0f, true },
    { "lockMix", "Lock Mix", 0.0f, false },
    { "lockOutput", "Lock Output", 0.0f, false },
};

// SetUp's assertions keep a test body from running unless exactly one plug-in was found, so the
// tests may use types[0] without checking.
class HostedModule : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
        format.findAllTypesForFile (types, bundle.getFullPathName());
        ASSERT_EQ (types.size(), 1);
    }

    // ASSERT can't be used in a function that returns a value, so a failed load is only recorded
    // here and a null pointer comes back. Callers have to check it before use.
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = format.createInstanceFromDescription (*types[0], 48000.0, 512, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
};
} // namespace

TEST_F (HostedModule, Identity)
{
    const auto& d = *types[0];
    EXPECT_EQ (d.name, "Hearthvane");
    EXPECT_EQ (d.manufacturerName, "Glasswing Studios");
    EXPECT_EQ (d.version, HEARTHVANE_VERSION);
    EXPECT_EQ (d.category, "Fx|Reverb");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_FALSE (d.isInstrument);

    // The audio and controller classes, with the identifiers the two codes give.
    // The framework's client also registers a compatibility class of its own.
    auto info = juce::JSON::parse (bundle.getChildFile ("Contents/Resources/moduleinfo.json"));
    auto* classes = info["Classes"].getArray();
    ASSERT_NE (classes, nullptr);
    std::map<juce::String, juce::String> cidByCategory;
    for (const auto& c : *classes)
    {
        if (c["Category"].toString() == "Plugin Compatibility Class")
            continue;
        cidByCategory[c["Category"].toString()] = c["CID"].toString();
        EXPECT_EQ (c["Name"].toString(), "Hearthvane");
        EXPECT_EQ (c["Vendor"].toString(), "Glasswing Studios");
        EXPECT_EQ (c["Version"].toString(), HEARTHVANE_VERSION);
        ASSERT_NE (c["Sub Categories"].getArray(), nullptr);
        juce::StringArray subs;
        for (const auto& s : *c["Sub Categories"].getArray())
            subs.add (s.toString());
        EXPECT_EQ (subs.joinIntoString ("|"), "Fx|Reverb");
        std::printf ("class %s reports SDK %s\n", c["Category"].toString().toRawUTF8(), c["SDKVersion"].toString().toRawUTF8());
    }
    // Two classes of one category would share a key, so the size also rules out duplicates. It has
    // to be checked before the lookups below, since operator[] adds an entry for a missing key.
    EXPECT_EQ (cidByCategory.size(), 2u);
    EXPECT_EQ (cidByCategory["Audio Module Class"], "ABCDEF019182FAEB54646B7748727476");
    EXPECT_EQ (cidByCategory["Component Controller Class"], "ABCDEF011234ABCD54646B7748727476");
}

TEST_F (HostedModule, ParametersLayoutsTailAndLatency)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    EXPECT_EQ (instance->getName(), "Hearthvane");
    EXPECT_EQ (instance->getTailLengthSeconds(), 22.0);
    EXPECT_EQ (instance->getLatencySamples(), 0);
    EXPECT_FALSE (instance->acceptsMidi());
    EXPECT_FALSE (instance->producesMidi());
    EXPECT_EQ (instance->getTotalNumInputChannels(), 2);
    EXPECT_EQ (instance->getTotalNumOutputChannels(), 2);

    const auto& params = instance->getParameters();
    ASSERT_EQ (params.size(), (int) std::size (expectedParameters));
    for (int i = 0; i < params.size(); ++i)
    {
        const auto& e = expectedParameters[i];
        SCOPED_TRACE (e.id);
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (params[i]);
        ASSERT_NE (hosted, nullptr);
        // The VST3 host sees a numeric identifier derived from the text id, so the same conversion
        // is applied to the expected one.
        EXPECT_EQ (hosted->getParameterID(), juce::String (juce::VST3ClientExtensions::convertJuceParameterId (e.id)));
        EXPECT_EQ (params[i]->getName (100), e.name);
        EXPECT_NEAR (params[i]->getDefaultValue(), e.normalisedDefault, 1e-5f);
        // A new instance has to stand at its defaults, not only report them.
        EXPECT_NEAR (params[i]->getValue(), e.normalisedDefault, 1e-5f);
        EXPECT_EQ (params[i]->isAutomatable(), e.automatable);
    }
    auto* bypass = instance->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (100), "Bypass");
    EXPECT_EQ (bypass, params[22]);

    using Set = juce::AudioChannelSet;
    auto layout = [] (Set in, Set out) {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    // Only equal mono or stereo on both sides is accepted; a mono input with a stereo output is
    // refused, and so is the reverse.
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (instance->checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layout (Set::stereo(), Set::mono())));
    EXPECT_FALSE (instance->checkBusesLayoutSupported (layout (Set::quadraphonic(), Set::quadraphonic())));
}

TEST_F (HostedModule, StateMovesBetweenInstances)
{
    auto a = load();
    auto b = load();
    ASSERT_TRUE (a != nullptr && b != nullptr);
    const auto& pa = a->getParameters();
    // Pairs of parameter index and normalised value. The index is held as a float, which is exact
    // for such small numbers, and cast back for the lookup. Index 23 can't be automated but must
    // still travel with the state.
    const float moves[][2] = { { 0, 0.6f }, { 2, 0.9f }, { 7, 0.25f }, { 13, 0.75f }, { 14, 0.5f }, { 23, 1.0f } };
    for (const auto& m : moves)
        pa[(int) m[0]]->setValueNotifyingHost (m[1]);

    juce::MemoryBlock state;
    a->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);
    b->setStateInformation (state.getData(), (int) state.getSize());

    const auto& pb = b->getParameters();
    for (int i = 0; i < pa.size(); ++i)
        EXPECT_NEAR (pb[i]->getValue(), pa[i]->getValue(), 1e-3f) << expectedParameters[i].id; // snapped to the step
    EXPECT_NEAR (pb[0]->getValue(), 0.6f, 1e-6f);
    EXPECT_EQ (pb[23]->getValue(), 1.0f);
}

TEST_F (HostedModule, RendersExactlyAsTheProcessorInProcess)
{
    std::ifstream file (HEARTHVANE_REFERENCE_RENDER, std::ios::binary);
    ASSERT_TRUE (file.good()) << "the in-process reference render is missing";
    std::uint32_t count = 0, samples = 0;
    // The file holds a 32-bit parameter count, that many normalised floats, a 32-bit sample count,
    // then input left and right and expected left and right. Values are read in the machine's own
    // byte order.
    file.read (reinterpret_cast<char*> (&count), 4);
    std::vector<float> normalised (count);
    file.read (reinterpret_cast<char*> (normalised.data()), std::streamsize (count * sizeof (float)));
    file.read (reinterpret_cast<char*> (&samples), 4);
    juce::AudioBuffer<float> input (2, (int) samples), expected (2, (int) samples);
    for (auto* b : { &input, &expected })
        for (int c = 0; c < 2; ++c)
            file.read (reinterpret_cast<char*> (b->getWritePointer (c)), std::streamsize (samples * sizeof (float)));
    // Checked after the last read, so a file that ends early fails here instead of giving a wrong
    // comparison.
    ASSERT_TRUE (file.good());

    auto instance = load();
    ASSERT_NE (instance, nullptr);
    ASSERT_EQ ((std::uint32_t) instance->getParameters().size(), count);
    instance->setPlayConfigDetails (2, 2, 48000.0, 512);
    instance->prepareToPlay (48000.0, 512);
    for (std::uint32_t i = 0; i < count; ++i)
        instance->getParameters()[(int) i]->setValueNotifyingHost (normalised[i]);
    // One silent block delivers the values; a fresh prepare then starts from them.
    juce::AudioBuffer<float> silent (2, 512);
    silent.clear();
    juce::MidiBuffer midi;
    instance->processBlock (silent, midi);
    instance->releaseResources();
    instance->prepareToPlay (48000.0, 512);

    auto output = input;
    for (int start = 0; start < (int) samples; start += 512)
    {
        // The last block may be short: 1300 samples run as 512, 512 and 276.
        const int n = std::min (512, (int) samples - start);
        // The view points into output without copying, so processing in place replaces the input
        // copy with the rendered sound.
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), 2, start, n);
        instance->processBlock (view, midi);
    }
    // Differences are counted rather than asserted one by one, so a mismatch gives a single number
    // and not a flood of failures.
    int differing = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < (int) samples; ++i)
            differing += output.getSample (c, i) != expected.getSample (c, i) ? 1 : 0;
    EXPECT_EQ (differing, 0);
    // Two silent buffers would match as well, so the render must also carry sound.
    EXPECT_GT (output.getRMSLevel (0, 0, (int) samples), 0.01f);
}

TEST_F (HostedModule, OpensItsEditor)
{
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    EXPECT_TRUE (instance->hasEditor());
    for (int i = 0; i < 3; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getWidth(), 1060);
        EXPECT_EQ (editor->getHeight(), 690);
        // The instance remembers the editor that createEditorIfNeeded made and would hand it out
        // again. It has to be told before the pointer deletes the editor, or the next round would
        // get a dangling one.
        instance->editorBeingDeleted (editor.get());
    }
}

TEST_F (HostedModule, AHostThatClosesEverythingInOneMessageMeetsNothingLeftBehind)
{
    // A validating host shows the window and deletes it with no message loop in
    // between, then may delete the instance too, all inside one posted message.
    // The host's loop has already polled the descriptors the window registered
    // with it, so whatever the plug-in left ready is called back after it is gone.
    for (int round = 0; round < 6; ++round)
    {
        auto instance = load();
        ASSERT_NE (instance, nullptr);
        // Unlike createEditorIfNeeded, createEditor doesn't record the editor as the active one,
        // so it can be deleted without calling editorBeingDeleted.
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditor());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);
        // Rounds alternate between 80 ms and 10 ms, so the window is closed both after it has had
        // time to settle and while it is still starting.
        testing_support::runMessagesFor (round % 2 == 0 ? 80.0 : 10.0);

        bool done = false;
        // The lambda captures locals by reference, so it must run before the round ends; the 60 ms
        // of messages below give it that chance. An assertion that fails inside it leaves only the
        // lambda, and done then stays false.
        juce::MessageManager::callAsync ([&] {
            editor.reset();
            instance->releaseResources();
            for (const auto rate : { 48000.0, 0.0 })
            {
                instance->setRateAndBufferSizeDetails (rate, rate > 0 ? 512 : 0);
                // Destroyed at the end of each pass, so no editor is alive when the instance is
                // reset after the loop.
                std::unique_ptr<juce::AudioProcessorEditor> quick (instance->createEditor());
                ASSERT_NE (quick, nullptr);
                quick->addToDesktop (0);
                quick->setVisible (true);
            }
            instance.reset();
            done = true;
        });
        testing_support::runMessagesFor (60.0);
        EXPECT_TRUE (done);
    }
    // Gives late callbacks from the last round time to arrive while the test is still running.
    testing_support::runMessagesFor (100);
}

TEST_F (HostedModule, ItsWindowOpensAndClosesInQuickSuccession)
{
    // As a host's editor stress test does: the window on the desktop, the
    // message loop running a moment, the window gone, again and again; then
    // once more with processing released and a rate and block size of 0.
    // Nothing the window registered with the host may outlive it.
    auto instance = load();
    ASSERT_NE (instance, nullptr);
    // A failed assertion in here returns from the lambda only, and the test goes on with the next
    // opening.
    const auto openAndClose = [&] (double milliseconds) {
        std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);
        testing_support::runMessagesFor (milliseconds);
        instance->editorBeingDeleted (editor.get());
        editor.reset();
    };
    // Openings 0, 3, 6 and 9 last 60 ms and the other eight 5 ms, so short-lived windows follow
    // both long and short ones.
    for (int i = 0; i < 12; ++i)
        openAndClose (i % 3 == 0 ? 60.0 : 5.0);
    testing_support::runMessagesFor (50);

    // Prepare comes first so that there is something to release before the window opens again.
    instance->prepareToPlay (48000.0, 512);
    instance->releaseResources();
    openAndClose (30.0);
    // From here on the editor is built with a rate and block size of zero, so nothing it computes
    // may divide by them.
    instance->setRateAndBufferSizeDetails (0.0, 0);
    for (int i = 0; i < 4; ++i)
        openAndClose (i == 0 ? 100.0 : 5.0);
    testing_support::runMessagesFor (100);
}
