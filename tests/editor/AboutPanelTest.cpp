// The About panel: its tip code and the maker's logo.
#include "editor/AboutPanel.h"
#include "editor/PresetFixture.h"

using namespace hearthvane;
using namespace testing_support;

// The panel is drawn off screen and its code read back by a separate program, so the test covers
// the drawn picture and not just the text that went into it.
TEST_F (PresetFixture, AboutPanelQrCodeDecodesToTheTipPage)
{
    AboutPanel panel (palettes[2]);
    const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (5, 5), palettes[2].background);
    for (int i = 0; i < 8; ++i) // the quiet zone is white
        EXPECT_EQ (image.getPixelAt (526 + i, 377 + i), juce::Colours::white);

    // Decode the code as drawn, enlarged so that every module is a clear block.
    const auto qr = image.getClippedImage ({ 526, 377, 74, 74 }).rescaled (296, 296, juce::Graphics::lowResamplingQuality);
    const auto png = scratch().getChildFile ("qr.png");
    {
        // The inner scope closes the stream, so the whole file is on disk before zbarimg opens it.
        juce::FileOutputStream out (png);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (qr, out));
    }
    juce::ChildProcess zbar;
    ASSERT_TRUE (zbar.start (juce::StringArray { "zbarimg", "--quiet", "--raw", png.getFullPathName() }, juce::ChildProcess::wantStdOut))
        << "zbarimg (zbar-tools) is needed";
    const auto decoded = zbar.readAllProcessOutput().trim();
    EXPECT_EQ (decoded, "https://glasswing.example/tip");
}

// The logo must come out narrower than 600 pixels yet still wider than 100. Bytes that are no
// picture, and a picture with no dark stroke, both give an invalid image.
TEST (AboutLogo, MaskIsCroppedToTheDarkStrokes)
{
    const auto logo = makeLogoImage();
    ASSERT_TRUE (logo.isValid());
    EXPECT_LT (logo.getWidth(), 600);
    EXPECT_GT (logo.getWidth(), 100);

    const char garbage[] = "not a picture";
    EXPECT_FALSE (makeLogoImage (garbage, sizeof (garbage)).isValid());

    // All white, and encoded as a JPEG first because makeLogoImage takes the bytes of a picture
    // file.
    juce::Image white (juce::Image::RGB, 40, 40, true);
    white.clear (white.getBounds(), juce::Colours::white);
    juce::MemoryOutputStream jpeg;
    juce::JPEGImageFormat().writeImageToStream (white, jpeg);
    EXPECT_FALSE (makeLogoImage (jpeg.getData(), jpeg.getDataSize()).isValid());
}
