// The window, its host's calls, and the window's changes as port writes.
// Every entry is the host's UI thread's, which is the framework's message
// thread while the window is open.

#include "lv2/Ui.h"
#include "lv2/Features.h"
#include "lv2/MessageLoop.h"

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <optional>

namespace hearthvane::lv2_layer
{
namespace
{

// The host's scale for the window, where its options say one.
std::optional<float> scaleIn (const LV2_Options_Option* options, const LV2_URID_Map* map)
{
    // Option keys and types are URIDs, so without the host's map none can be recognised and the
    // list isn't read. A zero key ends the list.
    if (options == nullptr || map == nullptr)
        return std::nullopt;
    const auto key = map->map (map->handle, LV2_UI__scaleFactor), type = map->map (map->handle, LV2_ATOM__Float);
    for (auto* o = options; o->key != 0; ++o)
        if (o->key == key && o->type == type && o->size == sizeof (float) && o->value != nullptr)
        {
            // The value is a bare pointer, so its bytes are copied rather than read as a float in
            // place. A NaN fails both comparisons and is passed over. hostResized divides by the
            // scale, so zero must never get through.
            float s = 0.0f;
            std::memcpy (&s, o->value, sizeof s);
            if (s > 0.0f && s < 16.0f)
                return s;
        }
    return std::nullopt;
}
} // namespace

// Each host value starts as the one the audio thread last read, so tellHost begins with no host
// value pending. windowOpened comes last and is paired with windowClosed in the destructor, which
// also runs when open fails.
Ui::Ui (Plugin& p, LV2UI_Write_Function w, LV2UI_Controller c, const LV2_Feature* const* features)
    : loop (MessageLoop::shared()), plugin (&p), write (w), controller (c)
{
    hostResize = static_cast<const LV2UI_Resize*> (featureData (features, LV2_UI__resize));
    hostTouch = static_cast<const LV2UI_Touch*> (featureData (features, LV2_UI__touch));
    map = static_cast<const LV2_URID_Map*> (featureData (features, LV2_URID__map));
    // A map without its function counts as no map, so later code needs to test only the one
    // pointer.
    if (map != nullptr && map->map == nullptr)
        map = nullptr;
    if (const auto s = scaleIn (static_cast<const LV2_Options_Option*> (featureData (features, LV2_OPTIONS__options)), map))
        scale = *s;
    for (size_t k = 0; k < controlPortParams.size(); ++k)
        hostValues[k] = p.lastPortValue ((int) k);
    loop->windowOpened();
}

Ui::~Ui()
{
    // The window goes first, while the host still hears the gestures it ends.
    pluginGone();
    loop->windowClosed();
}

// Runs from the destructor or, if the instance ends first, from the plug-in's own destructor; the
// second call finds plugin null and returns.
void Ui::pluginGone()
{
    if (plugin == nullptr)
        return;
    // The parameter listeners and plugin stay in place until the editor is destroyed, so a gesture
    // ended by its destruction still passes through parameterGestureChanged.
    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        editor.reset();
    }
    for (auto* p : plugin->getProcessor().getParameters())
        p->removeListener (this);
    if (plugin->window == this)
        plugin->window = nullptr;
    // From here on a null plugin makes tellHost do nothing and idle ask the host to close the
    // window.
    plugin = nullptr;
}

bool Ui::open (void* parent)
{
    auto& processor = plugin->getProcessor();
    // With an editor already active, createEditorIfNeeded would hand back that same one, and two
    // owners would delete it.
    if (processor.getActiveEditor() != nullptr)
        return false;
    editor.reset (processor.createEditorIfNeeded());
    if (editor == nullptr)
        return false;
    for (auto* p : processor.getParameters())
        p->addListener (this);
    plugin->window = this;
    editor->setScaleFactor (scale);
    editor->setVisible (false);
    editor->addToDesktop (0, parent);
    editor->setVisible (true);
    // Listening starts only now, so the size changes of the set-up don't each reach the host; the
    // one request below covers them.
    editor->addComponentListener (this);
    requestHostSize();
    return editor->isOnDesktop();
}

