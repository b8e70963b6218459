-- Drives Ardour's headless Lua session tool (ardour7-lua) with its dummy backend, as a
-- musician would use Zelquorin in a session. One mode per run, each in a new process:
--   create <folder> <name> <rate> <exports> <wav folder>
--       makes a session with a MIDI track playing Zelquorin, records six notes played on
--       Ardour's virtual keyboard, sets the first "Decay" parameter to 30, saves, and exports
--       the session <exports> times in a row
--   reload <folder> <name> <exports> <wav folder>
--       loads the session, prints the parameter's value, and exports <exports> times in a row
-- The MIDI track is "Synth <name>".
-- Prints "STEP <what>" before each step, "PARAM <value>", "EXPORT <file>" and "NOTES <count>"
-- lines for the caller, and "FAIL <reason>" when a step fails, an error thrown inside Ardour
-- included (its object is then no text: ardour7-lua itself cannot print it).
local mode = arg[1]
-- The track is named after the session (a name of letters, digits and "_"), so that no two
-- runs share a port's name.
local kTrack = "Synth " .. tostring(arg[3])
local kParameter = "Decay"
local kValue = 30.0
local kNotes = {57, 64, 69, 60, 67, 72}
local kLength = 6.0 -- seconds exported

-- Each line reaches the caller even when the process dies right after it.
local function say(text)
	print(text)
	io.stdout:flush()
end

local function fail(reason)
	say("FAIL " .. reason)
	close_session()
	os.exit(1)
end

local started = os.time()
local function step(what)
	say(string.format("STEP %s (at %d s)", what, os.time() - started))
end

-- The saved session file must hold the track and the plug-in on it, or a reload has nothing.
local function checkSaved(folder, name)
	local file = io.open(folder .. "/" .. name .. ".ardour", "r")
	if not file then fail("no session file " .. name .. ".ardour") end
	local text = file:read("a")
	file:close()
	if not text:find('<Route [^>]*name="' .. kTrack .. '"') then fail("the saved session has no track " .. kTrack) end
	if not text:find('<Processor [^>]*name="Zelquorin"[^>]*type="vst3"') then
		fail("the saved session has no Zelquorin")
	end
end

local function parameterIndex(proc)
	local plug = proc:to_insert():plugin(0)
	for i = 0, plug:parameter_count() - 1 do
		if plug:parameter_label(i) == kParameter then return i end
	end
	fail("no parameter " .. kParameter)
end

local function instrument()
	step("find the track " .. kTrack .. " and its plug-in")
	local track = Session:route_by_name(kTrack)
	if track:isnil() then fail("no track " .. kTrack) end
	local proc = track:nth_plugin(0)
	if proc:isnil() or proc:name() ~= "Zelquorin" then fail("Zelquorin is not on the track") end
	return track, proc
end

