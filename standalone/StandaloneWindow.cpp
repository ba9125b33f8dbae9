#include "standalone/StandaloneWindow.h"

#include "editor/Editor.h"
#include "plugin/Processor.h"
#include "plugin/ValueText.h"
#include "presets/FactoryPresets.h"

namespace hearthvane
{
namespace
{
// The audio settings: the device, its channels, rate and block size, and the
// input's mute. No MIDI section: the plug-in takes no MIDI.
class AudioSettings final : public juce::Component
{
public:
    explicit AudioSettings (juce::StandalonePluginHolder& holder)
        : selector (holder.deviceManager, 0, 2, 0, 2, false, false, true, false), muteButton ("Mute audio input")
    {
        muteButton.setClickingTogglesState (true);
        muteButton.getToggleStateValue().referTo (holder.getMuteInputValue());
        addAndMakeVisible (muteButton);
        addAndMakeVisible (selector);
        setSize (500, 450);
    }

    void resized() override
    {
        auto r = getLocalBounds();
        // In line with the selector's controls, which start a third of the way in.
        muteButton.setBounds (r.removeFromTop (selector.getItemHeight() + 8).withTrimmedLeft (r.proportionOfWidth (0.35f)).reduced (0, 4));
        selector.setBounds (r);
    }

private:
    juce::AudioDeviceSelectorComponent selector;
    juce::ToggleButton muteButton;
};

void showAudioSettings (juce::StandalonePluginHolder& holder)
{
    juce::DialogWindow::LaunchOptions o;
    o.content.setOwned (new AudioSettings (holder));
    o.dialogTitle = "Audio Settings";
    o.dialogBackgroundColour = o.content->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    o.escapeKeyTriggersCloseButton = true;
    o.useNativeTitleBar = true;
    o.resizable = false;
    o.launchAsync();
}
} // namespace


// The editor under the notice. It follows the editor's size and the window
// follows it; where the room it is given (the work area) is too small, the
// editor takes the largest size that fits, or is drawn smaller than its
// minimum.
class StandaloneWindow::Content : public juce::Component, private juce::ComponentListener
{
public:
    static constexpr int noticeHeight = 30;

    Content (juce::StandalonePluginHolder& h, DeviceWatch& w) : holder (h), watch (w)
    {
        notice.setColour (juce::Label::textColourId, juce::Colours::black);
        action.onClick = [this] { noticeAction(); };
        action.setLookAndFeel (&actionLook);
        bar.addAndMakeVisible (notice);
        bar.addChildComponent (action);

        editor.reset (holder.processor->hasEditor() ? holder.processor->createEditorIfNeeded()
                                                    : new juce::GenericAudioProcessorEditor (*holder.processor));
        addAndMakeVisible (*editor);
        // Over the editor's top edge, so that the window keeps its size
        // whether or not there is something to say.
        addChildComponent (bar);
        editor->addComponentListener (this);
        update();
    }

    // The processor is told while the editor still exists; the editor itself is deleted
    // afterwards, with the members.
    ~Content() override
    {
        if (editor != nullptr)
        {
            editor->removeComponentListener (this);
            holder.processor->editorBeingDeleted (editor.get());
        }
    }

    // The largest size the content may take; empty for no limit.
    void setRoom (juce::Rectangle<int> r)
    {
        room = r;
        update();
    }

    float editorScale() const noexcept { return scale; }

    void update()
    {
        const bool muted = (bool) holder.getMuteInputValue().getValue() && holder.getProcessorHasPotentialFeedbackLoop();
        const auto problem = watch.message();
        notice.setText (problem.isNotEmpty() ? problem : juce::String ("Audio input is muted to avoid feedback."),
                        juce::dontSendNotification);
        action.setButtonText (watch.state() == DeviceWatch::State::noDevice ? "Audio Settings..." : "Unmute Input");
        bar.setVisible (problem.isNotEmpty() || muted);
        action.setVisible (muted || watch.state() == DeviceWatch::State::noDevice);

        fitEditor();
        // Rounded down, so that a scaled editor never takes a pixel more than the room.
        setSize ((int) ((float) editor->getWidth() * scale), (int) ((float) editor->getHeight() * scale));
        resized();
    }

