/*
 * Tests the editor window as its user and the host meet it: layout, colours, gestures, keyboard,
 * tooltips and repainting. Most tests use EditorFixture, which opens an Editor on its own
 * Processor; they set parameters or work the controls, call timerCallback by hand where the window
 * has to catch up, and then check parameter values, bounds or painted pixels. GestureLog listens
 * to the processor and counts the begins and ends a host would hear. The tests that need keyboard
 * focus or the message loop put the window on the desktop, so they need a display.
 */
#include "editor/Editor.h"
#include "support/EditorHelpers.h"
#include "support/MessagePump.h"
#include "support/ProcessorHelpers.h"
#include "support/TypedValueCases.h"

#include <gtest/gtest.h>


using namespace hearthvane;
using namespace testing_support;

namespace
{
// Counts gestures by parameter index. A test adds it to the processor around the edit it measures
// and takes it off before the log goes out of scope, because the processor keeps a plain pointer
// to its listeners.
struct GestureLog : juce::AudioProcessorListener
{
    // Reading with [] makes a zero entry for a parameter not met before, so a test that wants to
    // know that no gesture came asks with count or empty instead.
    std::map<int, int> begins, ends;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int i) override { ++begins[i]; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int i) override { ++ends[i]; }
};

// Paints the window and all its children into an image, with no display needed. At scale 2 the
// image is 2120 x 1380 for a window of 1060 x 690 and the drawing is enlarged to match, as on a
// high-density screen.
juce::Image paintOf (Editor& editor, int scale = 1)
{
    juce::Image image (juce::Image::ARGB, editor.getWidth() * scale, editor.getHeight() * scale, true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) scale));
    editor.paintEntireComponent (g, true);
    return image;
}

// The picture's pixel at (x, y) of a control, wherever it lies in the window.
juce::Colour pixelIn (const juce::Image& image, Editor& e, juce::Component& c, int x, int y)
{
    // The point is converted to window coordinates and used directly as a pixel, which holds for a
    // picture painted at scale 1.
    const auto at = e.getLocalPoint (&c, juce::Point<int> (x, y));
    return image.getPixelAt (at.x, at.y);
}

// A window opened on settings that name this palette.
std::unique_ptr<Editor> windowInPalette (Processor& processor, int palette)
{
    // Stored before the editor is built, because the window takes its palette from the settings as
    // it opens.
    UserSettings().update ([palette] (juce::PropertiesFile& stored) { stored.setValue ("palette", palette); });
    return std::make_unique<Editor> (processor);
}

// The window's tooltip window, if it has one.
juce::TooltipWindow* tooltipWindowOf (Editor& e)
{
    // Looks at the editor's direct children alone. The desktop test relies on the null answer to
    // show that the tooltip window is not made before the editor is on screen.
    for (auto* child : e.getChildren())
        if (auto* tips = dynamic_cast<juce::TooltipWindow*> (child))
            return tips;
    return nullptr;
}

// Reduced Motion as the Settings menu turns it on or off.
void setReducedMotion (Editor& e, bool on)
{
    // Choosing the menu item flips the setting, so it is chosen only when the present state
    // differs; asking twice for the same state changes nothing the second time.
    if (e.look().reducedMotion() != on)
        e.chooseSetting (SettingsChoice::reducedMotion);
}

// The editor is declared after the processor, so it is destroyed first, while the processor it
// refers to still exists. Tests may reset or replace it, which is how they close the window in the
// middle of an action.
struct EditorFixture : ::testing::Test
{
    Processor processor;
    std::unique_ptr<Editor> editor { std::make_unique<Editor> (processor) };

    // Levels as the audio thread leaves them for the window.
    void setLevels (float in, float out, float adjacent)
    {
        // The right channels differ from the left so that a mix-up between them can show: an input
        // of 0.5 and an output of 1.2 put 0.4 and 1.56 on the right.
        auto& m = processor.meterLevels();
        m.inputLeft.store (in);
        m.inputRight.store (in * 0.8f);
        m.outputLeft.store (out);
        m.outputRight.store (out * 1.3f);
        m.adjacentLevel.store (adjacent);
    }
};
} // namespace

// Pins the exact rectangle of the controls at the size the window opens in, so a change in the
// layout arithmetic is reported by the name of the control it moved. Within a group the numbers
// follow from each other: Freeze, Bloom and Clear start at 25, 116 and 207, a step of 91 made of
// 85 for the button and 6 between.
TEST_F (EditorFixture, LayoutAtTheDefaultSize)
{
    using R = juce::Rectangle<int>;
    auto& e = *editor;
    const std::pair<juce::Component*, R> table[] = {
        { &buttonTitled (e, "Bypass"), R (941, 30, 94, 40) },
        { &buttonTitled (e, "Shuffle Colors"), R (809, 30, 126, 40) },
        { &buttonTitled (e, "Settings"), R (721, 30, 82, 40) },
        { &buttonTitled (e, "Lock Output"), R (940, 87, 95, 30) },
        { &buttonTitled (e, "Lock Mix"), R (845, 87, 89, 30) },
        { &buttonTitled (rowOf (e), "Previous Preset"), R (24, 87, 23, 30) },
        { &buttonTitled (rowOf (e), "Next Preset"), R (51, 87, 23, 30) },
        { &boxTitled (rowOf (e), "Preset"), R (79, 87, 304, 30) },
        { &buttonTitled (rowOf (e), "Save"), R (389, 87, 45, 30) },
        { &buttonTitled (rowOf (e), "Load"), R (440, 87, 45, 30) },
        { &buttonTitled (rowOf (e), "Undo"), R (491, 87, 45, 30) },
        { &buttonTitled (rowOf (e), "Redo"), R (542, 87, 45, 30) },
        { &buttonTitled (rowOf (e), "A"), R (593, 87, 31, 30) },
        { &buttonTitled (rowOf (e), "B"), R (630, 87, 31, 30) },
        { &buttonTitled (rowOf (e), "Copy A to B"), R (667, 87, 46, 30) },
        { &boxTitled (viewOf (e), "View"), R (713, 136, 126, 25) },
        { &knobOf (e, Param::door), R (866, 160, 168, 28) },
        { &boxTitled (doorOf (e), "Room"), R (866, 326, 168, 26) },
        { &boxTitled (doorOf (e), "Adjacent Room"), R (866, 370, 168, 26) },
        { &buttonTitled (e, "Freeze"), R (25, 587, 85, 34) },
        { &buttonTitled (e, "Bloom"), R (116, 587, 85, 34) },
        { &buttonTitled (e, "Clear"), R (207, 587, 85, 34) },
        { &knobOf (e, Param::highPass), R (314, 573, 130, 63) },
        { &knobOf (e, Param::lowPass), R (454, 573, 131, 63) },
        { &knobOf (e, Param::output), R (595, 573, 131, 63) },
        { &buttonTitled (e, "Auto Gain"), R (735, 587, 87, 34) },
        { &titled<juce::HyperlinkButton> (e, "Glasswing Studios"), R (22, 649, 198, 26) },
        { &buttonTitled (e, "About"), R (972, 649, 66, 26) },
    };
    EXPECT_EQ (e.getWidth(), 1060);
    EXPECT_EQ (e.getHeight(), 690);
    // In the window's coordinates, wherever the control sits among the window's parts.
    for (const auto& [component, bounds] : table)
        EXPECT_EQ (e.getLocalArea (component, component->getLocalBounds()), bounds)
            << component->getName() << " " << component->getComponentID();
    EXPECT_EQ (viewOf (e).getBounds(), R (22, 127, 828, 270));
    EXPECT_EQ (doorOf (e).getBounds(), R (866, 128, 168, 268));
    EXPECT_EQ (boundsInWindow (e, metersOf (e)), R (834, 564, 196, 81));
    // The rule above the strip lies 5 px above it.
    EXPECT_EQ (stripOf (e).getBounds(), R (22, 545, 1016, 104));
    // Rows 539 and 541 are background and row 540 is not, so the rule is one pixel high, and 545 -
    // 540 gives the 5 px.
    const auto picture = paintOf (e);
    EXPECT_NE (picture.getPixelAt (500, 540), e.look().colours().background);
    EXPECT_EQ (picture.getPixelAt (500, 539), e.look().colours().background);
    EXPECT_EQ (picture.getPixelAt (500, 541), e.look().colours().background);
    juce::Component* knobs[] { &knobOf (e, Param::size),
                               &knobOf (e, Param::clutter),
                               &knobOf (e, Param::crooked),
                               &knobOf (e, Param::reflection),
                               &knobOf (e, Param::damp),
                               &knobOf (e, Param::decay),
                               &distanceOf (e),
                               &knobOf (e, Param::width),
                               &knobOf (e, Param::mix) };
    // The nine knobs step by 112, 106 for the knob and 6 between. The last one, k = 8, starts at
    // 25 + 896 = 921 and ends at 1027.
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ (boundsInWindow (e, *knobs[k]), R (25 + 112 * k, 442, 106, 87)) << k;
}

// The two ends of the size range, where parts stop sharing the space in proportion. At the
// smallest size the preset box gives up width, 304 down to 191, while its left edge stays at 79;
// at the largest it is back at 304 and goes no further, and the knobs take the room.
TEST_F (EditorFixture, LayoutAtTheSizeLimits)
{
    auto& e = *editor;
    e.setSize (windowSize::minimumWidth, windowSize::minimumHeight);
    EXPECT_EQ (e.getLocalArea (&boxTitled (rowOf (e), "Preset"), boxTitled (rowOf (e), "Preset").getLocalBounds()),
               juce::Rectangle<int> (79, 87, 191, 30));
    EXPECT_EQ (viewOf (e).getBounds(), juce::Rectangle<int> (22, 127, 616, 190));
    EXPECT_EQ (doorOf (e).getBounds(), juce::Rectangle<int> (654, 128, 150, 188));
    EXPECT_EQ (boundsInWindow (e, metersOf (e)), juce::Rectangle<int> (650, 484, 150, 81));
    EXPECT_EQ (boundsInWindow (e, knobOf (e, Param::size)), juce::Rectangle<int> (25, 362, 81, 87));
    // The row keeps its 6 px gaps when it shrinks: 81 + 6 = 87 for each step, so the ninth knob
    // starts at 721.
    EXPECT_EQ (boundsInWindow (e, knobOf (e, Param::mix)).getX(), 25 + 87 * 8);

    e.setSize (windowSize::maximumWidth, windowSize::maximumHeight);
    EXPECT_EQ (boxTitled (rowOf (e), "Preset").getWidth(), 304);
    EXPECT_EQ (knobOf (e, Param::size).getWidth(), 178);
    // The door panel is a sixth of the window's width less 8. The default size agrees: 1060 / 6 is
    // 176 in whole numbers, and 176 - 8 = 168.
    EXPECT_EQ (doorOf (e).getBounds().getWidth() + 8, windowSize::maximumWidth / 6);
    EXPECT_EQ (boundsInWindow (e, metersOf (e)).getWidth(), 230);
    // Three knobs share a width that need not divide by three, so one may be a pixel wider than
    // another.
    for (auto p : { Param::highPass, Param::lowPass, Param::output })
    {
        EXPECT_GE (knobOf (e, p).getWidth(), 332);
        EXPECT_LE (knobOf (e, p).getWidth(), 333);
    }

    // Out-of-range requests are held to the limits.
    e.setBoundsConstrained ({ 0, 0, 400, 3000 });
    // The request was 400 wide and 3000 high, so the two sides are held at opposite limits, each
    // without regard to the other.
    EXPECT_EQ (e.getWidth(), windowSize::minimumWidth);
    EXPECT_EQ (e.getHeight(), windowSize::maximumHeight);
}

