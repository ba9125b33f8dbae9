#!/usr/bin/env python3
# Runs one CLAP or LV2 plug-in in Carla's engine (its standalone library, as
# Carla's own window uses it) on JACK: loads it, opens its window five times
# with a screenshot each, moves a parameter from the host and reads it back,
# and closes. Prints one "key value" line per check. Used by
# scripts/try-clap-hosts and scripts/try-lv2-hosts.
# usage: carla-try.py CARLA_TREE PLUGIN PLUGIN_ID PARAM_INDEX SHOTS_DIR [DRAG]
# PLUGIN is a .clap file (PLUGIN_ID its id), or a folder of LV2 bundles
# (PLUGIN_ID the plug-in's URI).
# DRAG, "x1,y1,x2,y2" in the plug-in's window, is a mouse drag that moves
# that parameter, whose value the host then reads.
import os, subprocess, sys, time

carla, plugin, plugin_id, param, shots = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
drag = [int(v) for v in sys.argv[6].split(",")] if len(sys.argv) > 6 else None
sys.path.insert(0, os.path.join(carla, "source", "frontend"))
from carla_backend import (CarlaHostDLL, BINARY_NATIVE, PLUGIN_CLAP, PLUGIN_LV2, PLUGIN_OPTIONS_NULL,  # noqa: E402
                           ENGINE_OPTION_PLUGIN_PATH,
                           ENGINE_OPTION_PATH_BINARIES, ENGINE_OPTION_PATH_RESOURCES,
                           ENGINE_OPTION_PROCESS_MODE, ENGINE_PROCESS_MODE_CONTINUOUS_RACK)

host = CarlaHostDLL(os.path.join(carla, "bin", "libcarla_standalone2.so"), False)
host.set_engine_option(ENGINE_OPTION_PATH_BINARIES, 0, os.path.join(carla, "bin"))
host.set_engine_option(ENGINE_OPTION_PATH_RESOURCES, 0, os.path.join(carla, "resources"))
host.set_engine_option(ENGINE_OPTION_PROCESS_MODE, ENGINE_PROCESS_MODE_CONTINUOUS_RACK, "")


def idle(seconds):
    end = time.time() + seconds
    while time.time() < end:
        host.engine_idle()
        time.sleep(0.01)


def colours(path):
    # Distinct colours in a screenshot: one for a black or unpainted window.
    out = subprocess.run(["convert", path, "-format", "%k", "info:"], capture_output=True, text=True)
    return int(out.stdout.strip() or 0)


def shot(name):
    path = os.path.join(shots, name + ".png")
    subprocess.run(["import", "-window", "root", "-crop", "1300x900+0+0", path], check=False)
    return colours(path)


if not host.engine_init("JACK", "carla-try"):
    print("engine failed", host.get_last_error())
    sys.exit(1)
if os.path.isdir(plugin):
    host.set_engine_option(ENGINE_OPTION_PLUGIN_PATH, PLUGIN_LV2, plugin)
    loaded = host.add_plugin(BINARY_NATIVE, PLUGIN_LV2, "", "", plugin_id, 0, None, PLUGIN_OPTIONS_NULL)
else:
    loaded = host.add_plugin(BINARY_NATIVE, PLUGIN_CLAP, plugin, "", plugin_id, 0, None, PLUGIN_OPTIONS_NULL)
print("loads", "yes" if loaded else "no: " + host.get_last_error())
if not loaded:
    host.engine_close()
    sys.exit(1)
idle(1.0)
painted = []
for n in range(1, 7):
    host.show_custom_ui(0, True)
    idle(1.5)
    painted.append(shot("carla-open-%d" % n))
    if n == 1:
        # From the host: a value set while the window is open.
        info = host.get_parameter_ranges(0, param)
        target = info["min"] + 0.6 * (info["max"] - info["min"])
        host.set_parameter_value(0, param, target)
        idle(1.0)
        shot("carla-host-moved")
        back = host.get_current_parameter_value(0, param)
        print("host-value", "%.3f -> %.3f" % (target, back))
        if drag:
            x1, y1, x2, y2 = drag
            steps = ["mousemove", str(x1), str(y1), "mousedown", "1"]
            for i in range(1, 5):
                steps += ["mousemove", str(x1 + (x2 - x1) * i // 4), str(y1 + (y2 - y1) * i // 4)]
            steps += ["mouseup", "1"]
            subprocess.run(["xdotool"] + steps, check=False)
            idle(1.0)
            shot("carla-window-moved")
            print("window-value", "%.3f -> %.3f" % (back, host.get_current_parameter_value(0, param)))
    host.show_custom_ui(0, False)
    idle(0.5)
print("painted", " ".join(str(c) for c in painted))
host.remove_all_plugins()
idle(0.5)
host.engine_close()
print("closed yes")
