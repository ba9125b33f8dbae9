// The editor's settings file, damaged in any way: whatever the strict reader
// lets through must be safe for the framework's own reader, which then loads it.
#include "FuzzSupport.h"
#include "editor/SettingsStore.h"

namespace
{
// The note about a damaged file is right, but once per input it drowns the fuzzer's own output.
struct QuietLogger : juce::Logger
{
    void logMessage (const juce::String&) override {}
};
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzz_support::initialise();
    static QuietLogger quiet;
    juce::Logger::setCurrentLogger (&quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto folder = fuzz_support::scratchHome().getChildFile ("settings");
    folder.deleteRecursively();
    folder.createDirectory();
    const auto file = folder.getChildFile ("Hearthvane.settings");
    file.replaceWithData (data, size);

    if (hearthvane::setAsideIfDamaged (file))
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.millisecondsBeforeSaving = -1;
        juce::PropertiesFile settings (file, options);
        (void) settings.getIntValue ("palette", 0);
        (void) settings.getBoolValue ("reducedMotion", false);
        (void) hearthvane::externalPresetPaths (settings.getValue ("externalUserPresets"));
        settings.setNeedsToBeSaved (false);
    }
    else if (file.existsAsFile())
    {
        // Refused files never stay where the framework would read them.
        __builtin_trap();
    }
    return 0;
}
