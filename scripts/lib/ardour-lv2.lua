-- One step of scripts/try-lv2-hosts in Ardour's Lua interpreter (ardour7-lua),
-- on its dummy backend. HV_STEP says which, HV_DIR and HV_NAME the session.
--   insert:   a new session with a track and the plug-in; prints every control
--             of the plug-in as Ardour holds it, then a factory preset chosen
--             in Ardour and read back, then a value Ardour sets; saves.
--   automate: a new session with a test tone, the plug-in and a line of Size
--             automation on the session's first four seconds; saves.
--   reopen:   opens the session, prints the controls, saves it again.
local step, dir, name = os.getenv ("HV_STEP"), os.getenv ("HV_DIR"), os.getenv ("HV_NAME")
local uri = "https://glasswing.example/plugins/hearthvane"

AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:start (false)

local function controls (insert)
  local plug = insert:plugin (0)
  local out = {}
  for c = 0, plug:parameter_count () - 1 do
    local port, ok = plug:nth_parameter (c, true)
    if plug:parameter_is_input (port) and plug:parameter_is_control (port) then
      local _, pd = plug:get_parameter_descriptor (port, ARDOUR.ParameterDescriptor ())
      out[#out + 1] = { c = c, port = port, label = plug:parameter_label (port),
                        value = ARDOUR.LuaAPI.get_plugin_insert_param (insert, c, true), desc = pd[2] }
    end
  end
  return out
end

local function show (tag, insert)
  for _, e in ipairs (controls (insert)) do
    print (string.format ("%s %s=%g integer=%s enumeration=%s toggled=%s", tag, e.label:gsub (" ", "_"), e.value,
                          tostring (e.desc.integer_step), tostring (e.desc.enumeration), tostring (e.desc.toggled)))
  end
end

local function find (insert, label)
  for _, e in ipairs (controls (insert)) do
    if e.label == label then return e end
  end
end

local function newSession ()
  local s = create_session (dir, name, 48000)
  assert (s, "no session")
  local track = s:new_audio_track (2, 2, nil, 1, "T", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
  return s, track
end

local function addPlugin (s, track, at)
  local p = ARDOUR.LuaAPI.new_plugin (s, uri, ARDOUR.PluginType.LV2, "")
  assert (not p:isnil (), "Ardour does not find the plug-in")
  track:add_processor_by_index (p, at, nil, true)
  return p, p:to_insert ()
end

if step == "insert" then
  local s, track = newSession ()
  local p, insert = addPlugin (s, track, 0)
  show ("fresh", insert)
  local plug = insert:plugin (0)
  local preset = plug:preset_by_label ("Upstairs")
  assert (preset, "no preset Upstairs in Ardour's list")
  plug:load_preset (preset)
  ARDOUR.LuaAPI.usleep (300000)
  show ("preset", insert)
  ARDOUR.LuaAPI.set_processor_param (p, find (insert, "Size").c, 136.0)
  ARDOUR.LuaAPI.usleep (300000)
  show ("set", insert)
  s:save_state ("", false, false, false, false, false)
elseif step == "automate" then
  local s, track = newSession ()
  local tone = ARDOUR.LuaAPI.new_luaproc (s, "SinGen")
  assert (not tone:isnil (), "no SinGen")
  track:add_processor_by_index (tone, 0, nil, true)
  local p, insert = addPlugin (s, track, 1)
  local size = find (insert, "Size")
  local control = insert:to_automatable ():automation_control (
    Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, size.port), false)
  local line = control:alist ()
  line:add (Temporal.timepos_t (0), 50, false, true)
  line:add (Temporal.timepos_t (96000), 200, false, true)
  line:add (Temporal.timepos_t (144000), 80, false, true)
  control:set_automation_state (ARDOUR.AutoState.Play)
  s:save_state ("", false, false, false, false, false)
elseif step == "reopen" then
  local s = load_session (dir, name)
  assert (s, "the session does not open")
  for route in s:get_routes ():iter () do
    for i = 0, 3 do
      local p = route:nth_plugin (i)
      if not p:isnil () and p:display_name () == "Hearthvane" then
        ARDOUR.LuaAPI.usleep (300000)
        show ("reopened", p:to_insert ())
      end
    end
  end
  s:save_state ("", false, false, false, false, false)
end
close_session ()
