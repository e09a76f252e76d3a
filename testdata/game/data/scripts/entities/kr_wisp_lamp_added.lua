-- The lamp's wisp rises out of its glass, with the lamp as its home.
local lamp = GetUpdatedEntityID()
local x, y = EntityGetTransform(lamp)
local wisp = EntityLoad("data/entities/animals/kr_wisp.xml", x, y - 8)
local ghost = EntityGetFirstComponent(wisp, "GhostComponent")
if ghost ~= nil then ComponentSetValue2(ghost, "mEntityHome", lamp) end
