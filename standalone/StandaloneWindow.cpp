#include "standalone/StandaloneWindow.h"

namespace hearthvane
{

// The editor under the notice; it follows the editor's size, and the window
// follows it.
class StandaloneWindow::Content : public juce::Component, private juce::ComponentListener
{
public:
    explicit Content (juce::StandalonePluginHolder& h) : holder (h)
    {
        notice.setText ("Audio input is muted to avoid feedback.", juce::dontSendNotification);
        notice.setColour (juce::Label::textColourId, juce::Colours::black);
        unmute.onClick = [this] { holder.getMuteInputValue().setValue (false); };
        addChildComponent (notice);
        addChildComponent (unmute);

        editor.reset (holder.processor->hasEditor() ? holder.processor->createEditorIfNeeded()
                                                    : new juce::GenericAudioProcessorEditor (*holder.processor));
        addAndMakeVisible (*editor);
        editor->addComponentListener (this);
        update();
    }

    ~Content() override
    {
        if (editor != nullptr)
        {
            editor->removeComponentListener (this);
            holder.processor->editorBeingDeleted (editor.get());
        }
    }

    void update()
    {
        const bool muted = (bool) holder.getMuteInputValue().getValue() && holder.getProcessorHasPotentialFeedbackLoop();
        notice.setVisible (muted);
        unmute.setVisible (muted);
        setSize (editor->getWidth(), editor->getHeight() + (muted ? noticeHeight : 0));
        resized();
    }

    void paint (juce::Graphics& g) override
    {
        if (notice.isVisible())
        {
            g.setColour (juce::Colours::lightgoldenrodyellow);
            g.fillRect (getLocalBounds().removeFromTop (noticeHeight));
        }
    }

    void resized() override
    {
        auto area = getLocalBounds();
        if (notice.isVisible())
        {
            auto bar = area.removeFromTop (noticeHeight).reduced (5, 4);
            unmute.setBounds (bar.removeFromRight (110));
            notice.setBounds (bar);
        }
        editor->setTopLeftPosition (area.getPosition());
    }

private:
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (wasResized)
            update();
    }

    static constexpr int noticeHeight = 30;
    juce::StandalonePluginHolder& holder;
    juce::Label notice;
    juce::TextButton unmute { "Unmute Input" };
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

StandaloneWindow::StandaloneWindow (const juce::String& title, std::unique_ptr<juce::StandalonePluginHolder> h)
    : juce::DocumentWindow (title, juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      pluginHolder (std::move (h)),
      jackWhenChosen (pluginHolder->deviceManager)
{
    setTitleBarButtonsRequired (juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);
    Component::addAndMakeVisible (optionsButton);
    optionsButton.onClick = [this] { showOptions(); };
    optionsButton.setTriggeredOnMouseDown (true);

    setContentOwned (new Content (*pluginHolder), true);
    inputMuted.referTo (pluginHolder->getMuteInputValue());
    inputMuted.addListener (this);

    const auto x = (int) pluginHolder->settings->getIntValue ("windowX", -100);
    const auto y = (int) pluginHolder->settings->getIntValue ("windowY", -100);
    if (x != -100 && y != -100)
        setBoundsConstrained ({ x, y, getWidth(), getHeight() });
    else
        centreWithSize (getWidth(), getHeight());
}

StandaloneWindow::~StandaloneWindow()
{
    inputMuted.removeListener (this);
    if (pluginHolder->settings != nullptr)
    {
        pluginHolder->settings->setValue ("windowX", getX());
        pluginHolder->settings->setValue ("windowY", getY());
    }
    clearContentComponent();
}

void StandaloneWindow::closeButtonPressed()
{
    pluginHolder->savePluginState();
    juce::JUCEApplicationBase::quit();
}

void StandaloneWindow::resized()
{
    juce::DocumentWindow::resized();
    optionsButton.setBounds (8, 6, 60, getTitleBarHeight() - 8);
}

void StandaloneWindow::valueChanged (juce::Value&)
{
    if (auto* content = dynamic_cast<Content*> (getContentComponent()))
        content->update();
}

void StandaloneWindow::showOptions()
{
    juce::PopupMenu menu;
    menu.addItem ("Audio/MIDI Settings...", [this] { pluginHolder->showAudioSettingsDialog(); });
    menu.addSeparator();
    menu.addItem ("Save current state...", [this] { pluginHolder->askUserToSaveState(); });
    menu.addItem ("Load a saved state...", [this] { pluginHolder->askUserToLoadState(); });
    menu.addSeparator();
    menu.addItem ("Reset to default state", [this] { resetToDefaultState(); });
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (optionsButton));
}

void StandaloneWindow::resetToDefaultState()
{
    pluginHolder->stopPlaying();
    clearContentComponent();
    pluginHolder->deletePlugin();
    if (auto* props = pluginHolder->settings.get())
        props->removeValue ("filterState");
    pluginHolder->createPlugin();
    setContentOwned (new Content (*pluginHolder), true);
    pluginHolder->startPlaying();
}

} // namespace hearthvane