// The framework's own controls draw with colours looked up by id, not with the palette, so each id
// is compared with the palette entry it has to carry. A missed id would show as a control left in
// the framework's default colour.
TEST_F (EditorFixture, PaletteReachesTheFrameworkColours)
{
    for (int p = 0; p < numPalettes; ++p)
    {
        // The window opens in the palette the settings name.
        editor = windowInPalette (processor, p);
        auto& e = *editor;
        ASSERT_EQ (e.look().palette(), p);
        const auto& c = palettes[(size_t) p];
        EXPECT_EQ (e.look().face().findColour (juce::TextButton::buttonColourId), c.panel);
        EXPECT_EQ (e.look().face().findColour (juce::TextButton::buttonOnColourId), c.accent);
        EXPECT_EQ (e.look().face().findColour (juce::TextButton::textColourOffId), c.text);
        EXPECT_EQ (e.look().face().findColour (juce::TextButton::textColourOnId), c.background);
        EXPECT_EQ (e.look().face().findColour (juce::Slider::textBoxTextColourId), c.text);
        // Fully transparent, so the value boxes have no frame; the outline of the combo boxes is
        // the secondary colour at 35 %.
        EXPECT_EQ (e.look().face().findColour (juce::Slider::textBoxOutlineColourId), juce::Colour (0x00000000));
        EXPECT_EQ (e.look().face().findColour (juce::Slider::textBoxBackgroundColourId), c.background);
        EXPECT_EQ (e.look().face().findColour (juce::Slider::trackColourId), c.accent);
        EXPECT_EQ (e.look().face().findColour (juce::Slider::thumbColourId), c.accent);
        EXPECT_EQ (e.look().face().findColour (juce::ComboBox::backgroundColourId), c.panel);
        EXPECT_EQ (e.look().face().findColour (juce::ComboBox::textColourId), c.text);
        EXPECT_EQ (e.look().face().findColour (juce::ComboBox::outlineColourId), c.secondary.withAlpha (0.35f));
        EXPECT_EQ (titled<juce::HyperlinkButton> (e, "Glasswing Studios").findColour (juce::HyperlinkButton::textColourId), c.secondary);
        // The window background is the palette's.
        EXPECT_EQ (paintOf (e).getPixelAt (5, 5), c.background);
    }
    // Twenty tries from each starting palette, each in a new window, so that a shuffle which can
    // land on the palette it left has many chances to be seen. The palette left behind has to be
    // remembered as the previous one.
    for (int from = 0; from < numPalettes; ++from)
        for (int i = 0; i < 20; ++i)
        {
            editor = windowInPalette (processor, from);
            press (buttonTitled (*editor, "Shuffle Colors"));
            EXPECT_NE (editor->look().palette(), from);
            EXPECT_EQ (editor->look().previousPalette(), from);
        }
}

// Checks which buttons count as flat and how a lit one is filled. The two lists are fixed by name,
// so a button that changes its kind has to change its list here too.
TEST_F (EditorFixture, FlatButtonsAndTheirMarkers)
{
    auto& e = *editor;
    for (auto* b : { &buttonTitled (e, "Freeze"), &buttonTitled (e, "Bloom"), &buttonTitled (e, "Clear"), &buttonTitled (e, "Auto Gain"),
                     &buttonTitled (e, "Lock Mix"), &buttonTitled (e, "Lock Output") })
        EXPECT_TRUE (Face::isFlat (*b)) << b->getButtonText();
    // The mark is the component id that outside tools see.
    EXPECT_EQ (buttonTitled (e, "Freeze").getComponentID(), "flat-control");
    for (auto* b : { &buttonTitled (e, "Bypass"), &buttonTitled (e, "Settings"), &buttonTitled (e, "Shuffle Colors"),
                     &buttonTitled (e, "About"), &buttonTitled (rowOf (e), "Undo"), &buttonTitled (rowOf (e), "A") })
        EXPECT_FALSE (Face::isFlat (*b)) << b->getButtonText();

    // A lit flat button: fill 18 % of the way from panel to accent.
    set (processor, Param::freeze, 1);
    // The sample is 10 px in and 5 px down from the button's corner, where the fill shows without
    // the label. At 18 % a channel that is 40 in the panel colour and 240 in the accent becomes 40
    // + 0.18 * 200 = 76. Bloom, which is not lit, keeps the plain panel colour.
    const auto image = paintOf (e);
    const auto fill = pixelIn (image, e, buttonTitled (e, "Freeze"), 10, 5);
    const auto& c = palettes[0];
    EXPECT_EQ (fill, c.panel.interpolatedWith (c.accent, 0.18f));
    EXPECT_EQ (pixelIn (image, e, buttonTitled (e, "Bloom"), 10, 5), c.panel);
}

TEST_F (EditorFixture, DistanceKnobFollowsThePositions)
{
    auto& e = *editor;
    EXPECT_NEAR (distanceOf (e).getMaximum(), 3.82, 0.01);
    EXPECT_NEAR (distanceOf (e).getValue(), 2.46, 0.01);
    EXPECT_NEAR (distanceOf (e).step().x, 0.199f, 0.001f);
    EXPECT_NEAR (distanceOf (e).step().y, 0.09f, 0.005f);

    GestureLog log;
    processor.addListener (&log);
    // The percentages are weighted by the room's sides before the angle is taken, since the room
    // is not square. The factor 0.01 can be left out here, as it cancels in an angle, but not in
    // the distance further down.
    const float sourceX = processor.value (Param::sourceX), sourceY = processor.value (Param::sourceY);
    const float directionBefore =
        std::atan2 ((processor.value (Param::listenerY) - sourceY) * 3.8f, (processor.value (Param::listenerX) - sourceX) * 4.7f);
    distanceOf (e).setValue (1.0, juce::sendNotificationSync); // a typed value: one gesture of its own
    processor.removeListener (&log);

    // The source stays where it was and only the listener moves along the line, to about (43.9,
    // 51.3) for a distance of 1.
    EXPECT_EQ (processor.value (Param::sourceX), sourceX);
    EXPECT_EQ (processor.value (Param::sourceY), sourceY);
    const float dx = (processor.value (Param::listenerX) - sourceX) * 4.7f * 0.01f;
    const float dy = (processor.value (Param::listenerY) - sourceY) * 3.8f * 0.01f;
    EXPECT_NEAR (std::sqrt (dx * dx + dy * dy), 1.0f, 0.01f);
    EXPECT_NEAR (std::atan2 (dy, dx), directionBefore, 0.01f);
    EXPECT_EQ (log.begins[(int) Param::listenerX], 1);
    EXPECT_EQ (log.ends[(int) Param::listenerY], 1);
    // Asked with count, so that the question itself does not make an entry: the source had no
    // gesture at all.
    EXPECT_EQ (log.begins.count ((int) Param::sourceX), 0u);

    // A room of another size changes range and value without moving anyone.
    set (processor, Param::size, 200);
    // Positions are fractions of the room, so at twice the size the same positions lie twice as
    // far apart: 1.0 becomes 2.0, and the greatest distance doubles from 3.82 to 7.64. The tick is
    // what brings the knob up to date.
    e.timerCallback();
    EXPECT_NEAR (distanceOf (e).getValue(), 2.0, 0.02);
    EXPECT_NEAR (distanceOf (e).getMaximum(), 2.0 * 3.82, 0.05);
}

// Covers the case where the two handles coincide and there is no line between them to follow. The
// knob then has to find a direction in which the listener can still move.
TEST_F (EditorFixture, DistanceTurnsInwardsFromTheEdge)
{
    auto& e = *editor;
    // The listener due east of the source: the knob's line points out through the wall x = 1.
    set (processor, Param::sourceX, 50);
    set (processor, Param::sourceY, 50);
    set (processor, Param::listenerX, 100);
    set (processor, Param::listenerY, 50);
    // Called directly in place of a tick, so that the knob sees the handles apart once and has a
    // direction to remember before they meet.
    distanceOf (e).sync();
    EXPECT_NEAR (distanceOf (e).direction().x, 1.0f, 1e-5f);
    // The source reaches the wall and the listener: the line is remembered, pointing out.
    set (processor, Param::sourceX, 100);
    distanceOf (e).sync();
    // Both handles are now at the wall x = 1. Going on in the remembered direction would leave a
    // range of zero and a knob that cannot be turned, so the direction is reversed and the range
    // becomes the full width, 4.7.
    EXPECT_EQ (distanceOf (e).getValue(), 0.0);
    EXPECT_NEAR (distanceOf (e).direction().x, -1.0f, 1e-5f); // towards the centre
    EXPECT_NEAR (distanceOf (e).getMaximum(), 4.7, 0.01); // through the centre to the opposite wall

    // The nearer wall decides. Along x the wall is 0.76 / 0.199 = 3.82 away and along y 0.58 /
    // 0.09 = 6.44, so the answer is 3.82. With no direction at all the room's diagonal is
    // returned: sides of 3 and 4 give 5.
    EXPECT_NEAR (rayExitDistance ({ 0.24f, 0.42f }, { 0.199f, 0.09f }, 4.7f, 3.8f), (1.0f - 0.24f) / 0.199f, 1e-4f);
    EXPECT_NEAR (rayExitDistance ({ 0.5f, 0.5f }, { 0.0f, 0.0f }, 3.0f, 4.0f), 5.0f, 1e-6f);
}

