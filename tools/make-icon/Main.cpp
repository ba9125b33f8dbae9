// Draws the application icon for desktop menus (a floor plan in the default
// palette: the room, its open door, a source and a listener with the path
// between them) and writes it as PNG at each size given, into a folder:
// make-icon FOLDER [SIZE...]  writes FOLDER/hearthvane-SIZE.png (default 256 48).
#include <juce_graphics/juce_graphics.h>
#include <juce_events/juce_events.h>

#include <cstdio>

namespace
{
juce::Image drawIcon (int size)
{
    const auto s = (float) size / 256.0f;
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (s));

    const juce::Colour background (0xFF192C30), panel (0xFF30474A), accent (0xFFEBBD70), secondary (0xFF75C6BC),
        text (0xFFF6E5C7);

    g.setColour (background);
    g.fillRoundedRectangle (8.0f, 8.0f, 240.0f, 240.0f, 44.0f);
    g.setColour (panel);
    g.fillRoundedRectangle (40.0f, 52.0f, 176.0f, 152.0f, 10.0f);

    // The walls, with a gap on the right where the door stands open.
    juce::Path walls;
    walls.startNewSubPath (180.0f, 52.0f);
    walls.lineTo (40.0f, 52.0f);
    walls.lineTo (40.0f, 204.0f);
    walls.lineTo (216.0f, 204.0f);
    walls.lineTo (216.0f, 150.0f);
    walls.startNewSubPath (216.0f, 98.0f);
    walls.lineTo (216.0f, 52.0f);
    walls.lineTo (180.0f, 52.0f);
    g.setColour (text);
    g.strokePath (walls, juce::PathStrokeType (10.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::square));
    g.drawLine (216.0f, 98.0f, 244.0f, 76.0f, 8.0f);

    // The path from the source to the listener, and the two of them.
    g.setColour (secondary.withAlpha (0.85f));
    const float dashes[] { 12.0f, 9.0f };
    juce::Path path;
    path.startNewSubPath (86.0f, 112.0f);
    path.lineTo (166.0f, 162.0f);
    juce::Path dashed;
    juce::PathStrokeType (6.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createDashedStroke (dashed, path, dashes, 2);
    g.fillPath (dashed);
    g.setColour (accent);
    g.fillEllipse (66.0f, 92.0f, 40.0f, 40.0f);
    g.setColour (secondary);
    g.fillEllipse (148.0f, 144.0f, 36.0f, 36.0f);
    return image;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    if (argc < 2 || argv[1][0] == '-')
    {
        std::fputs ("usage: make-icon FOLDER [SIZE...]\n", argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();
    juce::Array<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.add (juce::jlimit (16, 1024, juce::String (argv[i]).getIntValue()));
    if (sizes.isEmpty())
        sizes = { 256, 48 };

    for (auto size : sizes)
    {
        const auto target = folder.getChildFile ("hearthvane-" + juce::String (size) + ".png");
        target.deleteFile();
        juce::FileOutputStream out (target);
        juce::PNGImageFormat png;
        if (! out.openedOk() || ! png.writeImageToStream (drawIcon (size), out))
        {
            std::fprintf (stderr, "make-icon: could not write %s\n", target.getFullPathName().toRawUTF8());
            return 1;
        }
        out.flush();
        std::printf ("make-icon: wrote %s\n", target.getFullPathName().toRawUTF8());
    }
    return 0;
}
