// The standalone application: the framework's plug-in holder (the processor,
// the audio and MIDI devices and the saved state) in a window of our own.
#include "editor/SettingsStore.h"
#include "presets/SafeWrite.h"
#include "standalone/QuitSignals.h"
#include "standalone/StandaloneWindow.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace juce
{
// Where the framework is patched (scripts/juce-patches), an application may
// bound the scale a desktop announces; weak, so that an unpatched framework
// still links, without the bound.
extern double (*boundDisplayScale) (double scale, Rectangle<int> physicalArea) __attribute__ ((weak));
} // namespace juce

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
        // The framework never writes the file: writeSettings does, as every
        // other file is written (links kept, the umask, a failed write
        // leaving the old file), on a timer of our own and at quit.
        options.millisecondsBeforeSaving = -1;
        properties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // Before anything reads it: a file the strict reader refuses is set
        // aside, and what killed writes left behind is cleaned.
        const auto file = properties.getStorageParameters().getDefaultFile();
        removeLeftoverWrites (file);
        setAsideIfDamaged (file);
        auto* settings = properties.getUserSettings();
        writer.startTimer (3000);
        // First launch with a JACK server running: open JACK on the system
        // ports (its input is never muted: see InputMuteForCards).
        if (settings != nullptr && ! settings->containsKey ("audioSetup"))
            if (auto setup = jackSetupIfServerRunning())
                settings->setValue ("audioSetup", setup.get());

#ifdef JucePlugin_PreferredChannelConfigurations
        constexpr juce::StandalonePluginHolder::PluginInOuts channels[] { JucePlugin_PreferredChannelConfigurations };
        const juce::Array<juce::StandalonePluginHolder::PluginInOuts> channelConfig (channels, juce::numElementsInArray (channels));
#else
        const juce::Array<juce::StandalonePluginHolder::PluginInOuts> channelConfig;
#endif
        auto holder = std::make_unique<juce::StandalonePluginHolder> (settings, false, juce::String(), nullptr, channelConfig, false);
        restorePresetSession (*holder);
        inputMute = std::make_unique<InputMuteForCards> (holder->deviceManager, holder->getMuteInputValue());
        quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });
        auto& desktop = juce::Desktop::getInstance();
        if (desktop.getDisplays().displays.isEmpty())
        {
            headless = std::move (holder);
            return;
        }
        openAtAFittingScale (readX11DesktopHints());
        window = std::make_unique<StandaloneWindow> (getApplicationName(), std::move (holder), desktopHints);
        window->setVisible (true);
    }

    void shutdown() override
    {
        // Everything is written before anything can wait on the audio device:
        // closing a device whose server no longer answers (a frozen JACK
        // server) may never return, and then the process ends without it.
        saveEverything();
        {
            const ShutdownBound bound (saving, std::chrono::seconds (3));
            const auto mutedOnCards = inputMute->mutedOnCards();
            inputMute = nullptr;
            headless = nullptr;
            window = nullptr;
            if (auto* settings = properties.getUserSettings())
                settings->setValue ("shouldMuteInput", mutedOnCards);
            saveEverything();
        }
        // What could not be written stays unwritten: the framework would
        // otherwise write it its own way when the file object goes.
        writer.stopTimer();
        if (auto* settings = properties.getUserSettings())
            settings->setNeedsToBeSaved (false);
        // Last: until everything is saved, a second signal waits for it.
        quitSignals = nullptr;
    }

    void systemRequestedQuit() override
    {
        QuitSignals::boundFromNow();
        saveEverything();
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        else
            quit();
    }