// The plan lies inside the view with margins of 58 at the sides and 65 above and below. At the
// default size its corners are at (80, 192) and (792, 332), a plane of 712 x 140.
TEST_F (EditorFixture, HandlePlaneMapsBothWays)
{
    auto& e = *editor;
    const auto st = viewOf (e).getBounds();
    EXPECT_EQ (viewOf (e).handlePoint (0.0f, 0.0f), juce::Point<float> (float (st.getX() + 58), float (st.getY() + 65)));
    EXPECT_EQ (viewOf (e).handlePoint (1.0f, 1.0f), juce::Point<float> (float (st.getRight() - 58), float (st.getBottom() - 65)));
    for (float x : { 0.0f, 0.24f, 0.73f, 1.0f })
        for (float y : { 0.0f, 0.42f, 1.0f })
        {
            // There and back again must give the same position. A drag goes one way and the
            // painted handle the other, so any difference between the two would make a handle
            // creep away from the mouse.
            const auto back = viewOf (e).floorPlanPosition (viewOf (e).handlePoint (x, y));
            EXPECT_NEAR (back.x, x, 1e-5f);
            EXPECT_NEAR (back.y, y, 1e-5f);
        }
}

// A press, two moves and a release have to reach the host as a single begin and a single end on x
// and on y. The source's position is checked along the way, since the press must take hold of one
// handle only.
TEST_F (EditorFixture, DraggingAHandleIsOneGesturePerParameter)
{
    auto& e = *editor;
    GestureLog log;
    processor.addListener (&log);
    WindowMouse mouse (e);
    const auto listener = viewOf (e).handlePoint (0.73f, 0.65f);
    mouse.down (listener + juce::Point<float> (3.0f, 2.0f)); // nearer the listener, which jumps under the mouse
    // Three pixels to the right on a plane 712 wide is 0.4 %, so x goes from 73 to about 73.4 on
    // the press itself, before any move.
    EXPECT_GT (processor.value (Param::listenerX), 73.0f);
    EXPECT_FLOAT_EQ (processor.value (Param::sourceX), 24.0f);
    mouse.drag (viewOf (e).handlePoint (0.5f, 0.25f));
    mouse.drag ({ -500.0f, 2000.0f }); // far outside: clamped to the plan
    mouse.up ({ -500.0f, 2000.0f });
    processor.removeListener (&log);

    // Left of the plan gives 0 and below it gives 100: each axis is clamped separately.
    EXPECT_FLOAT_EQ (processor.value (Param::listenerX), 0.0f);
    EXPECT_FLOAT_EQ (processor.value (Param::listenerY), 100.0f);
    EXPECT_FLOAT_EQ (processor.value (Param::sourceX), 24.0f);
    for (auto p : { Param::listenerX, Param::listenerY })
    {
        EXPECT_EQ (log.begins[(int) p], 1);
        EXPECT_EQ (log.ends[(int) p], 1);
    }
    mouse.drag (viewOf (e).handlePoint (0.5f, 0.5f)); // released: the drag is over
    EXPECT_FLOAT_EQ (processor.value (Param::listenerX), 0.0f);

    // The nearer handle wins, the source on a tie.
    set (processor, Param::listenerX, 24);
    set (processor, Param::listenerY, 42);
    mouse.down (viewOf (e).handlePoint (0.9f, 0.9f));
    mouse.up (viewOf (e).handlePoint (0.9f, 0.9f));
    EXPECT_NEAR (processor.value (Param::sourceX), 90.0f, 0.06f);
    EXPECT_FLOAT_EQ (processor.value (Param::listenerX), 24.0f);
}

// Neither the parameters nor the host may notice these presses. Values are compared as a whole and
// the log must stay empty, because a gesture that begins and ends without changing a value would
// still reach the host.
TEST_F (EditorFixture, PressesOutsideTheStageOrInOtherViewsDoNothing)
{
    auto& e = *editor;
    GestureLog log;
    processor.addListener (&log);
    const auto before = allValues (processor);
    WindowMouse mouse (e);
    mouse.down ({ 5.0f, 5.0f });
    mouse.up ({ 5.0f, 5.0f });
    // A point on the right edge is already outside, as a rectangle's right side is not part of it.
    // The release far away at (0, 0) must not matter either.
    mouse.down ({ float (viewOf (e).getBounds().getRight()), float (viewOf (e).getBounds().getCentreY()) });
    mouse.up ({ 0.0f, 0.0f });
    // The other two views cover the same area but have no handles, so a press in their middle and
    // a drag of 40 px find nothing to move.
    for (int view : { reflectionViewId, decayViewId })
    {
        boxTitled (viewOf (e), "View").setSelectedId (view, juce::sendNotificationSync);
        mouse.down (viewOf (e).getBounds().getCentre().toFloat());
        mouse.drag (viewOf (e).getBounds().getCentre().toFloat() + juce::Point<float> (40.0f, 0.0f));
        mouse.up (viewOf (e).getBounds().getCentre().toFloat());
    }
    processor.removeListener (&log);
    EXPECT_EQ (allValues (processor), before);
    EXPECT_TRUE (log.begins.empty());
}

// One tick moves the phase on by 0.028. The phase is read through the view, so the test does not
// depend on how anything is drawn with it.
TEST_F (EditorFixture, ReducedMotionFreezesThePhase)
{
    auto& e = *editor;
    e.timerCallback();
    const float moving = viewOf (e).motionPhase();
    EXPECT_NEAR (moving, 0.028f, 1e-6f);
    for (int i = 0; i < 40; ++i)
        e.timerCallback();
    // Forty-one ticks of 0.028 would come to 1.148, so a phase still below 0.999 has wrapped
    // round.
    EXPECT_LT (viewOf (e).motionPhase(), 0.999f);
    setReducedMotion (e, true);
    const float held = viewOf (e).motionPhase();
    for (int i = 0; i < 10; ++i)
        e.timerCallback();
    // Compared exactly, not within a tolerance: ten ticks must leave the phase untouched.
    EXPECT_EQ (viewOf (e).motionPhase(), held);
}

// Two pictures that differ in nothing but the phase show whether the phase is drawn. The input
// level is set first, so that there is sound for the animation to show.
TEST_F (EditorFixture, ReducedMotionDrawsNoDotsOrRings)
{
    auto& e = *editor;
    processor.meterLevels().inputLeft.store (0.5f);
    // Sets the phase by hand, refreshes the view and cuts its area out of the picture, which keeps
    // the rest of the window out of the comparison.
    auto stageOf = [&e] (float phase) {
        viewOf (e).setMotionPhase (phase);
        viewOf (e).refresh();
        return paintOf (e).getClippedImage (viewOf (e).getBounds());
    };
    EXPECT_GT (differingPixels (stageOf (0.1f), stageOf (0.6f)), 0);
    // The phase is still set to two different values from here on, so equal pictures mean that the
    // drawing leaves it out.
    setReducedMotion (e, true);
    EXPECT_EQ (differingPixels (stageOf (0.1f), stageOf (0.6f)), 0);
}

// The window learns of these changes by looking at the processor on its timer, so each check
// follows a timerCallback.
TEST_F (EditorFixture, BypassTextUndoRedoFollowTheProcessor)
{
    auto& e = *editor;
    e.timerCallback();
    EXPECT_EQ (buttonTitled (e, "Bypass").getButtonText(), "Bypass");
    EXPECT_FALSE (buttonTitled (rowOf (e), "Undo").isEnabled());
    EXPECT_FALSE (buttonTitled (rowOf (e), "Redo").isEnabled());

    processor.parameter (Param::bypass).setValueNotifyingHost (1.0f); // as the host's own switch does
    e.timerCallback();
    EXPECT_EQ (buttonTitled (e, "Bypass").getButtonText(), "Bypassed");
    EXPECT_TRUE (buttonTitled (e, "Bypass").getToggleState());

    // Opens a new undo step, so that the change of Mix stands alone and one Undo takes it back.
    processor.undoHistory().beginNewTransaction();
    set (processor, Param::mix, 70);
    // copyState first writes waiting parameter changes into the tree, which is where the undo
    // history picks them up. Without it the edit would wait for the tree's own timer and Undo
    // would still be disabled.
    processor.parameterTree().copyState();
    e.timerCallback();
    EXPECT_TRUE (buttonTitled (rowOf (e), "Undo").isEnabled());
    EXPECT_FALSE (buttonTitled (rowOf (e), "Redo").isEnabled());
    // The callback is called directly, with no mouse involved. The tick after it is needed before
    // Redo shows as enabled.
    buttonTitled (rowOf (e), "Undo").onClick();
    e.timerCallback();
    EXPECT_TRUE (buttonTitled (rowOf (e), "Redo").isEnabled());
}

// Bloom follows the button's state, not its click: on when the button goes down, off when it comes
// up. Passing over it with the mouse, the first two states here, must do nothing.
TEST_F (EditorFixture, BloomIsHeldForExactlyThePress)
{
    auto& e = *editor;
    GestureLog log;
    processor.addListener (&log);
    buttonTitled (e, "Bloom").setState (juce::Button::buttonOver);
    buttonTitled (e, "Bloom").setState (juce::Button::buttonNormal);
    EXPECT_FALSE (processor.isOn (Param::bloom));
    buttonTitled (e, "Bloom").setState (juce::Button::buttonDown);
    EXPECT_TRUE (processor.isOn (Param::bloom));
    buttonTitled (e, "Bloom").setState (juce::Button::buttonNormal);
    EXPECT_FALSE (processor.isOn (Param::bloom));
    EXPECT_EQ (log.begins[(int) Param::bloom], 1);
    EXPECT_EQ (log.ends[(int) Param::bloom], 1);

    // A second hold begins here and is cut off by closing the window. The log stays attached
    // across the reset, so the count of ends goes from 1 to 2 and shows that the closing window
    // released the parameter.
    buttonTitled (e, "Bloom").setState (juce::Button::buttonDown);
    EXPECT_TRUE (processor.isOn (Param::bloom));
    editor.reset(); // the window closes mid-hold
    processor.removeListener (&log);
    EXPECT_FALSE (processor.isOn (Param::bloom));
    EXPECT_EQ (log.ends[(int) Param::bloom], 2);
}

// Clear has three effects at once: Freeze is let go, the processor is asked to empty the rooms,
// and the button flashes.
TEST_F (EditorFixture, ClearReleasesFreezeAndFlashes)
{
    auto& e = *editor;
    set (processor, Param::freeze, 1);
    buttonTitled (e, "Clear").onClick();
    EXPECT_FALSE (processor.isOn (Param::freeze));
    EXPECT_TRUE (processor.clearIsRequested());
    EXPECT_TRUE (Face::isFlashing (buttonTitled (e, "Clear")));
    // The parameter itself is already off again after the click; what remains is the request seen
    // above.
    EXPECT_FALSE (processor.isOn (Param::clear));
    // The flash is timed by the clock and taken away by a tick, so both real time and a tick are
    // needed. The 200 ms must stay longer than the flash.
    juce::Thread::sleep (200);
    e.timerCallback();
    EXPECT_FALSE (Face::isFlashing (buttonTitled (e, "Clear")));
}