    void resized() override
    {
        bar.setBounds (getLocalBounds().removeFromTop (noticeHeight));
        auto inside = bar.getLocalBounds().reduced (5, 4);
        if (action.isVisible())
            action.setBounds (inside.removeFromRight (130));
        notice.setBounds (inside);
        // Placed in its own (unscaled) coordinates: the transform does the rest.
        editor->setTopLeftPosition (juce::Point<float>().transformedBy (editor->getTransform().inverted()).roundToInt());
    }

private:
    // Within the room: the editor's own size where it fits, else the largest
    // its limits allow that fits, else its minimum drawn smaller.
    void fitEditor()
    {
        scale = 1.0f;
        if (! room.isEmpty())
        {
            const int roomWidth = room.getWidth(), roomHeight = room.getHeight();
            int width = editor->getWidth(), height = editor->getHeight();
            if (auto* limits = editor->getConstrainer())
            {
                width = juce::jlimit (limits->getMinimumWidth(), std::max (limits->getMinimumWidth(), roomWidth), width);
                height = juce::jlimit (limits->getMinimumHeight(), std::max (limits->getMinimumHeight(), roomHeight), height);
            }
            if (width != editor->getWidth() || height != editor->getHeight())
            {
                const juce::ScopedValueSetter<bool> quiet (fitting, true);
                editor->setSize (width, height);
            }
            scale = std::min ({ 1.0f, (float) roomWidth / (float) width, (float) roomHeight / (float) height });
        }
        editor->setTransform (scale < 1.0f ? juce::AffineTransform::scale (scale) : juce::AffineTransform());
    }

    void noticeAction()
    {
        if (watch.state() == DeviceWatch::State::noDevice)
            showAudioSettings (holder);
        else
            holder.getMuteInputValue().setValue (false);
    }

    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        // Moves are ignored because resized() itself moves the editor; only a new size that did
        // not come from fitEditor() needs a new layout.
        if (wasResized && ! fitting)
            update();
    }

    // The notice's strip, in a colour no palette uses, so it is never taken for the window's own.
    struct Bar final : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::lightgoldenrodyellow); }
    };

    juce::StandalonePluginHolder& holder;
    DeviceWatch& watch;
    Bar bar;
    juce::Label notice;
    FocusMarkedLook actionLook;
    juce::TextButton action;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    juce::Rectangle<int> room;
    float scale = 1.0f;
    // True only while fitEditor() sets the editor's size.
    bool fitting = false;
};

StandaloneWindow::StandaloneWindow (const juce::String& title, std::unique_ptr<juce::StandalonePluginHolder> h, X11DesktopHints hints)
    : juce::DocumentWindow (title, juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      pluginHolder (std::move (h)), jackWhenChosen (pluginHolder->deviceManager), deviceWatch (pluginHolder->deviceManager),
      desktopHints (std::move (hints))
{
    setTitleBarButtonsRequired (juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);
    // Minimise and close are the window manager's too, and draw no focus: they
    // are no Tab stops. Options is one, and shows it.
    for (auto* b : { getMinimiseButton(), getCloseButton() })
        if (b != nullptr)
            b->setWantsKeyboardFocus (false);
    optionsButton.setLookAndFeel (&titleBarLook);
    Component::addAndMakeVisible (optionsButton);
    optionsButton.onClick = [this] { showOptions(); };
    optionsButton.setTriggeredOnMouseDown (true);

    setContentOwned (new Content (*pluginHolder, deviceWatch), true);
    inputMuted.referTo (pluginHolder->getMuteInputValue());
    inputMuted.addListener (this);
    deviceWatch.onChange = [this] { updateContent(); };
    updateContent();

    const auto area = workArea();
    const auto x = (int) pluginHolder->settings->getIntValue ("windowX", -100);
    const auto y = (int) pluginHolder->settings->getIntValue ("windowY", -100);
    auto bounds = x != -100 && y != -100 ? juce::Rectangle<int> (x, y, getWidth(), getHeight())
                                         : area.withSizeKeepingCentre (getWidth(), getHeight());
    // Title bar first: whatever else, the window can be moved and closed.
    setBounds (bounds.constrainedWithin (area));
}

void StandaloneWindow::FocusMarkedLook::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour& colour,
                                                              bool highlighted, bool down)
{
    juce::LookAndFeel_V4::drawButtonBackground (g, b, colour, highlighted, down);
    if (b.hasKeyboardFocus (false))
    {
        g.setColour (b.findColour (juce::TextButton::textColourOffId));
        g.drawRoundedRectangle (b.getLocalBounds().toFloat().reduced (1.0f), 4.0f, 2.0f);
    }
}

StandaloneWindow::~StandaloneWindow()
{
    optionsButton.setLookAndFeel (nullptr);
    deviceWatch.onChange = nullptr;
    inputMuted.removeListener (this);
    saveSettings();
    clearContentComponent();
}

void StandaloneWindow::saveSettings()
{
    savePresetSession (*pluginHolder);
    pluginHolder->savePluginState();
    pluginHolder->saveAudioDeviceState();
    if (pluginHolder->settings != nullptr)
    {
        pluginHolder->settings->setValue ("windowX", getX());
        pluginHolder->settings->setValue ("windowY", getY());
    }
}

juce::Point<int> StandaloneWindow::smallestSize() noexcept
{
    // The title bar's default height and a frame's few pixels, beside the
    // editor's minimum (the notice line lies over the editor).
    constexpr int titleBar = 26, frame = 8;
    return { windowSize::minimumWidth + frame, windowSize::minimumHeight + titleBar + frame };
}

