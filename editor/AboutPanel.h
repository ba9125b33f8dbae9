#pragma once

#include "editor/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace hearthvane
{

// The About dialog's content, in the palette of the moment it opened.
class AboutPanel : public juce::Component
{
public:
    explicit AboutPanel (const Palette&);
    ~AboutPanel() override = default;
    void paint (juce::Graphics&) override;

private:
    Palette colours;
    juce::Image logoImage;
    juce::HyperlinkButton logoLink;
    juce::HyperlinkButton tipLink;
    juce::TextButton closeButton;
};

// The maker's logo from the embedded JPEG as a white mask cropped to its dark
// strokes; empty when the picture cannot be decoded or has nothing dark.
juce::Image makeLogoImage();
juce::Image makeLogoImage (const void* jpegData, size_t size);

// The tip page as a QR code: 37 rows of 37 modules, '1' dark, with a quiet zone.
extern const std::array<const char*, 37> tipQrRows;

} // namespace hearthvane
