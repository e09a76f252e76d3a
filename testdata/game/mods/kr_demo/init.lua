-- The demo mod's start-up script: it uses each family of the mod API once and
-- says what it found.

-- Files: its material file, its magic numbers and a redefined greeting.
ModMaterialsFileAdd("mods/kr_demo/data/materials_kr_demo.xml")
ModMagicNumbersFileAdd("mods/kr_demo/files/magic_numbers.xml")
ModLuaFileAppend("data/scripts/kr_greeting.lua", "mods/kr_demo/files/greeting_append.lua")
ModTextFileSetContent("data/kr_loose/kr_demo_note.txt", "written by kr_demo")

print("kr_demo: setting kr_demo.glow_rate " .. tostring(ModSettingGet("kr_demo.glow_rate")))
print("kr_demo: flag kr_demo_seen " .. tostring(HasFlagPersistent("kr_demo_seen")) .. ", kr_demo_never " ..
          tostring(HasFlagPersistent("kr_demo_never")))

local image, width, height = ModImageMakeEditable("mods/kr_demo/files/kr_badge.png", 4, 2)
ModImageSetPixel(image, 3, 1, 4278190335)
print("kr_demo: image " .. image .. " " .. width .. "x" .. height .. " pixel " .. ModImageGetPixel(image, 3, 1))

print("kr_demo: herd kr_mossback " .. StringToHerdId("kr_mossback"))

local note = ModTextFileGetContent("data/kr_loose/kr_demo_note.txt") or ""
local creatures = PolymorphTableGet(false) or {}
print("kr_demo: note \"" .. note .. "\" by " .. ModTextFileWhoSetContent("data/kr_loose/kr_demo_note.txt") ..
          ", session runs " .. SessionNumbersGetValue("NUM_RUNS") .. ", " .. #creatures ..
          " polymorph creatures, orbs total " .. MagicNumbersGetValue("NUM_ORBS_TOTAL"))

-- Material lists need the material table, which the world has once it is up.
function OnWorldInitialized()
    local liquids = CellFactory_GetAllLiquids(false, false) or {}
    print("kr_demo: " .. #liquids .. " liquids, first " .. tostring(liquids[1]))
end
