-- A grenade that resists gravity: every run lifts it a little against the
-- library's pull, caps its speed, and lets it settle on the ground below it
-- when the ground is close, so it creeps over the floor instead of falling.
dofile_once("data/scripts/lib/utilities.lua")

local entity_id = GetUpdatedEntityID()
local x, y = EntityGetTransform(entity_id)
local comp = EntityGetFirstComponent(entity_id, "VelocityComponent")
local vx, vy = ComponentGetValueVector2(comp, "mVelocity")

vy = vy - KR_GRAVITY * 0.05
local speed = math.sqrt(vx * vx + vy * vy)
if speed > 200 then
    vx = vx * 200 / speed
    vy = vy * 200 / speed
end

-- Probe the ground below, halving the reach until something is found.
local reach = 8
while reach > 1 do
    local hit, hx, hy = RaytraceSurfaces(x, y, x, y + reach)
    if hit then
        EntityApplyTransform(entity_id, hx, hy - 1)
        break
    end
    reach = reach / 2
end

ComponentSetValueVector2(comp, "mVelocity", vx, vy)