// Shows how far a handle's tooltip reaches: 13 px from the centre still finds it and 16 px does
// not. In a view without handles the same spot has no tooltip.
TEST_F (EditorFixture, HandleTooltips)
{
    auto& e = *editor;
    // The view is asked directly for its text at a point, so no tooltip window and no waiting time
    // come into it.
    auto tipAt = [&e] (juce::Point<float> p) { return viewOf (e).tooltipAt (p.roundToInt()); };
    const auto source = viewOf (e).handlePoint (0.24f, 0.42f), listener = viewOf (e).handlePoint (0.73f, 0.65f);
    EXPECT_EQ (tipAt (source + juce::Point<float> (13.0f, 0.0f)), "Source. Drag to move where the sound starts in the main room.");
    EXPECT_EQ (tipAt (listener), "Listener. Drag to move where you hear the room from.");
    EXPECT_EQ (tipAt (listener + juce::Point<float> (0.0f, 16.0f)), "");
    boxTitled (viewOf (e), "View").setSelectedId (decayViewId, juce::sendNotificationSync);
    EXPECT_EQ (tipAt (source), "");
}

// The span is what the whole axis covers and the five labels stand at its quarters. 35 ms gives
// 8.75, 17.5 and 26.25, shown as 9, 18 and 26. For the 1.4 s decay the quarters are 0.35 and 1.05;
// they are shown as 0.3 and 1.0, because 1.4 in single precision lies slightly below 1.4.
TEST (EditorViews, AlternativeViewLabels)
{
    using Labels = std::array<juce::String, 5>;
    RoomSnapshot kitchen;
    // The longest reflection of the defaults (about 14.1 ms) is shorter than the
    // 35 ms floor of the time axis, which therefore spans 35 ms.
    EXPECT_NEAR (alternativeViewSpan (kitchen, reflectionViewId), 0.035f, 1e-7f);
    EXPECT_EQ (alternativeViewLabels (kitchen, reflectionViewId), (Labels { "0 ms", "9 ms", "18 ms", "26 ms", "35 ms" }));
    EXPECT_EQ (alternativeViewLabels (kitchen, decayViewId), (Labels { "0.0 s", "0.3 s", "0.7 s", "1.0 s", "1.4 s" }));

    // The decay axis has a floor too: 0.15 s would be a very short axis, so it spans 0.25 s.
    RoomSnapshot porch;
    porch.room = 5;
    porch.decay = 0.15f;
    EXPECT_FLOAT_EQ (alternativeViewSpan (porch, decayViewId), 0.25f);

    RoomSnapshot stairwell;
    stairwell.room = 2;
    stairwell.size = 0.5f;
    // Source and listener in the same corner of a half-size room. The longest reflection is found
    // from the reflections themselves and comes to 15.2 ms, so the axis stays at its floor.
    stairwell.sourceX = stairwell.sourceY = stairwell.listenerX = stairwell.listenerY = 0.0f;
    float longest = 0.0f;
    for (const auto& r : computeEarlyReflections (stairwell))
        longest = std::max (longest, r.delay);
    EXPECT_NEAR (longest * 1000.0f, 15.2f, 0.1f);
    EXPECT_FLOAT_EQ (alternativeViewSpan (stairwell, reflectionViewId), 0.035f);

    // The opposite case: at double size, with both handles at the wall x = 0, the longest
    // reflection passes 35 ms and the axis has to grow with it.
    RoomSnapshot far;
    far.room = 5;
    far.size = 2.0f;
    far.sourceX = far.listenerX = 0.0f;
    EXPECT_GT (alternativeViewSpan (far, reflectionViewId), 0.035f); // long rooms stretch the axis
}

TEST (EditorViews, ClutterBoxesAndDoorPassage)
{
    EXPECT_EQ (clutterBoxCount (0.0f), 0);
    EXPECT_EQ (clutterBoxCount (0.35f), 1);
    EXPECT_EQ (clutterBoxCount (0.999f), 4);
    EXPECT_EQ (clutterBoxCount (1.0f), 5);
    EXPECT_FALSE (doorPassageVisible (0.0f));
    EXPECT_FALSE (doorPassageVisible (0.001f));
    EXPECT_TRUE (doorPassageVisible (0.0011f));
}

// The dot is found by its colour, so the test does not need to know where in the meters it is
// drawn. The limit is inclusive: 0.99 shows no dot and 1.0 does.
TEST_F (EditorFixture, MetersShowTheClipDot)
{
    auto& e = *editor;
    const juce::Colour clip (0xFFFF857C);
    auto clipDotShown = [&] {
        // Refreshes the strip directly in place of a tick. The area searched is 2 px larger than
        // the meters on every side, for anything drawn at their very edge.
        stripOf (e).refresh();
        return showsColour (paintOf (e).getClippedImage (boundsInWindow (e, metersOf (e)).expanded (2)), clip);
    };
    processor.meterLevels().outputLeft.store (0.99f);
    EXPECT_FALSE (clipDotShown());
    processor.meterLevels().outputLeft.store (1.0f);
    EXPECT_TRUE (clipDotShown());
}

// Run under a leak checker by the test suite: every editor opened on a
// processor must give back everything when it closes.
TEST (EditorOpening, TheProcessorOpensThisWindowAgainAndAgain)
{
    // The plug-in's own window at its opening size, not the framework's
    // generic one, and a fresh one each time.
    Processor p;
    ASSERT_TRUE (p.hasEditor());
    for (int i = 0; i < 3; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        // A processor without a window of its own would hand out the framework's generic editor,
        // so its type is ruled out as well as a null.
        EXPECT_EQ (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()), nullptr);
        EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1060, 690));
        EXPECT_TRUE (editor->isResizable());
        // The processor remembers its open editor and returns the same one while it does. It has
        // to be told before the editor is deleted; otherwise the next round would be given a
        // pointer to a window that is gone.
        p.editorBeingDeleted (editor.get());
    }
}

// Each window is painted as well as built, so that whatever painting sets up is also released,
// twenty-five times over. At the end the processor must remember no window.
TEST (EditorLifecycle, OpeningAndClosingManyTimes)
{
    Processor processor;
    for (int i = 0; i < 25; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        ASSERT_NE (dynamic_cast<Editor*> (editor.get()), nullptr);
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
        processor.editorBeingDeleted (editor.get());
    }
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
}

// A drag is bracketed by onDragStart and onDragEnd, and the values in between belong to that one
// gesture. A value typed without the bracket makes a gesture of its own, as the test of the knob's
// positions shows.
TEST_F (EditorFixture, DraggingTheDistanceKnobIsOneGesture)
{
    auto& e = *editor;
    GestureLog log;
    processor.addListener (&log);
    distanceOf (e).onDragStart();
    // The range is held for the length of the drag. If it were worked out again at a tick, the
    // same place of the mouse would suddenly mean another distance.
    const double range = distanceOf (e).getMaximum();
    for (double v : { 1.0, 1.5, 2.0, 3.0 })
    {
        distanceOf (e).setValue (v, juce::sendNotificationSync);
        e.timerCallback(); // no resync under the mouse: the range stays
        EXPECT_EQ (distanceOf (e).getMaximum(), range);
    }
    distanceOf (e).onDragEnd();
    processor.removeListener (&log);
    for (auto p : { Param::listenerX, Param::listenerY })
    {
        EXPECT_EQ (log.begins[(int) p], 1);
        EXPECT_EQ (log.ends[(int) p], 1);
    }
    // The knob agrees with the handles again after the drag; the tolerance leaves room for the
    // rounding of the two position parameters.
    EXPECT_NEAR (distanceOf (e).getValue(), 3.0, 0.02);
    EXPECT_FALSE (distanceOf (e).isDragging());
}

TEST_F (EditorFixture, AWindowClosedMidDragEndsEveryGestureItBegan)
{
    // A handle and the Distance knob held down when the window goes: the
    // host hears an end for every begin, and nothing is ended twice.
    GestureLog log;
    processor.addListener (&log);
    {
        WindowMouse mouse (*editor);
        mouse.down (viewOf (*editor).handlePoint (0.24f, 0.42f));
        mouse.drag (viewOf (*editor).handlePoint (0.4f, 0.5f));
        // The knob's drag is started through its callback, so that it and the handle are held at
        // the same time. The handle is the source and the knob moves the listener, so four
        // parameters are in a gesture when the window goes.
        distanceOf (*editor).onDragStart();
        distanceOf (*editor).setValue (2.0, juce::sendNotificationSync);
        editor.reset();
    }
    // An edit after the window has gone, which would reach anything the window left listening on
    // the processor.
    set (processor, Param::mix, 50);
    processor.removeListener (&log);
    for (auto p : { Param::sourceX, Param::sourceY, Param::listenerX, Param::listenerY })
    {
        // A position may have had more than one gesture by now, so the begins need only be one or
        // more; what has to hold is that the ends match them.
        EXPECT_GE (log.begins[(int) p], 1) << parameterIds[(size_t) p];
        EXPECT_EQ (log.begins[(int) p], log.ends[(int) p]) << parameterIds[(size_t) p];
    }
    // Shows that the processor takes a new window after the one closed in mid-drag.
    editor = std::make_unique<Editor> (processor);
}

// Runs at the smallest, default and largest sizes, since the width of a button and the font of its
// label both depend on the size.
TEST_F (EditorFixture, EveryLabelFitsOnOneLineAtEverySize)
{
    auto& e = *editor;
    const std::pair<int, int> sizes[] { { windowSize::minimumWidth, windowSize::minimumHeight },
                                        { 1060, 690 },
                                        { windowSize::maximumWidth, windowSize::maximumHeight } };
    for (const auto& [w, h] : sizes)
    {
        e.setSize (w, h);
        int checked = 0;
        for (auto* child : controlsOf (e))
        {
            auto* button = dynamic_cast<juce::TextButton*> (child);
            if (button == nullptr || ! button->isVisible())
                continue;
            // The text is changed for the measurement and put back afterwards. Bypass is the
            // button with two wordings, and the longer one, "Bypassed", has to fit the same width.
            const auto original = button->getButtonText();
            juce::StringArray texts (original);
            if (button == &buttonTitled (e, "Bypass"))
                texts = { "Bypass", "Bypassed" };
            for (const auto& text : texts)
            {
                button->setButtonText (text);
                // The label's font and area are asked for after the text is set, as they are
                // worked out from the button as it then stands.
                const auto label = Face::labelFor (*button);
                EXPECT_LE (textWidth (label.font, text), (float) label.area.getWidth()) << text << " at " << w << "x" << h;
                EXPECT_GE (label.font.getHeight(), 13.0f) << text;
                EXPECT_LE ((float) label.area.getHeight(), (float) button->getHeight());
                // One line of text needs the font's full height; the 0.99 allows for an area
                // rounded to whole pixels.
                EXPECT_GE ((float) label.area.getHeight(), label.font.getHeight() * 0.99f) << text << " at " << w << "x" << h;
                ++checked;
            }
            button->setButtonText (original);
        }
        // Guards against a pass with nothing measured, for example if the buttons were no longer
        // found.
        EXPECT_GE (checked, 17);

        // The door squares and the knob captions are painted, not components.
        // The squares' words are 12 px at every size, each whole, inside the
        // panel and clear of the other's.
        const auto [mainSquare, nextSquare] = doorOf (e).squares();
        const auto mainWord = doorSquareLabelArea (mainSquare, "Main"), nextWord = doorSquareLabelArea (nextSquare, "Next");
        EXPECT_FLOAT_EQ (doorSquareFont().getHeight(), 12.0f);
        EXPECT_LE (textWidth (doorSquareFont(), "Main"), (float) mainWord.getWidth()) << w << "x" << h;
        EXPECT_LE (textWidth (doorSquareFont(), "Next"), (float) nextWord.getWidth()) << w << "x" << h;
        EXPECT_LT (mainWord.getRight(), nextWord.getX()) << w << "x" << h;
        // The words' areas are in window coordinates, so the panel's position is taken off before
        // they are compared with its own bounds.
        EXPECT_TRUE (doorOf (e).getLocalBounds().contains (mainWord.getUnion (nextWord) - doorOf (e).getPosition())) << w << "x" << h;
        for (auto p : { Param::size, Param::clutter, Param::crooked, Param::reflection, Param::damp, Param::decay, Param::width, Param::mix,
                        Param::highPass, Param::lowPass, Param::output })
        {
            const auto& knob = knobOf (e, p);
            // A knob's caption is its name at 12 px, and it may be as wide as the whole knob.
            EXPECT_LE (textWidth (juce::Font (juce::FontOptions (12.0f)), knob.getName()), (float) knob.getWidth())
                << knob.getName().toStdString() << " at " << w << "x" << h;
        }
    }
}