LV2UI_Handle Ui::instantiate (const LV2UI_Descriptor*, const char* uri, const char*, LV2UI_Write_Function write,
                              LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
{
    auto* plugin = static_cast<Plugin*> (const_cast<void*> (featureData (features, LV2_INSTANCE_ACCESS_URI)));
    void* parent = const_cast<void*> (featureData (features, LV2_UI__parent));
    if (plugin == nullptr || parent == nullptr || widget == nullptr || uri == nullptr || std::strcmp (uri, HEARTHVANE_LV2_URI) != 0
        || plugin->window != nullptr)
        return nullptr;
    // Held by a unique_ptr, so a failed open undoes the listeners, the window pointer and the
    // loop's window count through the destructor.
    auto ui = std::make_unique<Ui> (*plugin, write, controller, features);
    if (! ui->open (parent))
        return nullptr;
    *widget = ui->editor->getWindowHandle();
    return ui.release();
}

// The host's value of a control port, as it plays or as the window wrote it.
void Ui::portEvent (std::uint32_t port, std::uint32_t size, std::uint32_t format, const void* buffer)
{
    // Format 0 is a plain float. An echo of the window's own write leaves wroteLast set. If the
    // window wrote 0.5 and the host then says 0.7, the flag clears, and tellHost holds back until
    // the audio thread has read 0.7.
    const int k = controlIndexOf (port);
    if (k < 0 || format != 0 || size != sizeof (float) || buffer == nullptr)
        return;
    float v = 0.0f;
    std::memcpy (&v, buffer, sizeof v);
    if (! samePortValue (v, hostValues[(size_t) k]))
        wroteLast[(size_t) k] = false;
    hostValues[(size_t) k] = v;
}

int Ui::idle()
{
    if (plugin == nullptr)
        return 1;
    // Messages go first, so that parameter changes they make are told to the host in the same
    // call.
    loop->dispatchWaiting();
    tellHostAll();
    return 0;
}

void Ui::tellHostAll()
{
    for (int k = 0; k < numControlPorts; ++k)
        tellHost (k);
}

// The parameter's value goes to the host when it is not what the host's
// port value plays, unless the host has a value for the port that the
// audio thread has not read yet (which would then be taken back).
void Ui::tellHost (int k)
{
    const auto c = (size_t) k;
    if (plugin == nullptr || write == nullptr)
        return;
    // The window's own last write is exempt from the wait: in a quick drag 0.3 can follow 0.2
    // before the audio thread has read 0.2.
    if (! wroteLast[c] && ! samePortValue (hostValues[c], plugin->lastPortValue (k)))
        return;
    const auto param = controlPortParams[c];
    auto& p = plugin->getProcessor().parameter (param);
    const float now = p.convertFrom0to1 (p.getValue());
    // The host's value takes the same path as in applyPortValues, so both sides carry the same
    // rounding. If snapping turns 2.6 into 3, a parameter at 3 counts as equal and nothing is
    // written. A non-finite host value is replaced even when what it plays matches.
    const float plays = p.convertFrom0to1 (p.convertTo0to1 (snappedValue (defOf (param), (double) hostValues[c])));
    if (samePortValue (now, plays) && std::isfinite (hostValues[c]))
        return;
    const auto port = firstControlPort + (std::uint32_t) k;
    // A change outside a gesture gets a touch pair of its own; inside one, parameterGestureChanged
    // has already sent the touch.
    const bool ownTouch = gestures[c] == 0 && hostTouch != nullptr && hostTouch->touch != nullptr;
    if (ownTouch)
        hostTouch->touch (hostTouch->handle, port, true);
    write (controller, port, sizeof (float), 0, &now);
    if (ownTouch)
        hostTouch->touch (hostTouch->handle, port, false);
    hostValues[c] = now;
    wroteLast[c] = true;
}

// The window's own changes reach the host at once; others (a restore on
// another thread, say) at the next idle call.
void Ui::parameterValueChanged (int index, float)
{
    // applyPortValues notifies from the audio thread, which must leave here: the arrays tellHost
    // uses are plain, unsynchronised members.
    const int k = controlOfParameter (index);
    if (k < 0 || ! juce::MessageManager::getInstance()->isThisTheMessageThread())
        return;
    tellHost (k);
}

void Ui::parameterGestureChanged (int index, bool starting)
{
    const int k = controlOfParameter (index);
    if (k < 0 || ! juce::MessageManager::getInstance()->isThisTheMessageThread())
        return;
    // Gestures on a port can nest, so only the first start and the last end reach the host as
    // touches.
    auto& open = gestures[(size_t) k];
    const bool touches = hostTouch != nullptr && hostTouch->touch != nullptr;
    const auto port = firstControlPort + (std::uint32_t) k;
    if (starting)
    {
        if (open++ == 0 && touches)
            hostTouch->touch (hostTouch->handle, port, true);
        return;
    }
    // An end whose start was not counted here is ignored, which keeps the count from going
    // negative.
    if (open == 0)
        return;
    // The final value goes out while the count is still 1, so it falls inside the open touch and
    // tellHost adds no second pair.
    if (open == 1)
        tellHost (k);
    if (--open == 0 && touches)
        hostTouch->touch (hostTouch->handle, port, false);
}

//==============================================================================
// The window's size in the host's pixels.
void Ui::requestHostSize()
{
    if (hostResize == nullptr || hostResize->ui_resize == nullptr || editor == nullptr)
        return;
    // The editor's own size is unscaled: 800 by 500 at a scale of 1.5 asks for 1200 by 750.
    hostResize->ui_resize (hostResize->handle, juce::roundToInt ((float) editor->getWidth() * scale),
                           juce::roundToInt ((float) editor->getHeight() * scale));
}

// The host resized its window: the editor takes the nearest size it allows.
int Ui::hostResized (int width, int height)
{
    if (editor == nullptr || width <= 0 || height <= 0)
        return 1;
    // The cap of 32768 is applied before rounding, because a small scale could push the quotient
    // past an int: 2000000000 at 0.01 is 2e11.
    const auto limit = [this] (int v) { return juce::roundToInt (std::min ((float) v / scale, (float) (1 << 15))); };
    auto bounds = juce::Rectangle<int> (limit (width), limit (height));
    if (auto* c = editor->getConstrainer())
        c->checkBounds (bounds, editor->getLocalBounds(), { 0, 0, 1 << 15, 1 << 15 }, false, false, true, true);
    // While this is set, componentMovedOrResized sends no request, so the host's resize isn't
    // answered with another one.
    settingSize = true;
    editor->setSize (bounds.getWidth(), bounds.getHeight());
    settingSize = false;
    return 0;
}

void Ui::setScale (float s)
{
    if (editor == nullptr || juce::approximatelyEqual (s, scale))
        return;
    // Stored before the request below, which multiplies by it.
    scale = s;
    editor->setScaleFactor (scale);
    requestHostSize();
}

void Ui::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized && ! settingSize)
        requestHostSize();
}

