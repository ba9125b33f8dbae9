// The LV2 plug-in's window in a host of lilv's making, which embeds it in an
// X window of its own and calls it from one thread, as jalv does: what the
// window writes to the host's ports and when it touches them.
#include "host/Lv2TestHost.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

using namespace lv2_test;

namespace
{
// What the window said to the host, in order: a write (port and value) or a touch.
struct Said
{
    enum Kind
    {
        write,
        grab,
        release
    } kind;
    uint32_t port;
    float value;
};

// The plug-in's window on one instance, with every call the host makes
// answered as jalv answers it: a write goes into the port and comes back to
// the window as a port event after the next block.
struct UiHost
{
    Host& host;
    Display* display = XOpenDisplay (nullptr);
    ::Window parent = 0, child = 0;
    const LV2UI_Descriptor* descriptor = nullptr;
    LV2UI_Handle ui = nullptr;
    const LV2UI_Idle_Interface* idleInterface = nullptr;
    std::vector<Said> said;
    std::vector<std::pair<int, int>> sizes;
    LV2UI_Touch touch { this, [] (LV2UI_Feature_Handle h, uint32_t port, bool grabbed) {
                           static_cast<UiHost*> (h)->said.push_back ({ grabbed ? Said::grab : Said::release, port, 0.0f });
                       } };
    LV2UI_Resize resize { this, [] (LV2UI_Feature_Handle h, int w, int ht) {
                             static_cast<UiHost*> (h)->sizes.emplace_back (w, ht);
                             return 0;
                         } };
    float scale = 1.0f;
    std::vector<LV2_Options_Option> options;
    // Each press a second after the last in this process, whose framework
    // inside the module outlives a window: no two make a double-click.
    static inline Time time = 1;