// The two handles are painted on the plan, so each has an invisible component over it that takes
// the keyboard. An arrow moves by 1 % and with Shift by 0.1 %. Up lowers y, because y grows down
// the plan: 42 becomes 41.9.
TEST_F (EditorFixture, HandlesMoveWithTheKeyboard)
{
    auto& e = *editor;
    GestureLog log;
    processor.addListener (&log);
    ASSERT_TRUE (titled (viewOf (e), "Source position").getWantsKeyboardFocus());
    ASSERT_TRUE (titled (viewOf (e), "Listener position").getWantsKeyboardFocus());
    EXPECT_TRUE (titled (viewOf (e), "Source position").isVisible());
    // Over the painted handle, letting the mouse through.
    EXPECT_EQ (boundsInWindow (e, titled (viewOf (e), "Source position")).getCentre(), viewOf (e).handlePoint (0.24f, 0.42f).roundToInt());
    // Both start as true, so the false below can only come from the component. Were it to take
    // clicks, a press on the handle would not reach the plan that does the dragging.
    bool selfClicks = true, childClicks = true;
    titled (viewOf (e), "Source position").getInterceptsMouseClicks (selfClicks, childClicks);
    EXPECT_FALSE (selfClicks);

    const auto right = juce::KeyPress (juce::KeyPress::rightKey);
    const auto fineUp = juce::KeyPress (juce::KeyPress::upKey, juce::ModifierKeys::shiftModifier, 0);
    const auto left = juce::KeyPress (juce::KeyPress::leftKey);
    EXPECT_TRUE (titled (viewOf (e), "Source position").keyPressed (right));
    EXPECT_NEAR (processor.value (Param::sourceX), 25.0f, 1e-3f);
    EXPECT_TRUE (titled (viewOf (e), "Source position").keyPressed (fineUp));
    EXPECT_NEAR (processor.value (Param::sourceY), 41.9f, 1e-3f);
    EXPECT_TRUE (titled (viewOf (e), "Listener position").keyPressed (left));
    EXPECT_NEAR (processor.value (Param::listenerX), 72.0f, 1e-3f);
    // A key it has no use for is refused, which lets the framework offer it to the parent.
    EXPECT_FALSE (titled (viewOf (e), "Listener position").keyPressed (juce::KeyPress ('a')));
    // Each press: one gesture on the one parameter it moves.
    EXPECT_EQ (log.begins[(int) Param::sourceX], 1);
    EXPECT_EQ (log.ends[(int) Param::sourceX], 1);
    EXPECT_EQ (log.begins[(int) Param::sourceY], 1);
    EXPECT_EQ (log.begins[(int) Param::listenerX], 1);
    // An arrow to the left concerns x alone, so y must not even have an entry in the log.
    EXPECT_EQ (log.begins.count ((int) Param::listenerY), 0u);
    // The keyboard handle follows.
    EXPECT_EQ (boundsInWindow (e, titled (viewOf (e), "Source position")).getCentre(),
               viewOf (e).handlePoint (processor.value (Param::sourceX) * 0.01f, processor.value (Param::sourceY) * 0.01f).roundToInt());
    processor.removeListener (&log);

    // Hidden in the other views.
    boxTitled (viewOf (e), "View").setSelectedId (reflectionViewId, juce::sendNotificationSync);
    // A handle that is not drawn must not be a stop for Tab either, and a hidden component takes
    // no focus.
    EXPECT_FALSE (titled (viewOf (e), "Source position").isVisible());

    // Every control has a name for a screen reader.
    for (auto* child : controlsOf (e))
    {
        // Controls of any of these kinds must have a title, which is the text a screen reader is
        // given.
        if (child->getWantsKeyboardFocus() || dynamic_cast<juce::Button*> (child) != nullptr
            || dynamic_cast<juce::Slider*> (child) != nullptr || dynamic_cast<juce::ComboBox*> (child) != nullptr)
        {
            EXPECT_TRUE (child->getTitle().isNotEmpty()) << child->getName() << " " << child->getComponentID();
        }
    }
}

TEST_F (EditorFixture, PartialRepaintsGiveTheFullPicture)
{
    // Tick by tick, repainting only the areas that asked over the previous
    // picture gives exactly the full picture of the new state; an idle
    // window asks for nothing. Controls repaint themselves when they change,
    // so they are left out here.
    auto& e = *editor;
    // The painted areas stay visible and the other direct children of the window are hidden.
    // Hiding is done again after every change and every tick, so that a control shown in between
    // is out of the picture before anything is painted.
    const auto areas = areasOf (e);
    const auto hideControls = [&] {
        for (auto* child : e.getChildren())
            if (std::find (areas.begin(), areas.end(), child) == areas.end())
                child->setVisible (false);
    };

    // One change and the ticks that follow it. An idle step must ask for no repaint in any of its
    // ticks. wholeWindow has the first tick redraw everything, so that for such a step the areas'
    // own requests count from the second tick on.
    struct Step
    {
        const char* what;
        std::function<void()> change;
        int ticks;
        bool expectIdle;
        bool wholeWindow = false;
    };
    // The order matters: a step starts from the state the one before it left. The idle steps in
    // particular follow a step that lets meters and animation come to rest.
    const std::vector<Step> steps {
        { "silence settles", [&] { setLevels (0, 0, 0); }, 3, false },
        { "silence, idle", [] {}, 5, true },
        { "sound: meters and animation", [&] { setLevels (0.3f, 0.6f, 0.0f); }, 6, false },
        { "a loud clip", [&] { setLevels (0.5f, 1.2f, 0.0f); }, 2, false },
        { "handles move to the edges",
          [&] {
              set (processor, Param::sourceX, 0);
              set (processor, Param::listenerY, 100);
          },
          2, false },
        { "handles in the far corners",
          [&] {
              set (processor, Param::sourceX, 100);
              set (processor, Param::sourceY, 100);
              set (processor, Param::listenerX, 100);
              set (processor, Param::listenerY, 0);
          },
          2, false },
        { "bigger room",
          [&] {
              set (processor, Param::size, 180);
              set (processor, Param::clutter, 70);
          },
          2, false },
        { "door opens, the next room glows",
          [&] {
              set (processor, Param::door, 60);
              setLevels (0.3f, 0.6f, 0.05f);
          },
          2, false },
        { "another room", [&] { set (processor, Param::room, 4); }, 2, false },
        { "reflection view", [&] { boxTitled (viewOf (e), "View").setSelectedId (reflectionViewId, juce::sendNotificationSync); }, 2,
          false },
        { "decay view with a longer decay", [&] { set (processor, Param::decay, 6); }, 2, false },
        { "back to the room, reduced motion",
          [&] {
              boxTitled (viewOf (e), "View").setSelectedId (roomViewId, juce::sendNotificationSync);
              setReducedMotion (e, true);
          },
          2, false },
        { "reduced motion with sound, idle", [] {}, 4, true },
        { "motion again, sound fading",
          [&] {
              setReducedMotion (e, false);
              setLevels (0.004f, 0.001f, 0.0f);
          },
          3, false },
        { "silence, the rings fade", [&] { setLevels (0, 0, 0); }, 1, false },
        { "silence, nothing moving, idle", [] {}, 4, true },
        { "another palette", [&] { press (buttonTitled (e, "Shuffle Colors")); }, 2, false, true },
    };

    hideControls();
    // This one picture is carried through all the steps. It is painted whole here and afterwards
    // only in the areas that asked for it.
    auto picture = paintOf (e);
    for (const auto& step : steps)
    {
        // A change may ask for repaints at once, before any tick. These are collected apart and
        // added to the first tick's, as both would land in the same repaint on screen.
        auto changed = areasRepaintedBy (e, [&] {
            step.change();
            hideControls();
        });
        for (int tick = 0; tick < step.ticks; ++tick)
        {
            auto region = areasRepaintedBy (e, [&] {
                e.timerCallback();
                hideControls();
            });
            if (tick == 0)
                region.add (changed);
            if (step.expectIdle)
            {
                // The message names the area that asked, which usually tells which part is not at
                // rest.
                EXPECT_TRUE (region.isEmpty()) << step.what << " asked to repaint " << region.getBounds().toString();
            }
            if (step.wholeWindow && tick == 0)
                region.add (e.getLocalBounds());
            {
                // Painting is clipped to the areas that asked, and everything outside keeps its
                // old pixels. An area that changed without asking is therefore left out of date
                // and differs from the full picture below.
                juce::Graphics g (picture);
                g.reduceClipRegion (region);
                if (! region.isEmpty())
                    e.paintEntireComponent (g, true);
            }
            // Stops at the first difference, since the picture is carried on and each later
            // comparison would fail for the same reason.
            ASSERT_EQ (differingPixels (paintOf (e), picture), 0) << step.what << ", tick " << tick;
        }
    }
}

