#pragma once

#include "standalone/JackAudio.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace hearthvane
{

// The standalone application's window: the plug-in's editor, an Options menu
// (audio settings, saving and loading the state, starting afresh) and, while
// the input is muted to avoid feedback, a one-line notice with a button that
// unmutes it.
class StandaloneWindow : public juce::DocumentWindow, private juce::Value::Listener
{
public:
    StandaloneWindow (const juce::String& title, std::unique_ptr<juce::StandalonePluginHolder>);
    ~StandaloneWindow() override;

    juce::StandalonePluginHolder& holder() noexcept { return *pluginHolder; }
    void closeButtonPressed() override;
    void resized() override;

private:
    class Content;

    void valueChanged (juce::Value&) override;
    void showOptions();
    void resetToDefaultState();

    std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;
    JackWhenChosen jackWhenChosen;
    juce::Value inputMuted;
    juce::TextButton optionsButton { "Options" };
};

} // namespace hearthvane
