// Draws the application icon for desktop menus (a floor plan in the default
// palette: the room, its open door, a source and a listener with the path
// between them), as PNG at each size given and as SVG, into a folder:
// make-icon FOLDER [SIZE...]  writes FOLDER/hearthvane-SIZE.png for each size
//                             (default: the desktop's sizes below) and
//                             FOLDER/hearthvane.svg.
// Both come from one list of shapes on a 256-unit square.
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdio>
#include <vector>

namespace
{
// One type serves every kind of shape, so which fields count depends on kind: a rounded rectangle
// reads area and leaves points empty, while the others read points and leave area empty.
struct Shape
{
    enum Kind
    {
        roundedRect,
        walls,
        line,
        dashedLine,
        circle
    } kind;
    juce::Colour colour;
    std::vector<juce::Point<float>> points; // corners, a path's points, or a circle's centre
    float size; // corner radius, stroke width or circle radius
    juce::Rectangle<float> area {};
    // For walls: where the open stretch begins (the path continues from points[gapAfter + 1]).
    int gapAfter = -1;
};

const juce::Colour background (0xFF192C30), panel (0xFF30474A), accent (0xFFEBBD70), secondary (0xFF75C6BC), wallColour (0xFFF6E5C7);

// List order is painting order, so later shapes cover earlier ones in both the PNG and the SVG.
// The walls start and end at (180, 52), partway along the top side, so that all four corners are
// joins inside a path and get a mitred point. With gapAfter 4 the opening runs from y 150 to y 98;
// the square caps reach 5 units into it from each side, leaving 42 clear.
std::vector<Shape> iconShapes()
{
    return {
        { Shape::roundedRect, background, {}, 44.0f, { 8.0f, 8.0f, 240.0f, 240.0f } },
        { Shape::roundedRect, panel, {}, 10.0f, { 40.0f, 52.0f, 176.0f, 152.0f } },
        // The walls, with a gap on the right where the door stands open.
        { Shape::walls,
          wallColour,
          { { 180, 52 }, { 40, 52 }, { 40, 204 }, { 216, 204 }, { 216, 150 }, { 216, 98 }, { 216, 52 }, { 180, 52 } },
          10.0f,
          {},
          4 },
        { Shape::line, wallColour, { { 216, 98 }, { 244, 76 } }, 8.0f },
        // The path from the source to the listener, and the two of them.
        { Shape::dashedLine, secondary.withAlpha (0.85f), { { 86, 112 }, { 166, 162 } }, 6.0f },
        { Shape::circle, accent, { { 86, 112 } }, 20.0f },
        { Shape::circle, secondary, { { 166, 162 } }, 18.0f },
    };
}

// In icon units, and used by both outputs. The round caps on a 6-unit stroke add 3 at each end, so
// a dash looks 18 long and a gap 3.
constexpr float dashLength = 12.0f, dashGap = 9.0f;

juce::Path wallPath (const Shape& shape)
{
    juce::Path path;
    // The default gapAfter of -1 makes the second test match point 0 again, which gives one
    // unbroken path. With 4, a new stretch starts at point 5 and nothing is drawn between points 4
    // and 5.
    for (size_t i = 0; i < shape.points.size(); ++i)
    {
        if (i == 0 || (int) i == shape.gapAfter + 1)
            path.startNewSubPath (shape.points[i]);
        else
            path.lineTo (shape.points[i]);
    }
    return path;
}

juce::Image drawIcon (int size)
{
    // Cleared to transparent, so the corners outside the rounded background stay see-through.
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    // Shapes keep their 256-unit coordinates at every size: at 64 pixels the factor is 0.25 and
    // the 10-unit walls come out 2.5 pixels thick.
    g.addTransform (juce::AffineTransform::scale ((float) size / 256.0f));
    for (const auto& shape : iconShapes())
    {
        g.setColour (shape.colour);
        switch (shape.kind)
        {
            case Shape::roundedRect:
                g.fillRoundedRectangle (shape.area, shape.size);
                break;
            case Shape::walls:
                // The joins and caps here must agree with the linejoin and linecap that iconSvg
                // writes, or the two icons differ at the corners and the door opening.
                g.strokePath (wallPath (shape),
                              juce::PathStrokeType (shape.size, juce::PathStrokeType::mitered, juce::PathStrokeType::square));
                break;
            case Shape::line:
                g.drawLine ({ shape.points[0], shape.points[1] }, shape.size);
                break;
            case Shape::dashedLine:
            {
                juce::Path path, dashed;
                path.startNewSubPath (shape.points[0]);
                path.lineTo (shape.points[1]);
                const float dashes[] { dashLength, dashGap };
                // The stroker returns the outline of the dashes, not a centre line, so the result
                // is filled rather than stroked.
                juce::PathStrokeType (shape.size, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                    .createDashedStroke (dashed, path, dashes, 2);
                g.fillPath (dashed);
                break;
            }
            case Shape::circle:
                // size is the radius, hence the doubling for the box around the circle.
                g.fillEllipse (juce::Rectangle<float> (shape.size * 2, shape.size * 2).withCentre (shape.points[0]));
                break;
        }
    }
    return image;
}

// The result goes inside an attribute's quotes. For a translucent colour it closes that attribute
// and opens an opacity one, as in #75c6bc" fill-opacity="0.85, and the caller's own closing quote
// ends the second.
juce::String svgColour (juce::Colour c)
{
    auto text = "#" + c.toDisplayString (false).toLowerCase();
    if (! c.isOpaque())
        text << "\" fill-opacity=\"" << juce::String (c.getFloatAlpha(), 2);
    return text;
}

// Covers from up to but not including to. Each call begins with a move command, so two calls
// joined together make two separate stretches.
juce::String svgPoints (const std::vector<juce::Point<float>>& points, size_t from, size_t to)
{
    juce::String text;
    for (auto i = from; i < to; ++i)
        text << (i == from ? "M" : " L") << points[i].x << " " << points[i].y;
    return text;
}

juce::String iconSvg()
{
    juce::String svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n";
    for (const auto& shape : iconShapes())
    {
        const auto colour = svgColour (shape.colour);
        // Stroked shapes need the opacity under its stroke name; an opaque colour has none and
        // passes through unchanged.
        const auto stroke = colour.replace ("fill-opacity", "stroke-opacity");
        switch (shape.kind)
        {
            case Shape::roundedRect:
                svg << "  <rect x=\"" << shape.area.getX() << "\" y=\"" << shape.area.getY() << "\" width=\"" << shape.area.getWidth()
                    << "\" height=\"" << shape.area.getHeight() << "\" rx=\"" << shape.size << "\" fill=\"" << colour << "\"/>\n";
                break;
            case Shape::walls:
            {
                // The same split as in wallPath: with gapAfter 4, points 0 to 4 form the first
                // stretch and 5 to 7 the second.
                const auto gap = (size_t) shape.gapAfter + 1;
                svg << "  <path d=\"" << svgPoints (shape.points, 0, gap) << " " << svgPoints (shape.points, gap, shape.points.size())
                    << "\" fill=\"none\" stroke=\"" << stroke << "\" stroke-width=\"" << shape.size
                    << "\" stroke-linejoin=\"miter\" stroke-linecap=\"square\"/>\n";
                break;
            }
            case Shape::line:
            case Shape::dashedLine:
                // Butt ends for the plain line match what drawLine paints, and round ones match
                // the dashed stroker's caps.
                svg << "  <path d=\"" << svgPoints (shape.points, 0, 2) << "\" fill=\"none\" stroke=\"" << stroke << "\" stroke-width=\""
                    << shape.size << "\" stroke-linecap=\"" << (shape.kind == Shape::line ? "butt" : "round") << "\"";
                if (shape.kind == Shape::dashedLine)
                    svg << " stroke-dasharray=\"" << dashLength << " " << dashGap << "\"";
                svg << "/>\n";
                break;
            case Shape::circle:
                svg << "  <circle cx=\"" << shape.points[0].x << "\" cy=\"" << shape.points[0].y << "\" r=\"" << shape.size << "\" fill=\""
                    << colour << "\"/>\n";
                break;
        }
    }
    return svg << "</svg>\n";
}

// Hands ok back unchanged, so a caller can report a file and test the outcome in one expression.
bool written (const juce::File& target, bool ok)
{
    if (! ok)
        std::fprintf (stderr, "make-icon: could not write %s\n", target.getFullPathName().toRawUTF8());
    else
        std::printf ("make-icon: wrote %s\n", target.getFullPathName().toRawUTF8());
    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // Any first argument starting with a dash prints the usage and succeeds, so a folder with such
    // a name has to be given as ./-name. No argument at all is an error, with exit code 2.
    if (argc < 2 || argv[1][0] == '-')
    {
        std::fputs ("usage: make-icon FOLDER [SIZE...]\n", argc < 2 ? stderr : stdout);
        return argc < 2 ? 2 : 0;
    }
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    folder.createDirectory();
    juce::Array<int> sizes;
    // Text that is not a number reads as 0 and is raised to 16; 5000 is lowered to 1024.
    for (int i = 2; i < argc; ++i)
        sizes.add (juce::jlimit (16, 1024, juce::String (argv[i]).getIntValue()));
    if (sizes.isEmpty())
        sizes = { 16, 24, 32, 48, 64, 128, 256, 512 }; // the icon theme's usual sizes

    for (auto size : sizes)
    {
        const auto target = folder.getChildFile ("hearthvane-" + juce::String (size) + ".png");
        // FileOutputStream opens an existing file at its end, so without this a new image would be
        // appended to the old one.
        target.deleteFile();
        juce::FileOutputStream out (target);
        juce::PNGImageFormat png;
        // The stream buffers its writes, so the status is read only after the flush, when a failed
        // write has had the chance to show. The first failure ends the run, leaving the sizes
        // already written in place and the SVG untouched.
        if (! written (target, out.openedOk() && png.writeImageToStream (drawIcon (size), out) && (out.flush(), out.getStatus().wasOk())))
            return 1;
    }
    const auto svg = folder.getChildFile ("hearthvane.svg");
    return written (svg, svg.replaceWithText (iconSvg())) ? 0 : 1;
}