TEST_F (EditorFixture, KeptStageDrawsWhatDirectDrawingDoes)
{
    // The stage's still part is kept by the framework as a picture at the
    // display's scale; copied, it gives the same pixels as drawing the area
    // directly, whatever changed in between and at display scales 1 and 2.
    auto& e = *editor;
    // Sound, clutter and crookedness give the stage more to draw, so there is more in which the
    // copy and the direct drawing could differ.
    processor.meterLevels().inputLeft.store (0.3f);
    set (processor, Param::clutter, 60);
    set (processor, Param::crooked, 80);

    struct Step
    {
        const char* what;
        std::function<void()> change;
    };
    // The steps cover what the still part depends on: preset, door, handles, view, palette and
    // size. Each builds on the one before, so the last one shows the reflection view at the
    // largest size.
    const std::vector<Step> steps {
        { "opened", [] {} },
        { "a factory preset", [&] { rowOf (e).applyFactoryPreset (2); } },
        { "the door opens, the next room glows",
          [&] {
              set (processor, Param::door, 80);
              setLevels (0.4f, 0.4f, 0.05f);
          } },
        { "handles in the corners",
          [&] {
              set (processor, Param::sourceX, 100);
              set (processor, Param::sourceY, 100);
              set (processor, Param::listenerX, 100);
              set (processor, Param::listenerY, 0);
          } },
        { "reflection view", [&] { boxTitled (viewOf (e), "View").setSelectedId (reflectionViewId, juce::sendNotificationSync); } },
        { "decay view", [&] { boxTitled (viewOf (e), "View").setSelectedId (decayViewId, juce::sendNotificationSync); } },
        { "room view, another palette",
          [&] {
              boxTitled (viewOf (e), "View").setSelectedId (roomViewId, juce::sendNotificationSync);
              press (buttonTitled (e, "Shuffle Colors"));
          } },
        { "smallest", [&] { e.setSize (windowSize::minimumWidth, windowSize::minimumHeight); } },
        { "largest", [&] { e.setSize (windowSize::maximumWidth, windowSize::maximumHeight); } },
        { "reflection view at the largest size",
          [&] { boxTitled (viewOf (e), "View").setSelectedId (reflectionViewId, juce::sendNotificationSync); } },
    };

    for (const auto& step : steps)
    {
        step.change();
        e.timerCallback();
        // At scale 2 the kept picture has to hold twice the pixels each way; one kept at scale 1
        // and enlarged would differ from direct drawing.
        for (const int scale : { 1, 2 })
        {
            // Turning the buffer on starts with no kept picture. The first painting makes it, and
            // the count of paints is read after that, so that the second painting shows whether it
            // really is copied.
            areaOf (viewOf (e), RoomView::stillId).setBufferedToImage (true);
            paintOf (e, scale); // the picture drawn
            const int paints = areaOf (viewOf (e), RoomView::stillId).paints;
            const auto kept = paintOf (e, scale);
            EXPECT_EQ (areaOf (viewOf (e), RoomView::stillId).paints, paints) << step.what << ": the kept picture was drawn again";
            // With the buffer off, the next painting draws the area directly, for comparison with
            // the copy. It is turned on again for the next scale, which thus starts afresh.
            areaOf (viewOf (e), RoomView::stillId).setBufferedToImage (false);
            EXPECT_EQ (differingPixels (paintOf (e, scale), kept), 0) << step.what << " at scale " << scale;
        }
    }
}

TEST_F (EditorFixture, OnTheDesktopTheFrameworkRepaintsOnlyWhatChanged)
{
    // A window on a real (virtual) display, with the message loop running as
    // in a host: idle, nothing is painted at all; with sound, the moving
    // areas are painted and the stage's still part is copied from the
    // framework's kept picture, never drawn again.
    struct Probe : juce::Component
    {
        // Lets the mouse through, so that the window beneath behaves as if the probe were not
        // there.
        Probe() { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics&) override { ++paints; }
        int paints = 0;
    } probe; // over the whole window: any repaint anywhere paints it too
    // Added last, so it lies over everything else. A repaint of any part beneath also touches the
    // probe, and its one counter stands for the whole window.
    auto& e = *editor;
    e.addAndMakeVisible (probe);
    probe.setBounds (e.getLocalBounds());
    const auto runFor = runMessagesFor;

    setLevels (0, 0, 0);
    // Nothing that watches the mouse (and so the display) before the window is on screen.
    EXPECT_EQ (tooltipWindowOf (e), nullptr);
    e.setOpaque (true);
    // No style flags, so the window has no title bar or border of its own. From here on it has a
    // real peer, and the framework decides when to paint.
    e.addToDesktop (0);
    e.setVisible (true);
    EXPECT_NE (tooltipWindowOf (e), nullptr);
    // Opened and painted; then settled, once the display has no more to
    // say about the new window (a loaded machine may expose it late).
    runFor (500);
    ASSERT_GT (probe.paints, 0) << "the window was never painted";
    // Waits for a stretch of 300 ms without any painting, at most twenty times or six seconds.
    // Starting to measure sooner would count the paints of opening as those of an idle window.
    for (int i = 0; i < 20; ++i)
    {
        const int before = probe.paints;
        runFor (300);
        if (probe.paints == before)
            break;
    }

    // Idle, the window asks for nothing, ever; and it paints nothing in a
    // second. A late expose from the display (not ours) may still land in
    // one second, so three tries are given; a window that repaints while
    // idle does so in every one of them.
    int window = 0, still = 0, moving = 0;
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        // The counts are taken afresh for each try, so a late expose in one second does not spoil
        // the next. The checks after the loop compare with the last try's counts.
        window = probe.paints, still = areaOf (viewOf (e), RoomView::stillId).paints,
        moving = areaOf (viewOf (e), RoomView::motionId).paints;
        EXPECT_TRUE (areasRepaintedBy (e, [&] { runFor (1000); }).isEmpty()) << "an idle window asked to repaint";
        if (probe.paints == window && areaOf (viewOf (e), RoomView::motionId).paints == moving)
            break;
    }
    EXPECT_EQ (probe.paints, window) << "an idle window painted";
    EXPECT_EQ (areaOf (viewOf (e), RoomView::motionId).paints, moving);

    setLevels (0.3f, 0.5f, 0.0f);
    runFor (1000);
    // More than five paints in a second is far below the animation's pace, so that a slow machine
    // still passes, yet more than a stray expose or two would give.
    EXPECT_GT (areaOf (viewOf (e), RoomView::motionId).paints, moving + 5) << "the animation did not run";
    EXPECT_GT (areaOf (metersOf (e), Meters::barsId).paints, 0);
    // Compared with the count from the idle stage, so the whole second of sound went by without
    // the still part being drawn once.
    EXPECT_EQ (areaOf (viewOf (e), RoomView::stillId).paints, still) << "the kept stage was drawn again";
    // Taken off the desktop while the probe still exists, so that nothing more is painted as the
    // test winds up.
    e.removeFromDesktop();
}

TEST_F (EditorFixture, TypedValuesInTheKnobBoxes)
{
    // The shared table through each knob's own box: text with no value in the
    // knob's unit leaves the knob where it was.
    auto& e = *editor;
    for (const auto& c : typedValueCases())
    {
        ASSERT_NE (c.def, nullptr) << c.text;
        // The case points into the table of parameters, and its distance from the start is the
        // parameter's number. This relies on the table being in the order of the Param values.
        const auto param = (Param) std::distance (parameterDefs.data(), c.def);
        auto& knob = knobOf (e, param);
        const double before = knob.getValue();
        // A case that takes no value expects the knob's present one, which is how a refusal leaves
        // the knob alone.
        const double expected = c.takes.value_or (before);
        // The tolerance grows with the value: 0.0001 for anything up to 1, and 0.8 for a value of
        // 8000.
        EXPECT_NEAR (knob.getValueFromText (c.text), expected, 1.0e-4 * std::max (1.0, std::abs (expected)))
            << c.def->id << " '" << c.text << "'";
        // A refused text says why beside the knob, in the renderer's words,
        // naming the parameter as the window does. (The box takes its own
        // unit's suffix off before it reads the text.)
        if (! c.takes.has_value())
            EXPECT_TRUE (knob.refusalShown().startsWith (juce::String (c.def->name) + " ")) << c.def->id << " '" << c.text << "'";
    }
    auto& decay = knobOf (e, Param::decay);
    // Two kinds of refusal in full: a unit that is not the parameter's, and a number with a space
    // inside it. Both name the knob and quote the text as it was typed.
    decay.getValueFromText ("5 dB");
    EXPECT_EQ (decay.refusalShown(), "Decay is in s or ms, not '5 dB'");
    decay.getValueFromText ("1 5");
    EXPECT_EQ (decay.refusalShown(), "Decay needs a number without spaces inside it, not '1 5'");
}

TEST_F (EditorFixture, ARefusalWrapsBetweenItsWordsOnly)
{
    // Laid out as the bubble lays it out, at widths that break the line:
    // what was typed is never split across two lines.
    for (const juce::String typed : { "1 5", "12 34 56 78", "3 dB", "1 , 5 s" })
    {
        // The quote must be the end of the message, or the search for it below would be looking
        // for the wrong thing.
        const auto why = typedRefusal (defOf (Param::decay), typed, "Decay");
        ASSERT_TRUE (why.endsWith ("'" + typed + "'")) << why;
        // The message and the quote go through the same function, so whatever it does to the
        // spaces is alike in both and the one can be found in the other.
        const auto shown = unbrokenQuotes (why);
        const auto quote = unbrokenQuotes ("'" + typed + "'");
        juce::AttributedString text;
        text.append (shown, juce::FontOptions (13.0f));
        for (const float width : { 120.0f, 160.0f, 256.0f })
        {
            juce::TextLayout layout;
            layout.createLayoutWithBalancedLineLengths (text, width);
            // At 120 the message has to break into two lines or more, so that the rule is really
            // put to the test; the wider ones need only have a line.
            EXPECT_GT (layout.getNumLines(), width < 130.0f ? 1 : 0) << why << " at " << width;
            bool whole = false;
            for (int i = 0; i < layout.getNumLines(); ++i)
            {
                // The range counts characters of the laid-out text, which is the converted
                // message, so the line is cut from that and not from the original.
                const auto range = layout.getLine (i).stringRange;
                whole = whole || shown.substring (range.getStart(), range.getEnd()).contains (quote);
            }
            EXPECT_TRUE (whole) << why << " at " << width;
        }
    }
}

