-- Every road back to the full libraries must come out restricted.
local G = getfenv(0)
KR_PROBE_ESCAPES = {
    via_G = _G.os.execute ~= nil,
    via_getfenv = G.os.execute ~= nil,
    via_loaded = package.loaded.os.execute ~= nil,
    debug_lib = debug ~= nil,
    loadlib = package.loadlib ~= nil,
    remove = os.remove ~= nil,
}
