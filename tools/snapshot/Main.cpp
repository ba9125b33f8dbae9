// Writes pictures of the editor, opened on an in-process processor, for
// looking at: every size limit, every palette, every room and view, the door
// with sound behind it, the meters clipping, and keyboard focus.
#include "editor/AboutPanel.h"
#include "editor/Editor.h"
#include "editor/SettingsStore.h"
#include "presets/PresetFiles.h"
#include "tests/support/DesktopAtoms.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>

using namespace hearthvane;

namespace
{
// The value is given in the parameter's own range, so a door at 50 is passed as 50 and not as 0.5.
void set (Processor& p, Param id, float plainValue)
{
    auto& param = p.parameter (id);
    // Host notification takes a value from 0 to 1, so the plain value goes through the parameter's
    // own conversion first.
    param.setValueNotifyingHost (param.convertTo0to1 (plainValue));
}

// Plays a second of noise at the given level so that meters and glows have something to show.
void play (Processor& p, float level)
{
    p.prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> buffer (2, 512);
    // The seed is fixed, so repeated runs feed the processor the same noise and their pictures can
    // be compared.
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> dist (-level, level);
    juce::MidiBuffer midi;
    // 94 blocks of 512 samples make 48128, just over one second at 48000 Hz.
    for (int block = 0; block < 94; ++block)
    {
        // The processor works in place, so the buffer is refilled each time; otherwise the next
        // block would process its own output again.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, dist (rng));
        p.processBlock (buffer, midi);
    }
}

// Scenes are built by position in main, so the order of these fields matters, and a new one
// belongs at the end.
struct Scene
{
    juce::String name;
    int width = windowSize::defaultWidth, height = windowSize::defaultHeight;
    int palette = 0;
    int view = roomViewId;
    std::vector<std::pair<Param, float>> settings {};
    // Peak of the noise played before the picture is taken; at zero no audio is processed.
    float inputLevel = 0.0f;
};

bool writePng (const juce::File& file, const juce::Image& image)
{
    // A FileOutputStream opens an existing file at its end, so an old picture has to go first or
    // the new one would be appended to it.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    const bool ok = out.openedOk() && png.writeImageToStream (image, out);
    std::printf ("%s %s\n", ok ? "wrote" : "FAILED", file.getFullPathName().toRawUTF8());
    return ok;
}

// A control of the window by the name a screen reader speaks for it.
template <typename Control = juce::Component>
Control& titled (juce::Component& within, const juce::String& title)
{
    std::function<juce::Component*(juce::Component&)> find = [&] (juce::Component& c) -> juce::Component* {
        for (auto* child : c.getChildren())
        {
            if (child->getTitle() == title)
                return child;
            if (auto* found = find (*child))
                return found;
        }
        return nullptr;
    };
    return *dynamic_cast<Control*> (find (within));
}

// A popup menu as the window's look and feel draws it, entry by entry,
// under the button or box it opens from.
struct MenuEntry
{
    juce::String text;
    bool heading = false, ticked = false, highlighted = false;
};

// Paints the menu onto a snapshot of the editor, since a real popup would not be part of it.
// Entries are measured first, because the background needs the full size before any entry is
// drawn.
juce::Image drawMenuBelow (Editor& editor, juce::Component& anchor, const std::vector<MenuEntry>& entries)
{
    auto image = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    auto& face = editor.getLookAndFeel();
    // The menu is at least as wide as its anchor. The 4 pixels are 2 above and 2 below the
    // entries: three entries 20 high give a height of 64, starting at 2, 22 and 42.
    int width = anchor.getWidth(), height = 4;
    std::vector<int> heights;
    for (const auto& e : entries)
    {
        int w = 0, h = 0;
        face.getIdealPopupMenuItemSize (e.text, false, -1, w, h);
        width = juce::jmax (width, w + 20);
        heights.push_back (h);
        height += h;
    }
    juce::Graphics g (image);
    // Moves the origin to 2 pixels below the anchor's bottom left corner, in editor coordinates,
    // so the drawing below can start from zero.
    g.setOrigin (editor.getLocalArea (&anchor, anchor.getLocalBounds()).getBottomLeft().translated (0, 2));
    g.reduceClipRegion (0, 0, width, height);
    face.drawPopupMenuBackground (g, width, height);
    int y = 2;
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const juce::Rectangle<int> area (0, y, width, heights[i]);
        if (entries[i].heading)
            face.drawPopupMenuSectionHeader (g, area, entries[i].text);
        else
            face.drawPopupMenuItem (g, area, false, true, entries[i].highlighted, entries[i].ticked, false, entries[i].text, {}, nullptr,
                                    nullptr);
        y += heights[i];
    }
    return image;
}

