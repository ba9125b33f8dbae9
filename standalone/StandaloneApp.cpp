// The standalone application: the framework's plug-in holder (the processor,
// the audio and MIDI devices and the saved state) in a window of our own.
#include "standalone/QuitSignals.h"
#include "standalone/StandaloneWindow.h"

namespace hearthvane
{
namespace
{
class StandaloneApp final : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        // Where the framework's own standalone keeps its settings, so that
        // nothing saved before is lost.
        juce::PropertiesFile::Options options;
        options.applicationName = juce::CharPointer_UTF8 (JucePlugin_Name);
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
#if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
#endif
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        auto* settings = properties.getUserSettings();
        // First launch with a JACK server running: open JACK on the system
        // ports, with the input live (routing is the JACK user's own choice).
        if (settings != nullptr && ! settings->containsKey ("audioSetup"))
            if (auto setup = jackSetupIfServerRunning())
            {
                settings->setValue ("audioSetup", setup.get());
                settings->setValue ("shouldMuteInput", false);
            }

#ifdef JucePlugin_PreferredChannelConfigurations
        constexpr juce::StandalonePluginHolder::PluginInOuts channels[] { JucePlugin_PreferredChannelConfigurations };
        const juce::Array<juce::StandalonePluginHolder::PluginInOuts> channelConfig (channels, juce::numElementsInArray (channels));
#else
        const juce::Array<juce::StandalonePluginHolder::PluginInOuts> channelConfig;
#endif
        auto holder = std::make_unique<juce::StandalonePluginHolder> (settings, false, juce::String(), nullptr, channelConfig, false);
        quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });
        auto& desktop = juce::Desktop::getInstance();
        if (desktop.getDisplays().displays.isEmpty())
        {
            headless = std::move (holder);
            return;
        }
        // A desktop whose scale the framework missed: one said only through
        // Xft.dpi, or through XSETTINGS with no window manager's work area.
        const auto hints = readX11DesktopHints();
        if (const auto* display = desktop.getDisplays().getPrimaryDisplay(); display != nullptr && display->scale < 1.01)
            if (const auto scale = hints.scale(); scale.value_or (1.0) > 1.0)
                desktop.setGlobalScaleFactor ((float) *scale);
        window = std::make_unique<StandaloneWindow> (getApplicationName(), std::move (holder), hints);
        window->setVisible (true);
    }

    void shutdown() override
    {
        headless = nullptr;
        window = nullptr;
        properties.saveIfNeeded();
        // Last: until everything is saved, a second signal waits for it.
        quitSignals = nullptr;
    }

    void systemRequestedQuit() override
    {
        if (headless != nullptr)
            headless->savePluginState();
        if (window != nullptr)
            window->holder().savePluginState();
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        else
            quit();
    }

private:
    juce::ApplicationProperties properties;
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<StandaloneWindow> window;
    std::unique_ptr<juce::StandalonePluginHolder> headless;
};
} // namespace
} // namespace hearthvane

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new hearthvane::StandaloneApp(); }