const void* Ui::extension (const char* uri)
{
    // These tables are static because the host keeps the returned pointers; their lambdas capture
    // nothing and so convert to C function pointers.
    static const LV2UI_Idle_Interface idleInterface { [] (LV2UI_Handle h) { return static_cast<Ui*> (h)->idle(); } };
    // The handle is null here because the host passes the window's own handle as the first
    // argument.
    static const LV2UI_Resize resizeInterface { nullptr, [] (LV2UI_Feature_Handle h, int w, int hgt) {
                                                   return static_cast<Ui*> (h)->hostResized (w, hgt);
                                               } };
    static const LV2_Options_Interface optionsInterface {
        [] (LV2_Handle, LV2_Options_Option*) -> uint32_t { return LV2_OPTIONS_ERR_UNKNOWN; },
        [] (LV2_Handle h, const LV2_Options_Option* options) -> uint32_t {
            auto& ui = *static_cast<Ui*> (h);
            // Only the scale is taken from the options; a list without a usable one changes
            // nothing.
            if (const auto s = scaleIn (options, ui.map))
                ui.setScale (*s);
            return LV2_OPTIONS_SUCCESS;
        },
    };
    if (uri == nullptr)
        return nullptr;
    if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
        return &idleInterface;
    if (std::strcmp (uri, LV2_UI__resize) == 0)
        return &resizeInterface;
    if (std::strcmp (uri, LV2_OPTIONS__interface) == 0)
        return &optionsInterface;
    return nullptr;
}

const LV2UI_Descriptor Ui::descriptor {
    HEARTHVANE_LV2_URI ":UI",
    &Ui::instantiate,
    [] (LV2UI_Handle h) { delete static_cast<Ui*> (h); },
    [] (LV2UI_Handle h, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
        static_cast<Ui*> (h)->portEvent (port, size, format, buffer);
    },
    &Ui::extension,
};

} // namespace hearthvane::lv2_layer