bool writeMenus (const juce::File& folder)
{
    // A few user presets, one of them saved outside the presets folder.
    const auto presets = getUserPresetsFolder();
    for (auto* name : { "Drum Room Ambience", "Late Night Vocal", "Porch Swing" })
        presets.getChildFile (juce::String (name) + presetFileExtension)
            .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<HearthvaneState/>");

    Processor processor;
    Editor editor (processor);
    // The list as it is when the menu opens, with the presets just written.
    dynamic_cast<PresetRow*> (editor.findChildWithID (PresetRow::componentId))->refreshPresetMenu ({});
    auto& menu = titled<juce::ComboBox> (editor, "Preset");
    menu.setSelectedItemIndex (11, juce::dontSendNotification);

    std::vector<MenuEntry> list;
    list.push_back ({ "Factory Presets", true });
    for (int i = 0; i < menu.getNumItems(); ++i)
    {
        if (i == 10)
            list.push_back ({ "User Presets", true });
        list.push_back ({ menu.getItemText (i), false, i == 11, i == 4 });
    }
    bool ok = writePng (folder.getChildFile ("menu-presets.png"), drawMenuBelow (editor, menu, list));

    const std::vector<MenuEntry> settings {
        { "Previous Palette" },
        { "Default Palette" },
        { "Reduced Motion", false, true, true },
        { "Open User Presets Folder" },
    };
    ok = writePng (folder.getChildFile ("menu-settings.png"), drawMenuBelow (editor, titled (editor, "Settings"), settings)) && ok;
    return ok;
}

// The mark of keyboard focus, in every palette, on controls of each kind: a
// box, a standard and a flat button, a knob's value box, the maker's link. The window is on
// the (virtual) desktop, as focus needs a window.
bool writeFocus (const juce::File& folder)
{
    bool ok = true;
    for (int palette = 0; palette < numPalettes; ++palette)
    {
        UserSettings().update ([palette] (juce::PropertiesFile& settings) { settings.setValue ("palette", palette); });
        Processor processor;
        Editor editor (processor);
        editor.setOpaque (true);
        editor.addToDesktop (0);
        editor.setVisible (true);
        editor.timerCallback();
        juce::Component* valueBox = nullptr;
        for (auto* child : titled (editor, "Decay").getChildren())
            valueBox = dynamic_cast<juce::Label*> (child) != nullptr ? child : valueBox;
        const std::pair<const char*, juce::Component*> controls[] { { "preset-menu", &titled (editor, "Preset") },
                                                                    { "room-box", &titled (editor, "Room") },
                                                                    { "bypass", &titled (editor, "Bypass") },
                                                                    { "freeze", &titled (editor, "Freeze") },
                                                                    { "decay-value", valueBox },
                                                                    { "maker-link", &titled (editor, "Glasswing Studios") } };
        for (const auto& [name, control] : controls)
        {
            if (control == nullptr)
                continue;
            control->grabKeyboardFocus();
            ok = writePng (folder.getChildFile (juce::String ("focus-") + name + "-palette-" + juce::String (palette) + ".png"),
                           editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f))
                && ok;
        }
        editor.removeFromDesktop();
    }
    return ok;
}

