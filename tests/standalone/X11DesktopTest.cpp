// The XSETTINGS data a settings manager serves, read as untrusted bytes.
#include "standalone/X11Desktop.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using hearthvane::fittingScale;
using hearthvane::xftScaleIn;
using hearthvane::xsettingsScaleIn;

namespace
{
// Settings in the manager's wire format, in either byte order.
struct Settings
{
    bool bigEndian = false;
    std::vector<unsigned char> bytes;
    // Counts the settings added so far; data() writes it into the header.
    std::uint32_t count = 0;

    void card (std::uint32_t v, int size)
    {
        // Emits the low `size` bytes of v. For 0x0102 in two bytes, big-endian shifts by 8 then 0
        // and gives 01 02; little-endian gives 02 01.
        for (int i = 0; i < size; ++i)
            bytes.push_back ((unsigned char) (v >> (8 * (bigEndian ? size - 1 - i : i))));
    }
    // Writes what both kinds of setting share: type, a spare byte, name length, name, padding and
    // a four-byte serial of zero. The caller must append the value straight after it.
    void name (unsigned char type, const std::string& n)
    {
        bytes.push_back (type);
        bytes.push_back (0);
        card ((std::uint32_t) n.size(), 2);
        bytes.insert (bytes.end(), n.begin(), n.end());
        // The length above excludes this padding. Aligning within `bytes` alone is enough, because
        // the header put in front is 12 bytes, itself a multiple of four.
        while (bytes.size() % 4 != 0)
            bytes.push_back (0);
        card (0, 4);
        ++count;
    }
    Settings& integer (const std::string& n, std::int32_t v)
    {
        name (0, n);
        // The cast keeps the bit pattern, so a negative value such as -5 travels as two's
        // complement.
        card ((std::uint32_t) v, 4);
        return *this;
    }
    Settings& text (const std::string& n, const std::string& v)
    {
        name (1, n);
        card ((std::uint32_t) v.size(), 4);
        bytes.insert (bytes.end(), v.begin(), v.end());
        while (bytes.size() % 4 != 0)
            bytes.push_back (0);
        return *this;
    }
    // Builds the header last, when the count is known, and leaves this object unchanged. The
    // borrowed Settings serves only for its card(), so the header's numbers follow the same byte
    // order as the body.
    std::vector<unsigned char> data() const
    {
        Settings header { bigEndian, {}, 0 };
        header.bytes = { (unsigned char) (bigEndian ? 1 : 0), 0, 0, 0 };
        header.card (7, 4);
        header.card (count, 4);
        header.bytes.insert (header.bytes.end(), bytes.begin(), bytes.end());
        return header.bytes;
    }
};

std::optional<double> scaleOf (const std::vector<unsigned char>& d) { return xsettingsScaleIn (d.data(), d.size()); }
} // namespace

TEST (XSettings, TheScaleIsTheScalingFactorElseTheDpi)
{
    for (const bool big : { false, true })
    {
        Settings both { big };
        // The DPI is in 1024ths: 147456 / 1024 / 96 = 1.5. The factor says 2, so the result shows
        // which one won, although the DPI comes first. The text in front makes the reader step
        // over a padded name and value.
        both.text ("Net/ThemeName", "Adwaita").integer ("Xft/DPI", 147456).integer ("Gdk/WindowScalingFactor", 2);
        EXPECT_EQ (scaleOf (both.data()), 2.0) << big;

        Settings dpiOnly { big };
        dpiOnly.integer ("Xft/DPI", 147456);
        EXPECT_EQ (scaleOf (dpiOnly.data()), 1.5) << big;

        Settings neither { big };
        neither.text ("Net/ThemeName", "Adwaita");
        EXPECT_FALSE (scaleOf (neither.data()).has_value()) << big;

        // Read however large (the window bounds it); no scale from nothing positive.
        Settings absurd { big };
        absurd.integer ("Gdk/WindowScalingFactor", 1000000000).integer ("Xft/DPI", -5);
        EXPECT_EQ (scaleOf (absurd.data()), 1.0e9) << big;
        Settings none { big };
        none.integer ("Gdk/WindowScalingFactor", 0).integer ("Xft/DPI", -5);
        EXPECT_FALSE (scaleOf (none.data()).has_value()) << big;
    }
}

