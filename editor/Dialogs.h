#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace hearthvane
{

// What the window's parts ask of the desktop: a file, a question, a message.
// A part takes it at construction; the window hands its own, the desktop's,
// unless it was given others (the tests give theirs).
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // A file to save to (forSaving) or to open, starting at `start` (a
    // folder, or a file in one, whose name is proposed), with the file
    // pattern given; `chosen` gets an empty file when the user cancels.
    // It may be called after the asking part is gone, which it must allow for.
    virtual void chooseFile (const juce::String& title, const juce::File& start, const juce::String& pattern, bool forSaving,
                             std::function<void (const juce::File&)> chosen) = 0;
    // A warning with a yes button and Cancel; `answer` gets true for yes.
    virtual void ask (const juce::String& title, const juce::String& message, const juce::String& yes,
                      std::function<void (bool)> answer) = 0;
    // A warning with OK.
    virtual void tell (const juce::String& title, const juce::String& message) = 0;
};

// The framework's own file chooser and alert windows.
class DesktopDialogs final : public Dialogs
{
public:
    void chooseFile (const juce::String& title, const juce::File& start, const juce::String& pattern, bool forSaving,
                     std::function<void (const juce::File&)> chosen) override;
    void ask (const juce::String& title, const juce::String& message, const juce::String& yes, std::function<void (bool)> answer) override;
    void tell (const juce::String& title, const juce::String& message) override;

private:
    // The chooser of the last request, kept while it is open.
    std::unique_ptr<juce::FileChooser> chooser;
};

} // namespace hearthvane
