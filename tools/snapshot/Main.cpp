// Writes pictures of the editor, opened on an in-process processor, for
// looking at: every size limit, every palette, every room and view, the door
// with sound behind it and the meters clipping.
#include "editor/Editor.h"

#include <cstdio>
#include <random>

using namespace hearthvane;

namespace
{
void set (Processor& p, Param id, float plainValue)
{
    auto& param = p.parameter (id);
    param.setValueNotifyingHost (param.convertTo0to1 (plainValue));
}

// Plays a second of noise at the given level so that meters and glows have something to show.
void play (Processor& p, float level)
{
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> dist (-level, level);
    juce::MidiBuffer midi;
    for (int block = 0; block < 94; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, dist (rng));
        p.processBlock (buffer, midi);
    }
}

struct Scene
{
    juce::String name;
    int width = Editor::defaultWidth, height = Editor::defaultHeight;
    int palette = 0;
    int view = Editor::roomViewId;
    std::vector<std::pair<Param, float>> settings {};
    float inputLevel = 0.0f;
};

bool write (const juce::File& folder, const Scene& scene)
{
    Processor processor;
    for (const auto& [id, value] : scene.settings)
        set (processor, id, value);
    if (scene.inputLevel > 0.0f)
        play (processor, scene.inputLevel);

    Editor editor (processor);
    editor.palette = scene.palette;
    editor.applyPalette();
    editor.viewBox.setSelectedId (scene.view, juce::sendNotificationSync);
    editor.motionPhase = 0.3f;
    editor.setSize (scene.width, scene.height);
    editor.syncDistance();

    const auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    const auto file = folder.getChildFile (scene.name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    const bool ok = out.openedOk() && png.writeImageToStream (image, out);
    std::printf ("%s %s\n", ok ? "wrote" : "FAILED", file.getFullPathName().toRawUTF8());
    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    // The editor's settings file goes to a scratch home, not the user's.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "snapshots");
    folder.createDirectory();

    std::vector<Scene> scenes;
    scenes.push_back ({ "editor-default" });
    scenes.push_back ({ "editor-minimum", Editor::minimumWidth, Editor::minimumHeight });
    scenes.push_back ({ "editor-maximum", Editor::maximumWidth, Editor::maximumHeight });
    for (int p = 1; p < numPalettes; ++p)
        scenes.push_back ({ "editor-palette-" + juce::String (p), Editor::defaultWidth, Editor::defaultHeight, p });
    for (int room = 0; room < numRooms; ++room)
    {
        Scene s { "room-" + juce::String (roomNames[(size_t) room]).toLowerCase() };
        s.settings = { { Param::room, (float) room }, { Param::clutter, 100.0f } };
        s.inputLevel = 0.2f;
        scenes.push_back (s);
    }
    scenes.push_back ({ "view-reflection", Editor::defaultWidth, Editor::defaultHeight, 0, Editor::reflectionViewId });
    scenes.push_back ({ "view-decay", Editor::defaultWidth, Editor::defaultHeight, 0, Editor::decayViewId });
    {
        Scene s { "door-half-open" };
        s.settings = { { Param::door, 50.0f }, { Param::adjacent, 3.0f } };
        s.inputLevel = 0.5f;
        scenes.push_back (s);
    }
    {
        Scene s { "meters-clipping" };
        s.settings = { { Param::output, 12.0f }, { Param::mix, 100.0f } };
        s.inputLevel = 1.2f;
        scenes.push_back (s);
    }

    bool ok = true;
    for (const auto& s : scenes)
        ok = write (folder, s) && ok;
    juce::DeletedAtShutdown::deleteAll();
    return ok ? 0 : 1;
}