TEST (XSettings, CutOrDamagedDataIsNeverReadPastItsEnd)
{
    Settings s;
    // Both settings mean 2.0 (196608 / 1024 / 96 = 2), so a cut that loses the factor but keeps
    // the DPI may still only answer 2.0 or nothing.
    s.text ("Net/ThemeName", "Adwaita").integer ("Xft/DPI", 196608).integer ("Gdk/WindowScalingFactor", 2);
    const auto whole = s.data();
    // Every cut: the address sanitizer sees any read past the end.
    for (size_t n = 0; n < whole.size(); ++n)
    {
        // Copied into a vector of its own, so the memory really ends at the cut; a shorter length
        // over `whole` would leave readable bytes behind it.
        const std::vector<unsigned char> cut (whole.begin(), whole.begin() + (long) n);
        const auto scale = scaleOf (cut);
        EXPECT_TRUE (! scale.has_value() || *scale == 2.0) << n;
    }
    // A count far larger than the data, a name longer than the data, an unknown type.
    auto lying = whole;
    // Bytes 8 to 11 hold the count, little-endian here, so 3 becomes 65535. The reader has to stop
    // at the end of the data and keep the scale it found.
    lying[8] = 0xff;
    lying[9] = 0xff;
    EXPECT_EQ (scaleOf (lying), 2.0);
    auto longName = whole;
    // The first setting starts at byte 12 and its name length at 14, which now reads 0x7fff, or
    // 32767. No later setting can be located, so there is no scale.
    longName[14] = 0xff;
    longName[15] = 0x7f;
    EXPECT_FALSE (scaleOf (longName).has_value());
    auto unknownType = whole;
    // Only types 0 and 1 are written above. The bad setting comes first, and the good ones behind
    // it are given up with it.
    unknownType[12] = 9;
    EXPECT_FALSE (scaleOf (unknownType).has_value());
    auto badOrder = whole;
    badOrder[0] = 7;
    EXPECT_FALSE (scaleOf (badOrder).has_value());
    EXPECT_FALSE (xsettingsScaleIn (nullptr, 100).has_value());
}

TEST (DesktopScale, TheWindowOpensAtTheLargestScaleAtWhichItFits)
{
    // A 1920 x 1200 screen with a panel, and a window no smaller than 832 x 668.
    const juce::Rectangle<int> screen (0, 64, 1920, 1136);
    // The height decides: 1136 / 668 is about 1.70 while 1920 / 832 is about 2.31. A desktop scale
    // of 2 therefore opens at 1.5, not at 1.70, so the result is a step below the exact fit.
    const juce::Point<int> smallest (832, 668);
    struct Case
    {
        double desktop, opens;
    };
    for (const auto& c : { Case { 1.0, 1.0 }, Case { 1.5, 1.5 }, Case { 0.75, 0.75 }, Case { 2.0, 1.5 }, Case { 10.0, 1.5 },
                           Case { 1000.0, 1.5 }, Case { 1.0e9, 1.5 }, Case { 0.0, 1.0 }, Case { -3.0, 1.0 },
                           Case { std::numeric_limits<double>::infinity(), 1.0 }, Case { std::numeric_limits<double>::quiet_NaN(), 1.0 } })
        EXPECT_EQ (fittingScale (c.desktop, screen, smallest), c.opens) << c.desktop;
    // A screen too small even at 1: the window draws smaller there, at 1.
    EXPECT_EQ (fittingScale (3.0, { 800, 600 }, smallest), 1.0);
    // The floor of 1 applies only to shrinking for the screen; a desktop that asks for less than 1
    // keeps its own scale.
    EXPECT_EQ (fittingScale (0.5, { 800, 600 }, smallest), 0.5);
}

TEST (XResources, AnyXftDpiOpensTheWindowInsideTheScreen)
{
    // The dpi as a desktop writes it, however large, and what no desktop
    // means: the window opens at the desktop's scale, or the largest that fits.
    const juce::Rectangle<int> screen { 1920, 1200 };
    // Here 1200 / 610 is about 1.97, and the largest scale expected below is 1.75.
    const juce::Point<int> smallest { 830, 610 };
    const struct
    {
        const char* resources;
        // The dpi over 96, held at 64: 961 gives about 10.01, but 9600 would give 100 and is cut.
        // Empty means the text yields no usable scale.
        std::optional<double> scale;
        double opens;
    } cases[] {
        { "Xft.dpi:\t192", 2.0, 1.75 },
        { "Xft.antialias: 1\nXft.dpi: 144\n", 1.5, 1.5 },
        { "Xft.dpi: 961", 961.0 / 96.0, 1.75 },
        { "Xft.dpi: 9600", 64.0, 1.75 },
        { "Xft.dpi: 96000", 64.0, 1.75 },
        { "Xft.dpi: 1e308", 64.0, 1.75 },
        { "Xft.dpi: inf", 64.0, 1.75 },
        { "Xft.dpi: -96", std::nullopt, 1.0 },
        { "Xft.dpi: nan", std::nullopt, 1.0 },
        { "Xft.dpi: 20", std::nullopt, 1.0 },
        { "Xft.dpi: ninety-six", std::nullopt, 1.0 },
        { "Xft.dpi: 96 dpi", std::nullopt, 1.0 },
        { "Xft.dpi:", std::nullopt, 1.0 },
        { "Xft.hinting: 1", std::nullopt, 1.0 },
    };
    for (const auto& c : cases)
    {
        const auto scale = xftScaleIn (juce::String::fromUTF8 (c.resources));
        EXPECT_EQ (scale.has_value(), c.scale.has_value()) << c.resources;
        // Both must hold a value before either is dereferenced; a mismatch has already been
        // reported above.
        if (scale.has_value() && c.scale.has_value())
            EXPECT_DOUBLE_EQ (*scale, *c.scale) << c.resources;
        // No scale counts as 1, so unusable text opens the window at its plain size.
        EXPECT_EQ (fittingScale (scale.value_or (1.0), screen, smallest), c.opens) << c.resources;
    }
}