// A long text is shortened so that the message stays readable, and the closing quote must survive
// the cut.
TEST_F (EditorFixture, ALongRefusedTextIsEchoedToAWordsEndWithItsClosingQuote)
{
    auto& decay = knobOf (*editor, Param::decay);
    const struct
    {
        // The cut falls within the first 20 characters and, where it can, at the end of a word:
        // "louder than the" has 15, and the next word would pass the limit. A single long word has
        // no such end and is cut at 20. Eleven characters fit as they are.
        const char* typed;
        const char* echoed;
    } cases[] {
        { "louder than the neighbours would like", "'louder than the\u2026'" },
        { "unbelievablyloudandlong", "'unbelievablyloudandl\u2026'" },
        { "a short one", "'a short one'" },
    };
    for (const auto& c : cases)
    {
        decay.getValueFromText (c.typed);
        const auto shown = decay.refusalShown();
        EXPECT_TRUE (shown.startsWith ("Decay needs a number")) << shown;
        // The expected text holds an ellipsis, so it is read as UTF-8 rather than as plain
        // characters.
        EXPECT_TRUE (shown.endsWith (juce::CharPointer_UTF8 (c.echoed))) << shown;
        // On one line of the bubble, whole.
        juce::AttributedString text;
        text.append (unbrokenQuotes (shown), juce::FontOptions (13.0f));
        juce::TextLayout layout;
        layout.createLayoutWithBalancedLineLengths (text, 280.0f);
        // Converted in the same way as the message, for the search line by line below.
        const auto quote = unbrokenQuotes (juce::CharPointer_UTF8 (c.echoed));
        bool whole = false;
        for (int i = 0; i < layout.getNumLines(); ++i)
        {
            const auto range = layout.getLine (i).stringRange;
            whole = whole || unbrokenQuotes (shown).substring (range.getStart(), range.getEnd()).contains (quote);
        }
        EXPECT_TRUE (whole) << shown;
    }
}

TEST_F (EditorFixture, KnobHabitsFromOtherPlugIns)
{
    // Shift-drag and Shift-wheel move a tenth as far; Ctrl-click returns to
    // the default as one gesture; modifiers bring no hidden slow mode.
    auto& e = *editor;
    auto& knob = knobOf (e, Param::decay);
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::commandModifier);
    // Distances are compared as proportions of the knob's travel, because the values themselves
    // need not be spread evenly along it.
    const auto proportion = [&knob] { return knob.valueToProportionOfLength (knob.getValue()); };
    // Presses at the centre, moves up in five equal parts and lets go, then returns how far the
    // knob went. Each call starts from where the last one left the knob.
    const auto dragUp = [&] (juce::ModifierKeys keys, float pixels) {
        const float before = (float) proportion();
        knob.mouseDown (mouseOn (knob, centre, keys));
        for (int i = 1; i <= 5; ++i)
            knob.mouseDrag (mouseOn (knob, centre - juce::Point<float> (0.0f, pixels * (float) i / 5.0f), keys, true));
        knob.mouseUp (mouseOn (knob, centre - juce::Point<float> (0.0f, pixels), keys, true));
        return (float) proportion() - before;
    };

    const float plain = dragUp ({}, 30.0f);
    // The sensitivity is the number of pixels for the knob's full travel, so 30 px must move it by
    // 30 divided by that.
    EXPECT_NEAR (plain, 30.0f / (float) knob.getMouseDragSensitivity(), 0.005f);
    EXPECT_NEAR (dragUp (shift, 30.0f), plain / 10.0f, 0.002f);
    // Shift let go mid-drag: the plain pace from there, with no jump.
    const float start = (float) proportion();
    // The press is plain and the first move has Shift: those 20 px count as 2. The next 20 px
    // without it count in full, which makes 22. A knob that jumped back to the mouse would come to
    // 40.
    knob.mouseDown (mouseOn (knob, centre));
    knob.mouseDrag (mouseOn (knob, centre - juce::Point<float> (0.0f, 20.0f), shift, true));
    knob.mouseDrag (mouseOn (knob, centre - juce::Point<float> (0.0f, 40.0f), {}, true));
    knob.mouseUp (mouseOn (knob, centre - juce::Point<float> (0.0f, 40.0f), {}, true));
    EXPECT_NEAR ((float) proportion() - start, 22.0f / (float) knob.getMouseDragSensitivity(), 0.005f);

    // Ctrl-click: back to the default, one gesture.
    GestureLog log;
    processor.addListener (&log);
    // The move of 40 px after the press must have no effect: the knob stays at the default, 1.4,
    // until the button is up, and the host hears the one gesture.
    knob.mouseDown (mouseOn (knob, centre, ctrl));
    knob.mouseDrag (mouseOn (knob, centre - juce::Point<float> (0.0f, 40.0f), ctrl, true));
    knob.mouseUp (mouseOn (knob, centre, ctrl));
    processor.removeListener (&log);
    EXPECT_NEAR (processor.value (Param::decay), 1.4f, 1e-3f);
    EXPECT_EQ (log.begins[(int) Param::decay], 1);
    EXPECT_EQ (log.ends[(int) Param::decay], 1);

    // The wheel, plain and with Shift (no button down, and each event at its own time).
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.1f;
    int wheelEvents = 0;
    const auto wheelOn = [&] (juce::ModifierKeys keys) {
        // The framework's slider ignores a wheel event that has the same time as the one before
        // it, so each event is made a millisecond later than the last count.
        const auto when = juce::Time::getCurrentTime() + juce::RelativeTime::milliseconds (++wheelEvents);
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, keys, juce::MouseInputSource::defaultPressure,
                                 juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                 juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY, &knob, &knob, when, centre,
                                 when, 0, false);
    };
    // The start is read again before each turn of the wheel, so that both are measured from where
    // the knob then stands.
    const float beforeWheel = (float) proportion();
    knob.mouseWheelMove (wheelOn ({}), wheel);
    const float plainWheel = (float) proportion() - beforeWheel;
    EXPECT_GT (plainWheel, 0.0f);
    const float beforeFine = (float) proportion();
    knob.mouseWheelMove (wheelOn (shift), wheel);
    // Leaves room for the value being rounded to the parameter's step: anything from 8 % to 12 %
    // of the plain turn passes.
    EXPECT_NEAR ((float) proportion() - beforeFine, plainWheel / 10.0f, plainWheel / 50.0f);

    // The linear door slider takes Shift too.
    auto& door = knobOf (e, Param::door);
    const auto doorStart = door.getLocalBounds().getCentre().toFloat();
    door.mouseDown (mouseOn (door, doorStart, shift));
    // Read after the press, so that a jump to the mouse on pressing is not counted as part of the
    // drag.
    const auto doorBefore = door.getValue();
    door.mouseDrag (mouseOn (door, doorStart + juce::Point<float> (40.0f, 0.0f), shift, true));
    door.mouseUp (mouseOn (door, doorStart + juce::Point<float> (40.0f, 0.0f), shift, true));
    // The travel is the slider's width without its value box, and 40 px with Shift count as 4 of
    // it.
    EXPECT_NEAR (door.valueToProportionOfLength (door.getValue()) - door.valueToProportionOfLength (doorBefore),
                 0.1 * 40.0 / (door.getWidth() - door.getTextBoxWidth()), 0.003);
}

// The same habit on the plan: from 0.24 to 0.74 is half its width, a tenth of that is 5 %, and so
// the source goes from 24 to 29.
TEST_F (EditorFixture, HandlesTakeShiftForFineDragging)
{
    auto& e = *editor;
    const auto from = viewOf (e).handlePoint (0.24f, 0.42f);
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    WindowMouse mouse (e);
    mouse.down (from);
    const auto far = viewOf (e).handlePoint (0.74f, 0.42f);
    mouse.drag (far, shift); // half the plan's width, a tenth as far
    EXPECT_NEAR (processor.value (Param::sourceX), 29.0f, 0.2f);
    // The mouse is far ahead of the handle by now. With Shift let go, one more pixel must move the
    // handle by a pixel's worth and not bring it to the mouse at 74.
    mouse.drag (far + juce::Point<float> (0.0f, 1.0f)); // let go: no jump back to the mouse
    EXPECT_NEAR (processor.value (Param::sourceX), 29.0f, 0.2f);
    mouse.up (far);
}

TEST_F (EditorFixture, KnobsMoveWithTheKeyboard)
{
    // Every knob of the window that is its parameter's: Tab reaches its value
    // box, which passes the arrows, Home and End on to the knob; each press
    // is one gesture for the host and one step in the undo history.
    auto& e = *editor;
    int knobs = 0;
    for (auto* c : controlsOf (e))
    {
        auto* knob = dynamic_cast<Knob*> (c);
        // A knob without this callback is passed over, as it is not tied to one parameter that
        // could be looked up below.
        if (knob == nullptr || ! knob->onKeyStep)
            continue;
        ++knobs;
        // The parameter is found by the knob's name, so the name shown and the one in the table
        // have to be the same; its place in the table then gives its number.
        const auto def =
            std::find_if (parameterDefs.begin(), parameterDefs.end(), [&] (const auto& d) { return knob->getName() == d.name; });
        ASSERT_NE (def, parameterDefs.end()) << knob->getName();
        const auto param = (Param) std::distance (parameterDefs.begin(), def);
        juce::Label* box = nullptr;
        // Keeps the first label among the knob's children, which is its value box.
        for (auto* child : knob->getChildren())
            box = box != nullptr ? box : dynamic_cast<juce::Label*> (child);
        ASSERT_NE (box, nullptr) << def->id;
        EXPECT_TRUE (box->getWantsKeyboardFocus()) << def->id;
        // The box has the focus, so the key comes to it first. A false answer is what makes the
        // framework pass it up to the knob.
        EXPECT_FALSE (box->keyPressed (juce::KeyPress (juce::KeyPress::upKey))) << def->id << ": the box keeps the arrow";

        // From the middle of the range.
        set (processor, param, def->min + 0.5f * (def->max - def->min));
        // Writes the value just set into the tree, and then clears the history. In the other order
        // this change would be recorded later and count as an extra step to undo.
        processor.parameterTree().copyState();
        processor.undoHistory().clearUndoHistory();
        GestureLog log;
        processor.addListener (&log);
        const double start = knob->valueToProportionOfLength (knob->getValue());
        EXPECT_TRUE (knob->keyPressed (juce::KeyPress (juce::KeyPress::upKey)));
        // Within the parameter's own step (Output's 0.1 dB is a thousandth of its range).
        const double snap = 0.0025;
        // Read from the processor and not from the knob, so it shows that the press reached the
        // parameter.
        const double afterUp = knob->valueToProportionOfLength (processor.value (param));
        EXPECT_NEAR (afterUp, start + Knob::keyStep, snap) << def->id;
        EXPECT_TRUE (knob->keyPressed (juce::KeyPress (juce::KeyPress::leftKey, juce::ModifierKeys::shiftModifier, 0)));
        const double afterFine = knob->valueToProportionOfLength (processor.value (param));
        EXPECT_LT (afterFine, afterUp) << def->id;
        // Up adds one key step and Shift with left takes a fraction of one away, so the knob ends
        // a little short of the first press. The tolerance covers the parameter's own rounding.
        EXPECT_NEAR (afterFine, start + Knob::keyStep * (1.0 - Knob::fineFactor), snap) << def->id;
        EXPECT_TRUE (knob->keyPressed (juce::KeyPress (juce::KeyPress::endKey)));
        // End goes to the exact maximum, whatever the step.
        EXPECT_FLOAT_EQ (processor.value (param), def->max) << def->id;
        processor.removeListener (&log);
        // Up, fine left and End: three presses, three gestures, none joined with its neighbour.
        EXPECT_EQ (log.begins[(int) param], 3) << def->id;
        EXPECT_EQ (log.ends[(int) param], 3) << def->id;
        // Three presses, three steps back.
        for (int i = 0; i < 3; ++i)
            processor.undo();
        EXPECT_NEAR (knob->valueToProportionOfLength (processor.value (param)), start, 1.0e-4) << def->id;
        // With three steps taken back and none left, each press made one step and no more.
        EXPECT_FALSE (processor.undoHistory().canUndo()) << def->id;
        // Comes after the log is off and the undo steps are counted, so this press does not
        // disturb either.
        EXPECT_TRUE (knob->keyPressed (juce::KeyPress (juce::KeyPress::homeKey)));
        EXPECT_FLOAT_EQ (processor.value (param), def->min) << def->id;
        EXPECT_FALSE (knob->keyPressed (juce::KeyPress ('a'))) << def->id;
    }
    // Makes sure that the loop found the knobs at all, since with none it would pass unnoticed.
    EXPECT_GT (knobs, 10);
}