    explicit UiHost (Host& h) : host (h)
    {
        if (display == nullptr)
            return;
        // The atoms a desktop's toolkit has made by the time any host starts,
        // which the framework asks for without making them: a bare display
        // has none, and a window set up with a null atom is an X error.
        for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
                                  "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                  "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS" })
            XInternAtom (display, name, False);
        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1060, 690, 0, 0, 0);
        XMapWindow (display, parent);
        XSync (display, False);
        void* module = dlopen ((bundleDir + "libHearthvane.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (module == nullptr)
            return;
        const auto entry = reinterpret_cast<const LV2UI_Descriptor* (*) (uint32_t)> (dlsym (module, "lv2ui_descriptor"));
        descriptor = entry != nullptr ? entry (0) : nullptr;
        dlclose (module);
        if (descriptor == nullptr)
            return;
        options = { { LV2_OPTIONS_INSTANCE, 0, host.urids (LV2_UI__scaleFactor), sizeof (float), host.urids (LV2_ATOM__Float), &scale },
                    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        LV2_Feature instanceFeature { LV2_INSTANCE_ACCESS_URI, lilv_instance_get_handle (host.instance) },
            parentFeature { LV2_UI__parent, reinterpret_cast<void*> (parent) }, touchFeature { LV2_UI__touch, &touch },
            resizeFeature { LV2_UI__resize, &resize }, optionsFeature { LV2_OPTIONS__options, options.data() };
        const LV2_Feature* features[] { &host.mapFeature, &instanceFeature, &parentFeature, &touchFeature,
                                        &resizeFeature,   &optionsFeature,  nullptr };
        LV2UI_Widget widget = nullptr;
        ui = descriptor->instantiate (descriptor, pluginUri.c_str(), bundleDir.c_str(), &UiHost::written, this, &widget, features);
        if (ui == nullptr)
            return;
        child = (::Window) reinterpret_cast<std::uintptr_t> (widget);
        idleInterface = static_cast<const LV2UI_Idle_Interface*> (descriptor->extension_data (LV2_UI__idleInterface));
        // The host tells the window every control port's value first.
        for (const auto& [symbol, port] : host.portOf)
            if (! host.isAudio (port))
                portEvent (port);
    }

    ~UiHost()
    {
        if (ui != nullptr)
            descriptor->cleanup (ui);
        if (display != nullptr)
        {
            XDestroyWindow (display, parent);
            XCloseDisplay (display);
        }
    }

    static void written (LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
    {
        auto& self = *static_cast<UiHost*> (c);
        if (format != 0 || size != sizeof (float))
            return;
        float v = 0.0f;
        std::memcpy (&v, buffer, sizeof v);
        self.said.push_back ({ Said::write, port, v });
        self.host.controls[port] = v;
    }

    void portEvent (uint32_t port) { descriptor->port_event (ui, port, sizeof (float), 0, &host.controls[port]); }

    // The host's loop for a while: a block, then the window's idle call,
    // about as often as jalv calls it.
    void serve (int milliseconds)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
        do
        {
            host.run();
            ASSERT_EQ (idleInterface->idle (ui), 0);
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        } while (std::chrono::steady_clock::now() < until);
    }

    std::vector<Said> writesTo (uint32_t port) const
    {
        std::vector<Said> found;
        for (const auto& s : said)
            if (s.port == port)
                found.push_back (s);
        return found;
    }

    // The first mouse button in the window, as the X server hands it on.
    void mouse (int type, int x, int y)
    {
        XWarpPointer (display, None, child, 0, 0, 0, 0, x, y);
        XEvent e {};
        time += type == ButtonPress ? 1000 : 10;
        const unsigned state = type == ButtonPress ? 0 : Button1Mask;
        if (type == MotionNotify)
        {
            e.xmotion = {
                MotionNotify, 0, True, display, child, DefaultRootWindow (display), 0, time, x, y, x, y, state, NotifyNormal, True
            };
            XSendEvent (display, child, True, PointerMotionMask | ButtonMotionMask, &e);
        }
        else
        {
            e.xbutton = { type, 0, True, display, child, DefaultRootWindow (display), 0, time, x, y, x, y, state, Button1, True };
            XSendEvent (display, child, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
        }
        XFlush (display);
        serve (60);
    }
};
} // namespace

TEST (Lv2Window, TellsTheHostOfEveryChangeItMakesAndNeverEchoesTheHosts)
{
    World world;
    ASSERT_NE (world.plugin, nullptr);
    UridMap urids;
    Host host (world, urids);
    ASSERT_NE (host.instance, nullptr);
    UiHost window (host);
    ASSERT_NE (window.display, nullptr) << "no X display";
    ASSERT_NE (window.ui, nullptr);
    ASSERT_NE (window.idleInterface, nullptr);
    ASSERT_FALSE (window.sizes.empty());
    window.serve (300);
    // A fresh instance and a host that agree: nothing to say.
    for (const auto& s : window.said)
        ADD_FAILURE() << "said " << s.kind << " on port " << s.port << " " << s.value;
    window.said.clear();

    // The host sets a value and tells the window before the block that plays it.
    const auto sizePort = host.portOf.at ("size"), decayPort = host.portOf.at ("decay"), doorPort = host.portOf.at ("door");
    host.controls[sizePort] = 150.0f;
    window.portEvent (sizePort);
    ASSERT_EQ (window.idleInterface->idle (window.ui), 0);
    window.serve (200);
    EXPECT_TRUE (window.said.empty()) << window.said.size() << " calls; the first on port " << window.said[0].port;
    EXPECT_TRUE (near (host.values()["size"], 150.0));

    // A restore through the plug-in's state, not its ports: each changed
    // value goes to the host once, inside a touch of its own.
    Host other (world, urids);
    other.control ("size") = 80.0f;
    other.control ("decay") = 3.5f;
    other.run();
    LilvState* saved = other.save();
    host.restore (saved, false);
    lilv_state_free (saved);
    window.serve (300);
    for (const auto port : { sizePort, decayPort })
    {
        const auto calls = window.writesTo (port);
        ASSERT_EQ (calls.size(), 3u) << "port " << port;
        EXPECT_EQ (calls[0].kind, Said::grab);
        EXPECT_EQ (calls[1].kind, Said::write);
        EXPECT_EQ (calls[2].kind, Said::release);
    }
    EXPECT_FLOAT_EQ (window.writesTo (sizePort)[1].value, 80.0f);
    EXPECT_FLOAT_EQ (window.writesTo (decayPort)[1].value, 3.5f);
    EXPECT_EQ (window.said.size(), 6u);
    window.said.clear();

    // The door slider dragged in the window: one touch around the drag,
    // rising values inside it, and the last one is what the plug-in holds.
    window.mouse (ButtonPress, 950, 174);
    for (int x = 965; x <= 1010; x += 15)
        window.mouse (MotionNotify, x, 174);
    window.mouse (ButtonRelease, 1010, 174);
    window.serve (200);
    const auto door = window.writesTo (doorPort);
    ASSERT_GE (door.size(), 3u);
    EXPECT_EQ (door.front().kind, Said::grab);
    EXPECT_EQ (door.back().kind, Said::release);
    float last = -1.0f;
    for (size_t i = 1; i + 1 < door.size(); ++i)
    {
        ASSERT_EQ (door[i].kind, Said::write) << i;
        EXPECT_GT (door[i].value, last);
        last = door[i].value;
    }
    EXPECT_GT (last, 0.0f);
    EXPECT_TRUE (near (host.values()["door"], last));
    EXPECT_FLOAT_EQ (host.controls[doorPort], last);
    for (const auto& s : window.said)
        EXPECT_EQ (s.port, doorPort) << "the drag said something on port " << s.port;
}

TEST (Lv2Window, OneWindowPerInstanceAndTheInstanceOutlivesIt)
{
    World world;
    ASSERT_NE (world.plugin, nullptr);
    UridMap urids;
    Host host (world, urids);
    ASSERT_NE (host.instance, nullptr);
    for (int round = 0; round < 3; ++round)
    {
        UiHost first (host);
        ASSERT_NE (first.ui, nullptr) << round;
        UiHost second (host);
        EXPECT_EQ (second.ui, nullptr) << "a second window on one instance";
        first.serve (50);
    }
    // The instance plays on with no window.
    host.control ("size") = 120.0f;
    host.run();
    EXPECT_TRUE (near (host.values()["size"], 120.0));
}

TEST (Lv2Window, AWindowClosedMidDragEndsItsTouch)
{
    World world;
    ASSERT_NE (world.plugin, nullptr);
    UridMap urids;
    Host host (world, urids);
    ASSERT_NE (host.instance, nullptr);
    UiHost window (host);
    ASSERT_NE (window.ui, nullptr);
    window.serve (200);
    window.said.clear();
    const auto doorPort = host.portOf.at ("door");
    // The door slider pressed and dragged, and the window closed with the button still down.
    window.mouse (ButtonPress, 950, 174);
    window.mouse (MotionNotify, 980, 174);
    window.descriptor->cleanup (window.ui);
    window.ui = nullptr;
    const auto door = window.writesTo (doorPort);
    ASSERT_GE (door.size(), 2u);
    EXPECT_EQ (door.front().kind, Said::grab);
    EXPECT_EQ (door.back().kind, Said::release);
    int open = 0;
    for (const auto& s : window.said)
        open += s.kind == Said::grab ? 1 : (s.kind == Said::release ? -1 : 0);
    EXPECT_EQ (open, 0) << "a touch left open";
    // The instance plays on with no window.
    host.run();
}
