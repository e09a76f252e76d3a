-- Runs in the mod's own environment; each probe below must stop at its first line.
dofile_once("mods/kr_sandbox_probe/files/helpers.lua")
KR_PROBE_INIT_DONE = true