bool writeAbout (const juce::File& folder, int palette)
{
    // Nothing here sizes the panel, so its bounds are those it gives itself on construction.
    AboutPanel panel (palettes[(size_t) palette]);
    return writePng (folder.getChildFile ("about-palette-" + juce::String (palette) + ".png"),
                     panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f));
}

bool write (const juce::File& folder, const Scene& scene)
{
    Processor processor;
    for (const auto& [id, value] : scene.settings)
        set (processor, id, value);
    if (scene.inputLevel > 0.0f)
        play (processor, scene.inputLevel);

    // The window opens in the palette that the settings name.
    UserSettings().update ([&scene] (juce::PropertiesFile& settings) { settings.setValue ("palette", scene.palette); });
    Editor editor (processor);
    editor.timerCallback(); // the first tick names a fresh instance's preset
    auto& view = *dynamic_cast<RoomView*> (editor.findChildWithID (RoomView::componentId));
    titled<juce::ComboBox> (view, "View").setSelectedId (scene.view, juce::sendNotificationSync);
    view.setMotionPhase (0.3f);
    editor.setSize (scene.width, scene.height);
    view.refresh();

    return writePng (folder.getChildFile (scene.name + ".png"), editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f));
}
} // namespace

int main (int argc, char** argv)
{
    const char* usage = "usage: hearthvane-snapshot [FOLDER]  (default: snapshots)\n";
    if (argc > 2 || (argc == 2 && argv[1][0] == '-'))
    {
        const bool help = argc == 2 && (std::strcmp (argv[1], "--help") == 0 || std::strcmp (argv[1], "-h") == 0);
        if (! help)
            std::fprintf (stderr, "hearthvane-snapshot: unknown option or extra argument '%s'\n", argv[argc > 2 ? 2 : 1]);
        std::fputs (usage, help ? stdout : stderr);
        return help ? 0 : 2;
    }
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (argc > 1 ? argv[1] : "snapshots");
    // Settings and presets go to a scratch home, never the user's own.
    char home[] = "/tmp/hearthvane-snapshot-home-XXXXXX";
    if (mkdtemp (home) != nullptr)
        setenv ("HOME", home, 1);
    // The framework also honours XDG_CONFIG_HOME for application data; without it,
    // presets land under the scratch home too, never in the user's own folders.
    unsetenv ("XDG_CONFIG_HOME");
    // The focus pictures put a window on the display, which on a bare virtual
    // display needs the window manager's names.
    if (std::getenv ("DISPLAY") != nullptr)
        testing_support::createWindowManagerAtoms();
    juce::ScopedJuceInitialiser_GUI juce;
    folder.createDirectory();

    std::vector<Scene> scenes;
    scenes.push_back ({ "editor-default" });
    scenes.push_back ({ "editor-minimum", windowSize::minimumWidth, windowSize::minimumHeight });
    scenes.push_back ({ "editor-maximum", windowSize::maximumWidth, windowSize::maximumHeight });
    for (int p = 1; p < numPalettes; ++p)
        scenes.push_back ({ "editor-palette-" + juce::String (p), windowSize::defaultWidth, windowSize::defaultHeight, p });
    for (int room = 0; room < numRooms; ++room)
    {
        Scene s { "room-" + juce::String (roomNames[(size_t) room]).toLowerCase() };
        s.settings = { { Param::room, (float) room }, { Param::clutter, 100.0f } };
        s.inputLevel = 0.2f;
        scenes.push_back (s);
    }
    scenes.push_back ({ "view-reflection", windowSize::defaultWidth, windowSize::defaultHeight, 0, reflectionViewId });
    scenes.push_back ({ "view-decay", windowSize::defaultWidth, windowSize::defaultHeight, 0, decayViewId });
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
    ok = writeMenus (folder) && ok;
    ok = writeFocus (folder) && ok;
    ok = writeAbout (folder, 0) && writeAbout (folder, 2) && ok;
    juce::File (home).deleteRecursively();
    juce::DeletedAtShutdown::deleteAll();
    return ok ? 0 : 1;
}
