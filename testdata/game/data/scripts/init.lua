-- The demo game's init script: loads its helpers and names its start state.
dofile_once("data/scripts/lib/kr_util.lua")

KR_GAME_NAME = "Kerva demo"
GlobalsSetValue("kr_demo_started", "1")

function OnWorldInitialized()
    GameAddFlagRun("kr_demo_world_ready")
end
