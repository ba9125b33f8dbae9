#include "editor/Editor.h"

#include <cmath>

namespace hearthvane
{

// A control's picture together with the window's own drawing beneath it,
// kept and copied while neither changes. Copying the whole picture, not the
// control alone over the window, gives the same pixels as drawing both:
// anti-aliased edges blend onto the same colours.
class Editor::ControlImage : public juce::CachedComponentImage
{
public:
    ControlImage (Editor& e, juce::Component& c) : editor (e), control (c) {}

    void paint (juce::Graphics& g) override
    {
        const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
        // At a fractional scale the control's corner may fall between device
        // pixels, where no copy matches; a faded control is drawn faded, and
        // one reaching outside the window as the window clips it.
        if (! editor.controlImagesCached || ! juce::exactlyEqual (scale, std::round (scale)) || scale < 1.0f
            || control.getParentComponent() != &editor || control.getAlpha() < 1.0f
            || ! editor.getLocalBounds().contains (control.getBounds()))
        {
            control.paintEntireComponent (g, false);
            return;
        }

        const auto& layer = editor.controlLayerAt (scale);
        const auto bounds = control.getBounds();
        if (! image.isValid() || bounds != drawnBounds || drawnLayer != editor.controlLayerNumber)
        {
            juce::Graphics lg (layer);
            lg.addTransform (juce::AffineTransform::scale (scale));
            lg.reduceClipRegion (bounds);
            editor.paint (lg);
            lg.setOrigin (bounds.getPosition());
            control.paintEntireComponent (lg, false);
            // Copying from a window-sized image would cost as much as the window.
            image = layer.getClippedImage (bounds * juce::roundToInt (scale));
            drawnBounds = bounds;
            drawnLayer = editor.controlLayerNumber;
        }

        drawAtScale (g, image, {}, scale);
    }

    bool invalidateAll() override
    {
        image = {};
        return true;
    }

    bool invalidate (const juce::Rectangle<int>&) override { return invalidateAll(); }
    void releaseResources() override { invalidateAll(); }

private:
    Editor& editor;
    juce::Component& control;
    juce::Image image;
    juce::Rectangle<int> drawnBounds;
    int drawnLayer = 0;
};

const juce::Image& Editor::controlLayerAt (float scale)
{
    const auto s = juce::roundToInt (scale);
    if (controlLayer.getWidth() != getWidth() * s || controlLayer.getHeight() != getHeight() * s)
    {
        controlLayer = juce::Image (juce::Image::RGB, getWidth() * s, getHeight() * s, false);
        ++controlLayerNumber;
    }
    return controlLayer;
}

void Editor::cacheControlImages()
{
    // The view menu lies on the stage, which repaints while it animates.
    for (auto* child : getChildren())
        if ((dynamic_cast<juce::Button*> (child) != nullptr || dynamic_cast<juce::Slider*> (child) != nullptr
             || dynamic_cast<juce::ComboBox*> (child) != nullptr)
            && child != &viewBox)
            child->setCachedComponentImage (new ControlImage (*this, *child));
}

void Editor::invalidateControlImages (juce::Rectangle<int> area)
{
    for (auto* child : getChildren())
        if (auto* cached = dynamic_cast<ControlImage*> (child->getCachedComponentImage()))
            if (child->getBounds().intersects (area))
                cached->invalidateAll();
}

} // namespace hearthvane
