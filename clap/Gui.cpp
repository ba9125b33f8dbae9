// The window, embedded in the host's X11 window, and the event loop's entries.
// Every entry here is the main thread's, where the host can tell: the window
// is touched there alone, which is the framework's message thread.

#include "clap/Plugin.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace hearthvane::clap_layer
{
namespace
{
// The one kind of window there is: embedded, X11.
bool isOurApi (const char* api, bool floating) { return api != nullptr && ! floating && std::strcmp (api, CLAP_WINDOW_API_X11) == 0; }

// True when the X server knows the window. Asked on a connection of its own,
// whose error comes back as the reply's and never reaches a handler of the
// host's (Xlib's default one ends the process).
bool windowExists (clap_xwnd window)
{
    if (window == 0 || window > 0xffffffffu)
        return false;
    auto* connection = xcb_connect (nullptr, nullptr);
    if (connection == nullptr || xcb_connection_has_error (connection) != 0)
    {
        xcb_disconnect (connection);
        return false;
    }
    xcb_generic_error_t* error = nullptr;
    auto* reply = xcb_get_geometry_reply (connection, xcb_get_geometry (connection, (xcb_drawable_t) window), &error);
    const bool exists = reply != nullptr && error == nullptr;
    std::free (reply);
    std::free (error);
    xcb_disconnect (connection);
    return exists;
}
} // namespace

const clap_plugin_timer_support_t Plugin::timerSupport { [] (const clap_plugin_t* p, clap_id id) {
    if (of (p).onMainThread ("on_timer") && of (p).eventLoop != nullptr)
        of (p).eventLoop->onTimer (id);
} };

const clap_plugin_posix_fd_support_t Plugin::fdSupport { [] (const clap_plugin_t* p, int fd, clap_posix_fd_flags_t) {
    if (of (p).onMainThread ("on_fd") && of (p).eventLoop != nullptr)
        of (p).eventLoop->onFd (fd);
} };

const clap_plugin_gui_t Plugin::gui {
    [] (const clap_plugin_t*, const char* api, bool floating) { return isOurApi (api, floating); },
    [] (const clap_plugin_t*, const char** api, bool* floating) {
        if (api == nullptr || floating == nullptr)
            return false;
        *api = CLAP_WINDOW_API_X11;
        *floating = false;
        return true;
    },
    [] (const clap_plugin_t* p, const char* api, bool floating) { return of (p).createWindow (api, floating); },
    [] (const clap_plugin_t* p) { of (p).destroyWindow(); },
    [] (const clap_plugin_t* p, double s) { return of (p).setScale (s); },
    [] (const clap_plugin_t* p, uint32_t* w, uint32_t* h) { return of (p).windowSize (w, h); },
    [] (const clap_plugin_t* p) { return of (p).canResize(); },
    [] (const clap_plugin_t* p, clap_gui_resize_hints_t* hints) { return of (p).resizeHints (hints); },
    [] (const clap_plugin_t* p, uint32_t* w, uint32_t* h) { return of (p).adjustSize (w, h); },
    [] (const clap_plugin_t* p, uint32_t w, uint32_t h) { return of (p).setWindowSize (w, h); },
    [] (const clap_plugin_t* p, const clap_window_t* window) { return of (p).setParent (window); },
    [] (const clap_plugin_t*, const clap_window_t*) { return false; },
    [] (const clap_plugin_t*, const char*) {},
    [] (const clap_plugin_t* p) { return of (p).showWindow (true); },
    [] (const clap_plugin_t* p) { return of (p).showWindow (false); },
};

// The event loop starts here at the latest: a window needs it, and the host
// has read the extensions that serve it.
bool Plugin::createWindow (const char* api, bool floating)
{
    if (! isOurApi (api, floating) || editor != nullptr || stage.load() == Stage::created || ! onMainThread ("gui.create"))
        return false;
    eventLoop->start();
    editor.reset (processor->createEditorIfNeeded());
    if (editor == nullptr)
        return false;
    editor->addComponentListener (this);
    return true;
}

void Plugin::destroyWindow()
{
    if (onMainThread ("gui.destroy"))
        releaseWindow();
}

void Plugin::releaseWindow()
{
    if (editor == nullptr)
        return;
    editor->removeComponentListener (this);
    editor.reset();
}

bool Plugin::setScale (double newScale)
{
    if (editor == nullptr || ! (newScale > 0.0 && newScale < 16.0) || ! onMainThread ("gui.set_scale"))
        return false;
    scale = (float) newScale;
    editor->setScaleFactor (scale);
    return true;
}

juce::Rectangle<int> Plugin::physical (int w, int h) const
{
    return { juce::roundToInt ((float) w * scale), juce::roundToInt ((float) h * scale) };
}

bool Plugin::windowSize (uint32_t* w, uint32_t* h) const
{
    if (editor == nullptr || w == nullptr || h == nullptr || ! onMainThread ("gui.get_size"))
        return false;
    const auto size = physical (editor->getWidth(), editor->getHeight());
    *w = (uint32_t) size.getWidth();
    *h = (uint32_t) size.getHeight();
    return true;
}

bool Plugin::canResize() const { return editor != nullptr && onMainThread ("gui.can_resize") && editor->isResizable(); }

bool Plugin::resizeHints (clap_gui_resize_hints_t* hints) const
{
    if (editor == nullptr || hints == nullptr || ! onMainThread ("gui.get_resize_hints"))
        return false;
    hints->can_resize_horizontally = hints->can_resize_vertically = editor->isResizable();
    auto* c = editor->getConstrainer();
    const double ratio = c != nullptr ? c->getFixedAspectRatio() : 0.0;
    hints->preserve_aspect_ratio = ratio > 0.0;
    hints->aspect_ratio_width = ratio > 0.0 ? (uint32_t) std::lround (ratio * 1000.0) : 0;
    hints->aspect_ratio_height = ratio > 0.0 ? 1000 : 0;
    return true;
}

// The nearest size within the window's limits, in the host's pixels.
bool Plugin::adjustSize (uint32_t* w, uint32_t* h) const
{
    if (editor == nullptr || w == nullptr || h == nullptr || ! onMainThread ("gui.adjust_size"))
        return false;
    const auto limit = [this] (uint32_t v) { return juce::roundToInt (std::min ((float) v / scale, (float) (1 << 15))); };
    auto bounds = juce::Rectangle<int> (limit (*w), limit (*h));
    if (auto* c = editor->getConstrainer())
    {
        const auto old = editor->getLocalBounds();
        c->checkBounds (bounds, old, { 0, 0, 1 << 15, 1 << 15 }, false, false, true, true);
    }
    const auto size = physical (bounds.getWidth(), bounds.getHeight());
    *w = (uint32_t) size.getWidth();
    *h = (uint32_t) size.getHeight();
    return true;
}

// The window takes the nearest size it can; true only when that is the size
// asked for (to the pixel the host's scale rounds to).
bool Plugin::setWindowSize (uint32_t w, uint32_t h)
{
    if (editor == nullptr || ! onMainThread ("gui.set_size"))
        return false;
    uint32_t aw = w, ah = h;
    adjustSize (&aw, &ah);
    settingSize = true;
    editor->setSize (juce::roundToInt ((float) aw / scale), juce::roundToInt ((float) ah / scale));
    settingSize = false;
    const auto now = physical (editor->getWidth(), editor->getHeight());
    const auto near = [this] (int got, uint32_t asked) {
        return std::abs ((double) got - (double) asked) <= std::max (1.0, (double) scale);
    };
    return near (now.getWidth(), w) && near (now.getHeight(), h);
}

bool Plugin::setParent (const clap_window_t* window)
{
    if (editor == nullptr || window == nullptr || ! isOurApi (window->api, false) || ! onMainThread ("gui.set_parent")
        || ! windowExists (window->x11))
        return false;
    editor->setVisible (false);
    editor->addToDesktop (0, reinterpret_cast<void*> (window->x11));
    return editor->isOnDesktop();
}

bool Plugin::showWindow (bool shown)
{
    if (editor == nullptr || ! onMainThread (shown ? "gui.show" : "gui.hide"))
        return false;
    editor->setVisible (shown);
    return true;
}

// The window resized itself (its corner, its own size steps): the host follows.
void Plugin::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (! wasResized || settingSize || hostGui == nullptr || editor == nullptr)
        return;
    const auto size = physical (editor->getWidth(), editor->getHeight());
    hostGui->request_resize (host, (uint32_t) size.getWidth(), (uint32_t) size.getHeight());
}

} // namespace hearthvane::clap_layer
