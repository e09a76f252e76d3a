-- The demo game's init script: loads its helpers and names its start state.
dofile_once("data/scripts/lib/kr_util.lua")
dofile_once("data/scripts/kr_gui.lua")

KR_GAME_NAME = "Kerva demo"
GlobalsSetValue("kr_demo_started", "1")

function OnWorldInitialized()
    GameAddFlagRun("kr_demo_world_ready")
end

-- Once every mod has run its init script, the greeting holds what the mods
-- appended to it.
function OnModPostInit()
    dofile("data/scripts/kr_greeting.lua")
    print("game: " .. kr_greeting())
end

-- The game's GUI is drawn anew after every world update.
function OnWorldPostUpdate()
    kr_gui_update()
end