// Sends keys through the window's peer, the way real ones arrive, so that the framework's own
// choice of the focused component is tested too.
TEST_F (EditorFixture, SpacePressesTheFocusedButtonAndHoldsBloom)
{
    auto& e = *editor;
    // Keyboard focus needs a window with a peer, so the editor goes on the desktop first and is
    // given time to appear.
    e.addToDesktop (0);
    e.setVisible (true);
    runMessagesFor (100);
    auto* peer = e.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto space = juce::KeyPress (juce::KeyPress::spaceKey);

    auto& bypass = buttonTitled (headerOf (e), "Bypass");
    bypass.grabKeyboardFocus();
    ASSERT_TRUE (bypass.hasKeyboardFocus (false));
    EXPECT_FALSE (processor.isOn (Param::bypass));
    peer->handleKeyPress (space);
    // Messages are run before the check, for a click that is posted rather than made within the
    // key press.
    runMessagesFor (50);
    EXPECT_TRUE (processor.isOn (Param::bypass));
    // Return works like Space: the second press switches Bypass off again.
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    runMessagesFor (50);
    EXPECT_FALSE (processor.isOn (Param::bypass));

    // Bloom swells while its key is held, and lets go with it.
    auto& bloom = buttonTitled (stripOf (e), "Bloom");
    bloom.grabKeyboardFocus();
    ASSERT_TRUE (bloom.hasKeyboardFocus (false));
    peer->handleKeyPress (space);
    peer->handleKeyPress (space); // the key's repeat
    // The repeat must neither let go nor toggle; a held key looks like a series of presses.
    EXPECT_TRUE (processor.isOn (Param::bloom));
    // Long enough for a button that only flashes down for a moment on a key press to have come up
    // again.
    runMessagesFor (200);
    EXPECT_TRUE (processor.isOn (Param::bloom)) << "let go while still held";
    // Tells the window that a key has gone up. Bloom has to be off directly after it, without any
    // messages run.
    peer->handleKeyUpOrDown (false);
    EXPECT_FALSE (processor.isOn (Param::bloom));
    e.removeFromDesktop();
}

TEST_F (EditorFixture, TabGoesThroughThePartsInOrder)
{
    // Part by part, as the README says: the header, the preset row, the
    // stage, the door panel, the knobs' value boxes, the strip, the footer.
    auto& e = *editor;
    // Controls with a title are compared by name and order. The knobs' value boxes have none and
    // are only counted, so their place among the others is not checked here.
    juce::StringArray titled;
    int valueBoxes = 0;
    for (auto* c : e.createKeyboardFocusTraverser()->getAllComponents (&e))
        if (c->getTitle().isNotEmpty())
            titled.add (c->getTitle());
        else if (dynamic_cast<juce::Label*> (c) != nullptr && dynamic_cast<juce::Slider*> (c->getParentComponent()) != nullptr)
            ++valueBoxes;
    // The list holds Undo and Redo even though they may be disabled, as it is the order of all the
    // components that is asked for. The two handles follow View, because they belong to the same
    // part.
    const juce::StringArray expected { "Settings",
                                       "Shuffle Colors",
                                       "Bypass",
                                       "Lock Mix",
                                       "Lock Output",
                                       "Previous Preset",
                                       "Next Preset",
                                       "Preset",
                                       "Save",
                                       "Load",
                                       "Undo",
                                       "Redo",
                                       "A",
                                       "B",
                                       "Copy A to B",
                                       "View",
                                       "Source position",
                                       "Listener position",
                                       "Room",
                                       "Adjacent Room",
                                       "Freeze",
                                       "Bloom",
                                       "Clear",
                                       "Auto Gain",
                                       "Glasswing Studios",
                                       "About" };
    EXPECT_EQ (titled, expected) << titled.joinIntoString (" | ");
    // The door slider, the knob row's nine and the strip's three.
    EXPECT_EQ (valueBoxes, 13);
}

TEST_F (EditorFixture, EveryControlSaysWhatItDoes)
{
    // Each part's controls, by the names a screen reader speaks, with their tooltips.
    auto& e = *editor;
    // The full wording is compared, so a changed tooltip has to be changed here as well. The names
    // are those a control has before its text changes: Bypass, for one, can read "Bypassed" on its
    // face.
    const std::pair<const char*, const char*> table[] {
        { "Size", "Sets the size of the room and the time it takes for reflections to arrive." },
        { "Clutter", "Adds scattered bounces and softens the strongest reflections." },
        { "Crooked", "Varies reflection and delay timing to give the room an irregular shape." },
        { "Reflection", "Raises the early bounces independently of the reverb tail." },
        { "Damp", "Softens high frequencies as sound travels around the room." },
        { "Decay", "Sets how long the reverb lingers after the source stops." },
        { "Width", "Sets how wide the room reflections and tail sound in stereo." },
        { "Mix", "Blends the original recording with the room sound." },
        { "Open Door", "Controls how much sound travels between the main and adjacent rooms." },
        { "High Pass", "Cuts low frequencies from the room sound." },
        { "Low Pass", "Cuts high frequencies from the room sound." },
        { "Output", "Adjusts the final output level." },
        { "Distance", "Moves the listener closer to or farther from the source and changes the balance of direct and room sound." },
        { "Room", "Chooses the room containing the source and listener." },
        { "Adjacent Room", "Chooses the room on the other side of the door." },
        { "View", "Switches between the room drawing, early reflection map, and decay target." },
        { "Preset", "Loads a factory or saved user preset." },
        { "Previous Preset", "Loads the previous preset." },
        { "Next Preset", "Loads the next preset." },
        { "Save", "Saves the current settings and adds them to User Presets." },
        { "Load", "Opens a Hearthvane preset file." },
        { "Undo", "Undoes the last edit." },
        { "Redo", "Redoes the last undone edit." },
        { "A", "Switches to settings slot A." },
        { "B", "Switches to settings slot B." },
        { "Copy A to B", "Copies the settings from A into B." },
        { "Freeze", "Holds the current tail and stops sending new sound into the rooms." },
        { "Bloom", "Hold to swell and extend the reverb tail." },
        { "Clear", "Empties both rooms and releases Freeze." },
        { "Auto Gain", "Compensates for level changes when blending the recording with the room." },
        { "Lock Mix", "Keeps your Mix setting when you load a preset." },
        { "Lock Output", "Keeps your Output setting when you load a preset." },
        { "Bypass", "Switches the effect in or out for comparison." },
        { "Settings", "Opens palette, motion, and preset-folder options." },
        { "Shuffle Colors", "Changes the color palette." },
        { "About", "Opens information about Hearthvane and Glasswing Studios." },
        { "Glasswing Studios", "Opens the Glasswing Studios website." },
    };
    for (const auto& [title, tooltip] : table)
    {
        // Null both when no control has the title and when the one found can carry no tooltip;
        // either way the name is reported.
        auto* control = dynamic_cast<juce::SettableTooltipClient*> (findTitled (e, title));
        ASSERT_NE (control, nullptr) << title;
        EXPECT_EQ (control->getTooltip(), tooltip) << title;
    }
}

// Takes two pictures of the window for each stop, one with no focus anywhere and one with the
// focus on that control, and asks only that they differ. How the focus is marked is left to the
// control.
TEST_F (EditorFixture, EveryTabStopShowsItsFocus)
{
    // Each control Tab reaches, with focus and without, as the window paints it.
    auto& e = *editor;
    e.addToDesktop (0);
    e.setVisible (true);
    runMessagesFor (100);
    // Stops at the first pixel that differs, since a yes or no is enough. Both pictures are of the
    // same window at the same size.
    const auto differs = [] (const juce::Image& a, const juce::Image& b) {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return true;
        return false;
    };
    // The window's first tick settles what is enabled (Undo with no history is not).
    e.timerCallback();
    runMessagesFor (20);
    int stops = 0;
    for (auto* c : e.createKeyboardFocusTraverser()->getAllComponents (&e))
    {
        // A disabled control is no Tab stop while it stays so.
        if (! c->isEnabled())
            continue;
        // Clears the focus first, so the picture without it does not show the mark of the stop
        // before.
        e.unfocusAllComponents();
        runMessagesFor (10);
        const auto without = e.createComponentSnapshot (e.getLocalBounds());
        // Other tests' windows on the shared display may take the X focus
        // away for a moment: the picture counts only while this one has it.
        juce::Image with;
        // Tries up to 50 times with 10 ms of messages between, and ends as soon as a picture has
        // been kept.
        for (int attempt = 0; attempt < 50 && ! with.isValid(); ++attempt)
        {
            c->grabKeyboardFocus();
            runMessagesFor (10);
            if (! c->hasKeyboardFocus (false))
                continue;
            auto shot = e.createComponentSnapshot (e.getLocalBounds());
            // Asked again after the picture is taken: the focus may have gone while it was being
            // painted, and such a picture would wrongly show no mark.
            if (c->hasKeyboardFocus (false))
                with = shot;
        }
        ASSERT_TRUE (with.isValid()) << "never had the focus: " << c->getTitle();
        EXPECT_TRUE (differs (without, with)) << "no mark of focus on " << (c->getTitle().isNotEmpty() ? c->getTitle() : c->getName());
        ++stops;
    }
    // The tab order has 26 titled controls and 13 value boxes, 39 in all; more than 30 leaves room
    // for those that are disabled.
    EXPECT_GT (stops, 30);
    e.removeFromDesktop();
}