private:
    // The plug-in's state, the audio device's and the window's place, written
    // to the settings file at once.
    void saveEverything()
    {
        const std::scoped_lock lock (saving);
        const QuitSignals::SavingNow underWay;
        if (headless != nullptr)
        {
            savePresetSession (*headless);
            headless->savePluginState();
            headless->saveAudioDeviceState();
        }
        if (window != nullptr)
            window->saveSettings();
        // The mute kept is the one for cards, whatever JACK has now.
        if (auto* settings = properties.getUserSettings(); settings != nullptr && inputMute != nullptr)
            settings->setValue ("shouldMuteInput", inputMute->mutedOnCards());
        writeIfNeeded();
    }

    // The settings written if anything changed (the writes' lock held).
    void writeIfNeeded()
    {
        if (auto* settings = properties.getUserSettings(); settings != nullptr && settings->needsToBeSaved())
            writeSettings (*settings);
    }

    // Temporaries of writes that were killed: our own (hidden, checked by
    // name) and, from before, the framework's "Hearthvane_temp<hex>.settings",
    // each once it is a few minutes old and ours.
    static void removeLeftoverWrites (const juce::File& settingsFile)
    {
        const auto folder = settingsFile.getParentDirectory();
        removeStaleTemporaries (folder);
        const auto stem = settingsFile.getFileNameWithoutExtension() + "_temp";
        for (const auto& f : folder.findChildFiles (juce::File::findFiles, false, stem + "*" + settingsFile.getFileExtension()))
        {
            const auto hex = f.getFileNameWithoutExtension().fromFirstOccurrenceOf (stem, false, false);
            const bool named = hex.isNotEmpty() && hex.containsOnly ("0123456789abcdefABCDEF");
            const auto age = juce::Time::getCurrentTime() - f.getLastModificationTime();
            if (named && ! f.isSymbolicLink() && age.inSeconds() > staleTemporarySeconds && f.hasWriteAccess())
                f.deleteFile();
        }
    }

    // The periodic write, as the framework's file did every few seconds.
    struct Writer final : juce::Timer
    {
        explicit Writer (StandaloneApp& a) : app (a) {}
        void timerCallback() override
        {
            const std::scoped_lock lock (app.saving);
            const QuitSignals::SavingNow underWay;
            app.writeIfNeeded();
        }
        StandaloneApp& app;
    };

    // Ends the process once a bound has passed with the scope still not left
    // (a device close that never returns), though never halfway through a
    // settings write: it takes the writes' lock first.
    class ShutdownBound
    {
    public:
        ShutdownBound (std::mutex& writes, std::chrono::seconds limit)
            : watcher ([this, &writes, limit] {
                  std::unique_lock lock (mutex);
                  if (! left.wait_for (lock, limit, [this] { return done; }))
                  {
                      const std::scoped_lock noWriteUnderWay (writes);
                      std::_Exit (0);
                  }
              })
        {}
        ~ShutdownBound()
        {
            {
                const std::scoped_lock lock (mutex);
                done = true;
            }
            left.notify_all();
            watcher.join();
        }

    private:
        std::mutex mutex;
        std::condition_variable left;
        bool done = false;
        std::thread watcher;
    };

    // The desktop's scale, bounded before any window exists: the framework's
    // reading, or ours where it missed one (said only through Xft.dpi, or
    // through XSETTINGS with no window manager's work area), and at most the
    // largest at which the smallest window fits the screen (a desktop may
    // announce any scale at all). The framework's own reading is bounded
    // inside it, where a patched framework lets us: a scale cannot be taken
    // back afterwards by the global factor, since the framework's window
    // positions are whole units of its own scale.
    void openAtAFittingScale (X11DesktopHints hints)
    {
        desktopHints = std::move (hints);
        auto& desktop = juce::Desktop::getInstance();
        if (&juce::boundDisplayScale != nullptr)
        {
            static X11DesktopHints bounding;
            bounding = desktopHints;
            juce::boundDisplayScale = [] (double scale, juce::Rectangle<int> pixels) {
                return fittingScale (scale, roomIn (pixels, bounding), StandaloneWindow::smallestSize());
            };
            const_cast<juce::Displays&> (desktop.getDisplays()).refresh();
        }
        const auto* display = desktop.getDisplays().getPrimaryDisplay();
        if (display == nullptr || ! (display->scale > 0.0))
            return;
        const double frameworks = display->scale;
        if (const auto ours = desktopHints.scale(); frameworks < 1.01 && ours.value_or (1.0) > 1.0)
        {
            const auto pixels = desktopHints.screenPixels.value_or ((display->totalArea.toDouble() * frameworks).toNearestInt());
            const double scale = fittingScale (*ours, roomIn (pixels, desktopHints), StandaloneWindow::smallestSize());
            if (scale > frameworks)
                desktop.setGlobalScaleFactor ((float) (scale / frameworks));
        }
    }

    // The part of a screen a window may take: the work area where the window
    // manager announces one inside it.
    static juce::Rectangle<int> roomIn (juce::Rectangle<int> pixels, const X11DesktopHints& hints)
    {
        if (hints.workAreaPixels.has_value())
            if (const auto free = pixels.getIntersection (*hints.workAreaPixels); ! free.isEmpty())
                return free;
        return pixels;
    }

    juce::ApplicationProperties properties;
    std::mutex saving;
    Writer writer { *this };
    X11DesktopHints desktopHints;
    std::unique_ptr<QuitSignals> quitSignals;
    std::unique_ptr<StandaloneWindow> window;
    std::unique_ptr<juce::StandalonePluginHolder> headless;
    // Listens to the holder's devices: gone before the holder is.
    std::unique_ptr<InputMuteForCards> inputMute;
};
} // namespace
} // namespace hearthvane

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new hearthvane::StandaloneApp(); }