juce::Rectangle<int> StandaloneWindow::workArea() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForRect (getScreenBounds());
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    if (display == nullptr)
        return {};
    // The window manager's work area, in pixels, as the framework's logical units.
    auto area = display->userArea;
    if (desktopHints.workAreaPixels.has_value() && display->scale > 0.0)
    {
        // The whole logical units inside it: at a scale that is not whole, a
        // unit that is partly a panel's is not free.
        const auto exact = desktopHints.workAreaPixels->toDouble() / display->scale;
        const auto free = juce::Rectangle<int>::leftTopRightBottom (
            (int) std::ceil (exact.getX() - 1.0e-6), (int) std::ceil (exact.getY() - 1.0e-6), (int) std::floor (exact.getRight() + 1.0e-6),
            (int) std::floor (exact.getBottom() + 1.0e-6));
        if (const auto both = area.getIntersection (free); ! both.isEmpty())
            area = both;
    }
    return area;
}

void StandaloneWindow::updateContent()
{
    auto* content = dynamic_cast<Content*> (getContentComponent());
    // While the state is being reset there may be no content to fit.
    if (content == nullptr)
        return;
    // The room the content has: the work area less the title bar and frame.
    const auto frame = getContentComponentBorder();
    content->setRoom (frame.subtractedFrom (workArea()));
}

void StandaloneWindow::closeButtonPressed()
{
    // Saved while the processor still exists; it is deleted with the window during shutdown.
    pluginHolder->savePluginState();
    juce::JUCEApplicationBase::quit();
}

void StandaloneWindow::resized()
{
    juce::DocumentWindow::resized();
    optionsButton.setBounds (8, 6, 60, getTitleBarHeight() - 8);
}

void StandaloneWindow::valueChanged (juce::Value&) { updateContent(); }

void StandaloneWindow::showOptions()
{
    juce::PopupMenu menu;
    menu.addItem ("Audio Settings...", [this] { showAudioSettings (*pluginHolder); });
    menu.addSeparator();
    menu.addItem ("Save current state...", [this] { pluginHolder->askUserToSaveState(); });
    menu.addItem ("Load a saved state...", [this] { pluginHolder->askUserToLoadState(); });
    menu.addSeparator();
    menu.addItem ("Reset to default state", [this] { resetToDefaultState(); });
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (optionsButton));
}

// The order matters: audio stops before the processor goes, and the editor is deleted before the
// processor it belongs to. Playing starts again only once the new processor and its editor are in
// place.
void StandaloneWindow::resetToDefaultState()
{
    pluginHolder->stopPlaying();
    clearContentComponent();
    pluginHolder->deletePlugin();
    if (auto* props = pluginHolder->settings.get())
        props->removeValue ("filterState");
    pluginHolder->createPlugin();
    setContentOwned (new Content (*pluginHolder, deviceWatch), true);
    updateContent();
    pluginHolder->startPlaying();
}

namespace
{
Processor* processorOf (juce::StandalonePluginHolder& holder) { return dynamic_cast<Processor*> (holder.processor.get()); }
} // namespace

void savePresetSession (juce::StandalonePluginHolder& holder)
{
    auto* processor = processorOf (holder);
    if (processor == nullptr || holder.settings == nullptr)
        return;
    const auto& session = processor->presetSession();
    juce::StringArray baseline;
    for (const float v : session.presetBaseline)
        baseline.add (juce::String (v, 9));
    holder.settings->setValue ("presetName", session.presetName);
    holder.settings->setValue ("presetFactoryIndex", session.factoryIndex);
    holder.settings->setValue ("presetFile", session.presetFile.getFullPathName());
    holder.settings->setValue ("presetBaseline", baseline.joinIntoString (" "));
}

void restorePresetSession (juce::StandalonePluginHolder& holder)
{
    auto* processor = processorOf (holder);
    if (processor == nullptr || holder.settings == nullptr)
        return;
    const auto name = holder.settings->getValue ("presetName").substring (0, 256);
    if (name.isEmpty())
        return;
    auto& session = processor->presetSession();
    session.presetName = name;
    const int index = holder.settings->getIntValue ("presetFactoryIndex", -1);
    session.factoryIndex = index >= 0 && index < numFactoryPresets ? index : -1;
    const auto path = holder.settings->getValue ("presetFile");
    session.presetFile = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    // The values it was chosen with, for its mark of an edit: all of them, or
    // the values as they are.
    juce::StringArray baseline;
    baseline.addTokens (holder.settings->getValue ("presetBaseline"), " ", "");
    for (size_t i = 0; i < session.presetBaseline.size(); ++i)
    {
        double v = 0.0;
        const bool read = baseline.size() == (int) session.presetBaseline.size() && parseFiniteNumber (baseline[(int) i].toStdString(), v);
        session.presetBaseline[i] = read ? boundedValue (parameterDefs[i], (float) v) : processor->value ((Param) i);
    }
}

} // namespace hearthvane
