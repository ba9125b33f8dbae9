// Draws the Glasswing Studios logo (dark strokes on a light ground: a house
// with a weather vane whose pointer is a glass wing) and writes it as the
// JPEG that the plug-in embeds: resources/GlasswingLogo.jpg.
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdio>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File target = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "resources/GlasswingLogo.jpg");

    juce::Image image (juce::Image::RGB, 600, 720, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xFFF4F0E6));
    const juce::Colour ink (0xFF1C1A19);
    g.setColour (ink);
    const juce::PathStrokeType heavy (14.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::square);
    const juce::PathStrokeType light (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // The house: walls, roof, chimney and a lit window.
    juce::Path house;
    house.startNewSubPath (150.0f, 560.0f);
    house.lineTo (150.0f, 360.0f);
    house.lineTo (300.0f, 240.0f);
    house.lineTo (450.0f, 360.0f);
    house.lineTo (450.0f, 560.0f);
    house.closeSubPath();
    g.strokePath (house, heavy);
    g.fillRect (372.0f, 262.0f, 34.0f, 60.0f);
    g.drawRect (262.0f, 420.0f, 76.0f, 76.0f, 8.0f);
    g.drawLine (300.0f, 420.0f, 300.0f, 496.0f, 6.0f);
    g.drawLine (262.0f, 458.0f, 338.0f, 458.0f, 6.0f);

    // The vane: a mast, the cardinal arms, and a wing for the pointer.
    g.drawLine (300.0f, 240.0f, 300.0f, 70.0f, 8.0f);
    g.drawLine (262.0f, 180.0f, 338.0f, 180.0f, 5.0f);
    juce::Path wing;
    wing.startNewSubPath (300.0f, 110.0f);
    wing.cubicTo (350.0f, 60.0f, 430.0f, 55.0f, 470.0f, 80.0f);
    wing.cubicTo (430.0f, 95.0f, 400.0f, 120.0f, 380.0f, 135.0f);
    wing.cubicTo (350.0f, 130.0f, 320.0f, 122.0f, 300.0f, 110.0f);
    g.strokePath (wing, light);
    for (int vein = 0; vein < 3; ++vein)
        g.drawLine (310.0f, 110.0f, 400.0f + 22.0f * (float) vein, 82.0f + 14.0f * (float) vein, 3.0f);
    juce::Path tail;
    tail.addTriangle (300.0f, 110.0f, 200.0f, 92.0f, 220.0f, 128.0f);
    g.strokePath (tail, light);
    g.fillEllipse (290.0f, 100.0f, 20.0f, 20.0f);

    // The ground line and the name.
    g.drawLine (90.0f, 580.0f, 510.0f, 580.0f, 5.0f);
    g.setFont (juce::Font (juce::FontOptions (juce::Font::getDefaultSerifFontName(), 46.0f, juce::Font::bold)));
    g.drawText ("GLASSWING", juce::Rectangle<int> (0, 600, 600, 56), juce::Justification::centred, false);
    g.setFont (juce::Font (juce::FontOptions (26.0f)));
    g.drawText ("S T U D I O S", juce::Rectangle<int> (0, 656, 600, 34), juce::Justification::centred, false);

    target.getParentDirectory().createDirectory();
    target.deleteFile();
    juce::FileOutputStream out (target);
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.92f);
    if (! out.openedOk() || ! jpeg.writeImageToStream (image, out))
    {
        std::fprintf (stderr, "make-logo: could not write %s\n", target.getFullPathName().toRawUTF8());
        return 1;
    }
    out.flush();
    std::printf ("make-logo: wrote %s (%lld bytes)\n", target.getFullPathName().toRawUTF8(), (long long) target.getSize());
    return 0;
}