local function exportTimes(count, folder, stem)
	local rate = Session:nominal_sample_rate()
	for i = 1, count do
		step("export " .. i)
		local e = Session:simple_export()
		local name = string.format("%s-%d", stem, i)
		e:set_name(name)
		e:set_folder(folder)
		e:set_range(0, math.floor(kLength * rate))
		-- "Zelquorin takes" (ZelquorinTakes.preset in Ardour's user export folder)
		if not e:set_preset("9c4e2b71-6a8d-4f3e-b1c5-2d7f8e9a0b36") then fail("no export preset for the takes") end
		if not e:check_outputs() then fail("export has no outputs") end
		if not e:run_export() then fail("export " .. name .. " failed") end
		e = nil
		collectgarbage()
		say("EXPORT " .. folder .. "/" .. name .. ".wav")
	end
end

-- The notes played on the virtual keyboard into the armed track, one after the other.
local function recordNotes(track)
	step("connect the virtual keyboard")
	local _, ports = AudioEngine:get_ports(ARDOUR.DataType("midi"), ARDOUR.PortList())
	local keyboard
	for p in ports[2]:iter() do
		if p:name() == "x-virtual-keyboard" then keyboard = p end
	end
	if not keyboard then fail("no virtual keyboard port") end
	AudioEngine:connect(keyboard:name(), track:input():nth(0):name())
	step("record")
	track:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
	Session:maybe_enable_record(false)
	Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
	-- A loaded machine can take a few seconds to start rolling.
	for _ = 1, 250 do
		if Session:actively_recording() then break end
		ARDOUR.LuaAPI.usleep(20000)
	end
	if not Session:actively_recording() then fail("the track does not record") end
	ARDOUR.LuaAPI.usleep(200000)
	local port = keyboard:to_asyncmidiport()
	local parser = ARDOUR.RawMidiParser()
	local function send(status, note, velocity)
		for _, b in ipairs({status, note, velocity}) do
			if parser:process_byte(b) then port:write(parser:midi_buffer(), parser:buffer_size(), 0) end
		end
	end
	for _, note in ipairs(kNotes) do
		send(0x90, note, 100)
		ARDOUR.LuaAPI.usleep(500000)
		send(0x80, note, 0)
		ARDOUR.LuaAPI.usleep(150000)
	end
	ARDOUR.LuaAPI.usleep(1200000)
	Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
	local notes = 0
	for _ = 1, 100 do
		for r in track:playlist():region_list():iter() do
			notes = ARDOUR.LuaAPI.note_list(r:to_midiregion():model()):size()
		end
		if notes > 0 then break end
		ARDOUR.LuaAPI.usleep(50000)
	end
	say("NOTES " .. notes)
	if notes ~= #kNotes then fail("recorded " .. notes .. " notes") end
	track:rec_enable_control():set_value(0, PBD.GroupControlDisposition.NoGroup)
	Session:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
	ARDOUR.LuaAPI.usleep(300000)
end

local function create(folder, name, rate, exports, wavs)
	step("create the session")
	if not create_session(folder, name, rate) then fail("cannot create the session") end
	step("look up Zelquorin")
	local info = ARDOUR.LuaAPI.new_plugin_info("Zelquorin", ARDOUR.PluginType.VST3)
	if info:isnil() then fail("Ardour does not list Zelquorin") end
	step("add a MIDI track with Zelquorin")
	local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
		ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info, nil, nil, 1, kTrack,
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	if tracks:size() ~= 1 then fail("no MIDI track") end
	local route, proc = instrument()
	recordNotes(route:to_track())
	step("set " .. kParameter)
	ARDOUR.LuaAPI.set_processor_param(proc, parameterIndex(proc), kValue)
	say("PARAM " .. ARDOUR.LuaAPI.get_processor_param(proc, parameterIndex(proc)))
	step("save")
	Session:save_state("", false, false, false, false, false)
	checkSaved(folder, name)
	exportTimes(exports, wavs, "create")
end

local function reload(folder, name, exports, wavs)
	step("load the session")
	if not load_session(folder, name) then fail("cannot load the session") end
	local _, proc = instrument()
	say("PARAM " .. ARDOUR.LuaAPI.get_processor_param(proc, parameterIndex(proc)))
	exportTimes(exports, wavs, "reload")
end

-- A C++ exception escaping a call into Ardour reaches here as an error whose object is no
-- text (what lay on Lua's stack); its message is lost, the last STEP line says where it was.
local ok, err = pcall(function()
	step("choose the dummy backend")
	AudioEngine:set_backend("None (Dummy)", "", "")
	if mode == "create" then
		create(arg[2], arg[3], tonumber(arg[4]), tonumber(arg[5]), arg[6])
	elseif mode == "reload" then
		reload(arg[2], arg[3], tonumber(arg[4]), arg[5])
	else
		fail("unknown mode " .. tostring(mode))
	end
end)
if not ok then
	if type(err) == "string" then
		fail("script error: " .. err)
	end
	fail("an exception thrown inside Ardour (its Lua error is a " .. type(err) .. ", " .. tostring(err) ..
		", not a message) ended the step above")
end
step("close the session")
close_session()
say("DONE")
