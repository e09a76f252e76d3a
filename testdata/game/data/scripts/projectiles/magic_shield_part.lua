-- One part of a magic shield: it circles its owner 16 cells away and turns a
-- little further on every run. Its VariableStorageComponents hold the state:
-- "angle" (value_float), "rot" and "owner" (value_int). A part whose owner has
-- left the world goes with it.
dofile_once("data/scripts/lib/utilities.lua")

local entity_id = GetUpdatedEntityID()
local angle, rot, owner = 0, 0, 0
local angle_comp = nil

for _, comp in ipairs(EntityGetComponent(entity_id, "VariableStorageComponent") or {}) do
    local name = ComponentGetValue(comp, "name")
    if name == "angle" then
        angle_comp = comp
        angle = ComponentGetValue2(comp, "value_float")
    elseif name == "rot" then
        rot = ComponentGetValue2(comp, "value_int")
    elseif name == "owner" then
        owner = ComponentGetValue2(comp, "value_int")
    end
end

angle = angle + rot * 0.02
if angle_comp ~= nil then
    ComponentSetValue2(angle_comp, "value_float", angle)
end

if owner ~= 0 then
    local turn = rot + angle
    local ox, oy, orot, osx, osy = EntityGetTransform(owner)
    if ox == 0 and oy == 0 and orot == 0 and osx == 1 and osy == 1 then
        -- What a missing entity answers: the owner's record is gone.
        EntityKill(entity_id)
    else
        EntitySetTransform(entity_id, ox + math.cos(turn) * 16, oy - math.sin(turn) * 16)
    end
end
