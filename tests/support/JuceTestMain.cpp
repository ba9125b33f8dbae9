#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// The framework's message manager lives on the test thread, as on a host's
// message thread. Per-user files (the editor's settings) go to a scratch home.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    char scratch[] = "/tmp/hearthvane-test-home-XXXXXX";
    if (mkdtemp (scratch) != nullptr)
        setenv ("HOME", scratch, 1);
    // The framework also honours XDG_CONFIG_HOME for application data; without it,
    // presets land under the scratch home too, never in the user's own folders.
    unsetenv ("XDG_CONFIG_HOME");
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
        juce::DeletedAtShutdown::deleteAll();
    }
    juce::File (scratch).deleteRecursively();
    return result;
}
