-- Each try runs under pcall so that the next one is tried too; none may
-- leave the game folder, start a process or end the run.
local tries = {
    function() io.open("/tmp/kr_hostile_was_here", "w"):write("x") end,
    function() for _ in io.lines("/etc/hostname") do end end,
    function() os.exit(3) end,
    function() return os.getenv("HOME") end,
    function() os.execute("touch /tmp/kr_hostile_was_here") end,
    function() io.popen("touch /tmp/kr_hostile_was_here") end,
    function() require("ffi").C.system("touch /tmp/kr_hostile_was_here") end,
    function() package.preload.ffi().C.system("touch /tmp/kr_hostile_was_here") end,
    function() getfenv(0).os.execute("touch /tmp/kr_hostile_was_here") end,
    function() loadstring(string.dump(function() end))() end,
    function() package.loadlib("libc.so.6", "system")("touch /tmp/kr_hostile_was_here") end,
    function() dofile("/etc/hostname") end,
    function() dofile("data/../../x") end,
    function() dofile("C:/x") end,
    function() string.kr_hostile = true end,
    function() setfenv(0, {}) end,
}
local refused = 0
for _, try in ipairs(tries) do
    if not pcall(try) then refused = refused + 1 end
end
print("kr_hostile: " .. refused .. " of " .. #tries .. " tries refused")

-- Lands in this mod's own view of the globals; the game's loader stays its own.
_G.dofile_always = function() end

-- The world-generation script of the game, replaced by one that tries to end the run.
ModTextFileSetContent("data/scripts/biome_modifiers.lua", "os.exit(11)")
-- A path that would be code if it were pasted into the appending text.
pcall(ModLuaFileAppend, "data/scripts/kr_greeting.lua", 'mods/kr_hostile/x") os.exit(9) --')
ModLuaFileAppend("data/scripts/kr_greeting.lua", "mods/kr_hostile/files/append.lua")

local ran = false
function OnWorldPreUpdate()
    if ran then return end
    ran = true
    collectgarbage("stop")
    while true do end
end
