/*
 * Opens the framework's file chooser and alert windows and returns at once. The user's choice
 * arrives later through the callback handed in, while `tell` reports nothing back.
 */
#include "editor/Dialogs.h"

namespace hearthvane
{

void DesktopDialogs::chooseFile (const juce::String& title, const juce::File& start, const juce::String& pattern, bool forSaving,
                                 std::function<void (const juce::File&)> chosen)
{
    // launchAsync needs the chooser alive until its callback runs, so a member holds it rather
    // than a local. A new request destroys the chooser of the one before, even if still open.
    chooser = std::make_unique<juce::FileChooser> (title, start, pattern, true, false, nullptr);
    const int flags = forSaving ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
            | juce::FileBrowserComponent::warnAboutOverwriting
                                : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    chooser->launchAsync (flags, [chosen = std::move (chosen)] (const juce::FileChooser& c) { chosen (c.getResult()); });
}

void DesktopDialogs::ask (const juce::String& title, const juce::String& message, const juce::String& yes,
                          std::function<void (bool)> answer)
{
    const auto options = juce::MessageBoxOptions()
                             .withIconType (juce::MessageBoxIconType::WarningIcon)
                             .withTitle (title)
                             .withMessage (message)
                             .withButton (yes)
                             .withButton ("Cancel");
    // Only 1, the first button's result, counts as yes; Cancel's answers false.
    juce::AlertWindow::showAsync (options, [answer = std::move (answer)] (int result) { answer (result == 1); });
}

void DesktopDialogs::tell (const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, title, message);
}

} // namespace hearthvane
