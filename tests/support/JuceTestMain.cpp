#include "support/DesktopAtoms.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

namespace
{
// Every test starts from an empty home: no settings file and no presets left
// behind by the test before it, whatever order the tests run in.
struct CleanHomeForEachTest : testing::EmptyTestEventListener
{
    explicit CleanHomeForEachTest (juce::File h) : home (std::move (h)) {}
    void OnTestStart (const testing::TestInfo&) override
    {
        // Hidden entries (~/.config) included.
        for (const auto& entry : juce::RangedDirectoryIterator (home, false, "*", juce::File::findFilesAndDirectories))
            entry.getFile().deleteRecursively();
    }
    juce::File home;
};
} // namespace

// The framework's message manager lives on the test thread, as on a host's
// message thread. Per-user files (the editor's settings) go to a scratch home.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    char scratch[] = "/tmp/hearthvane-test-home-XXXXXX";
    if (mkdtemp (scratch) != nullptr)
    {
        setenv ("HOME", scratch, 1);
        testing::UnitTest::GetInstance()->listeners().Append (new CleanHomeForEachTest (juce::File (scratch)));
    }
    // The framework also honours XDG_CONFIG_HOME for application data; without it,
    // presets land under the scratch home too, never in the user's own folders.
    unsetenv ("XDG_CONFIG_HOME");
    // Windows on a bare virtual display need the window manager's names.
    if (std::getenv ("DISPLAY") != nullptr)
        testing_support::createWindowManagerAtoms();
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
        juce::DeletedAtShutdown::deleteAll();
    }
    juce::File (scratch).deleteRecursively();
    return result;
}
