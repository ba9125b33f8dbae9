/*
 * Builds and paints the About dialog's content at a fixed size. The constructor places the links
 * and the close button and turns the embedded logo into an alpha mask once; paint then draws the
 * background, logo, texts and tip code around those children. Both use absolute coordinates in the
 * same 735 by 490 space, so moving a child usually means moving what is painted near it too.
 */
#include "editor/AboutPanel.h"

#include "editor/MakerLinks.h"

#include <HearthvaneResources.h>

namespace hearthvane
{
namespace
{
const char* const description =
    "Hearthvane puts your recording somewhere. A kitchen, a parlor, a stairwell, a basement, an attic or a porch. "
    "Each space has its own acoustic personality, shaped by its dimensions, surfaces and the things that occupy it.\n\n"
    "Move the source and listener around the room. Change its Size, fill it with Clutter, or make its geometry a "
    "little Crooked. Open a door into another room and let the two spaces influence one another.\n\n"
    "Shape the reflections and decay, or press Bloom to send the room into a momentary swell. Freeze a sound in "
    "place and let it hang in the air.\n\n"
    "All sound controls are automatable, including the positions of the source and listener. Move through a space, "
    "open a door, or transform the room over the course of a recording.\n\n"
    "Built for finding somewhere unexpected to put a sound you already know.";

// The brightest channel, 0 to 1, so a saturated colour counts as light: pure red gives 1.0. Under
// the 0.5 test below, a grey of 127 (0.498) is dark and one of 128 (0.502) is not.
float brightnessOf (juce::Colour c) { return (float) juce::jmax (c.getRed(), c.getGreen(), c.getBlue()) / 255.0f; }
} // namespace

// Works in two passes: the first finds the box around the dark pixels, the second turns each pixel
// of that box into an opacity.
juce::Image makeLogoImage (const void* jpegData, size_t size)
{
    const auto source = juce::ImageFileFormat::loadFrom (jpegData, size);
    if (! source.isValid())
        return {};

    juce::Rectangle<int> dark;
    bool found = false;
    for (int y = 0; y < source.getHeight(); ++y)
        for (int x = 0; x < source.getWidth(); ++x)
            if (brightnessOf (source.getPixelAt (x, y)) < 0.5f)
            {
                const juce::Rectangle<int> pixel (x, y, 1, 1);
                // Grows the box to take in each dark pixel. Dark pixels at (10, 20) and (12, 25)
                // alone would give x 10, y 20, width 3, height 6.
                dark = found ? dark.getUnion (pixel) : pixel;
                found = true;
            }
    if (! found)
        return {};

    // The top left pixel stands for the background, so the picture must have plain ground in that
    // corner.
    const float ground = brightnessOf (source.getPixelAt (0, 0));
    juce::Image mask (juce::Image::ARGB, dark.getWidth(), dark.getHeight(), true);
    for (int y = 0; y < dark.getHeight(); ++y)
        for (int x = 0; x < dark.getWidth(); ++x)
        {
            // The drawing's own light ground, and the JPEG's noise around it,
            // is transparent: no faint box around the strokes.
            const float b = brightnessOf (source.getPixelAt (dark.getX() + x, dark.getY() + y));
            // With a ground of 1.0, brightness 0 becomes opaque, 0.5 half opaque, and 0.97 fully
            // transparent because it is within 0.04 of the ground. A ground of 0 never reaches the
            // division, as no brightness is below -0.04.
            mask.setPixelAt (x, y, juce::Colours::white.withAlpha (b < ground - 0.04f ? juce::jmin (1.0f, (ground - b) / ground) : 0.0f));
        }
    return mask;
}

juce::Image makeLogoImage()
{
    return makeLogoImage (HearthvaneResources::GlasswingLogo_jpg, (size_t) HearthvaneResources::GlasswingLogo_jpgSize);
}

AboutPanel::AboutPanel (const Palette& shownIn)
    : colours (shownIn), logoLink ({}, juce::URL (makerWebsiteUrl)), tipLink ("Leave a tip on Venmo", juce::URL (makerTipUrl)),
      closeButton ("Close")
{
    setSize (735, 490);
    addAndMakeVisible (logoLink);
    addAndMakeVisible (tipLink);
    addAndMakeVisible (closeButton);

    // The link has no text, so it shows nothing itself: paint draws the logo beneath it, inside
    // these bounds, and the link supplies the click, tooltip and cursor.
    logoLink.setBounds (15, 55, 192, 237);
    logoLink.setTooltip ("Glasswing Studios");
    // Done once here because it decodes the JPEG and visits its pixels one by one, too much work
    // for every paint.
    logoImage = makeLogoImage();
    logoLink.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    logoLink.setColour (juce::HyperlinkButton::textColourId, colours.secondary);

    tipLink.setBounds (224, 426, 220, 30);
    tipLink.setColour (juce::HyperlinkButton::textColourId, colours.accent);

    closeButton.setBounds (645, 440, 68, 30);
    closeButton.setTooltip ("Closes About Hearthvane.");
    tipLink.setTooltip ("Opens the Glasswing Studios Venmo page.");
    // The dialog is looked up at the click, so the panel needs no pointer to it; outside a
    // DialogWindow the click does nothing.
    closeButton.onClick = [this] {
        if (auto* dialog = findParentComponentOfClass<juce::DialogWindow>())
            dialog->exitModalState (0);
    };
}

void AboutPanel::paint (juce::Graphics& g)
{
    g.fillAll (colours.background);

    // The link repaints when the mouse enters or leaves, and being transparent it has the panel
    // under it redrawn too, which is how the logo changes colour.
    g.setColour (logoLink.isOver() ? colours.secondary : colours.text);
    // The final true fills the mask's alpha with the current colour, so the colour must be set
    // first. An undecodable logo is left out.
    if (logoImage.isValid())
        g.drawImageWithin (logoImage, 26, 66, 169, 193, juce::RectanglePlacement::centred, true);

    g.setColour (colours.secondary.withAlpha (0.38f));
    g.drawLine (211.0f, 24.0f, 211.0f, 468.0f, 1.0f);

    g.setColour (colours.text);
    g.setFont (juce::Font (juce::FontOptions (15.0f)));
    g.drawText ("Version " + juce::String (JucePlugin_VersionString), juce::Rectangle<int> (25, 294, 170, 35), juce::Justification::centred,
                true);
    g.setFont (juce::Font (juce::FontOptions (40.0f)));
    g.drawText ("hearthvane", juce::Rectangle<int> (229, 22, 470, 48), juce::Justification::centredLeft, true);
    g.setColour (colours.accent);
    g.setFont (juce::Font (juce::FontOptions (15.0f)));
    g.drawText ("A domestic space simulator by Glasswing Studios.", juce::Rectangle<int> (231, 75, 482, 24),
                juce::Justification::centredLeft, true);

    juce::AttributedString text;
    text.append (description, juce::Font (juce::FontOptions (14.0f)), colours.text);
    text.setJustification (juce::Justification::left);
    text.setWordWrap (juce::AttributedString::byWord);
    text.setLineSpacing (0.0f);
    text.setReadingDirection (juce::AttributedString::natural);
    // The box ends at y 377 (112 + 265), exactly where the tip code starts, so a longer
    // description needs the layout below moved.
    text.draw (g, juce::Rectangle<float> (231.0f, 112.0f, 473.0f, 265.0f));

    // Fixed white and black instead of palette colours keep the code's contrast the same in every
    // palette.
    g.setColour (juce::Colours::white);
    g.fillRect (526, 377, 74, 74);
    g.setColour (juce::Colours::black);
    // Each module is 2 by 2 pixels, so 37 of them fill the 74 pixel square; row 3, column 5 lands
    // at (536, 383). Each row string must hold at least 37 characters, since the index is not
    // checked.
    for (int r = 0; r < 37; ++r)
        for (int c = 0; c < 37; ++c)
            if (tipQrRows[(size_t) r][c] == '1')
                g.fillRect (526 + 2 * c, 377 + 2 * r, 2, 2);
}

} // namespace hearthvane
