-- Every callback of this mod is a way to hold or end the run; each must cost
-- one line and let the run go on. The per-tick ones try once.
ModLuaFileAppend("data/scripts/kr_greeting.lua", "mods/kr_runaway/files/endless.lua")

-- Recursion through C: each level a gsub calling back into Lua.
function OnMagicNumbersAndWorldSeedInitialized()
    local function deeper(s) return (string.gsub(s, ".", deeper)) end
    deeper("x")
end

-- A pattern that backtracks 2^40 ways.
function OnWorldInitialized()
    string.find(string.rep("a", 40), string.rep("a?", 40) .. string.rep("a", 40))
end

local tried = {}

-- Work inside C functions at ten instructions a call.
function OnWorldPreUpdate()
    if tried.pre then return end
    tried.pre = true
    while true do local s = string.rep("x", 4194304) end
end

-- Four gigabytes asked for, sixteen megabytes at a time, each string its own.
function OnWorldPostUpdate()
    if tried.post then return end
    tried.post = true
    local held = {}
    for i = 1, 256 do held[i] = string.rep("y", 16777216 - i) end
end
