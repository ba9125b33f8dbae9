#pragma once

#include "standalone/DeviceWatch.h"
#include "standalone/JackAudio.h"
#include "standalone/X11Desktop.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace hearthvane
{

// The standalone application's window: the plug-in's editor, an Options menu
// (audio settings, saving and loading the state, starting afresh) and, when
// something about the audio needs the user (no device, a device that
// stopped, the input muted to avoid feedback), a one-line notice above the
// editor with a button where there is something to do. The window opens
// inside the screen's work area: at the largest size that fits, and with
// the editor drawn smaller where even its minimum does not fit.
class StandaloneWindow : public juce::DocumentWindow, private juce::Value::Listener
{
public:
    StandaloneWindow (const juce::String& title, std::unique_ptr<juce::StandalonePluginHolder>, X11DesktopHints);
    ~StandaloneWindow() override;

    juce::StandalonePluginHolder& holder() noexcept { return *pluginHolder; }
    // The smallest the window can be, in logical units: the editor's
    // minimum, the notice line, the title bar and the frame.
    static juce::Point<int> smallestSize() noexcept;
    // The plug-in's state, the audio device's and the window's place, into
    // the settings (in memory: the application writes the file).
    void saveSettings();
    void closeButtonPressed() override;
    void resized() override;

private:
    class Content;

    void valueChanged (juce::Value&) override;
    void updateContent();
    void showOptions();
    void resetToDefaultState();
    juce::Rectangle<int> workArea() const;

    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;
    JackWhenChosen jackWhenChosen;
    DeviceWatch deviceWatch;
    X11DesktopHints desktopHints;
    juce::Value inputMuted;
    // The title bar's Options button and the device line's button mark
    // keyboard focus as the window's controls do.
    struct FocusMarkedLook final : juce::LookAndFeel_V4
    {
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    };
    FocusMarkedLook titleBarLook;
    juce::TextButton optionsButton { "Options" };
};

// The preset the window showed (its name, where the menu found it, and the
// values it was chosen with), kept in the standalone's settings beside the
// state, so that the app reopens showing it. Restored before a window opens;
// whatever in the settings is damaged or of another instance's making is ignored.
void savePresetSession (juce::StandalonePluginHolder&);
void restorePresetSession (juce::StandalonePluginHolder&);

} // namespace hearthvane
