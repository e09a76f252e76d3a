-- A rain cloud keeps to the one who cast it: it drifts a tenth of the way
-- towards a spot 40 cells above its caster's head on every run, stopping
-- short of anything solid, and floats without gravity.
dofile_once("data/scripts/lib/utilities.lua")

local entity_id = GetUpdatedEntityID()
local x, y = EntityGetTransform(entity_id)
local projectile = EntityGetFirstComponent(entity_id, "ProjectileComponent")
local shooter = ComponentGetValue2(projectile, "mWhoShot")

if shooter ~= nil and shooter ~= 0 then
    local sx, sy = EntityGetTransform(shooter)
    local dx, dy = sx - x, sy - 40 - y
    local angle = math.atan2(dy, dx)
    local step = math.max(0, math.sqrt(dx * dx + dy * dy) - 2) * 0.1
    local hit, hx, hy = RaytraceSurfaces(x, y, x + math.cos(angle) * step, y + math.sin(angle) * step)
    EntityApplyTransform(entity_id, hx, hy)
end

local velocity = EntityGetFirstComponent(entity_id, "VelocityComponent")
ComponentSetValue2(velocity, "gravity_y", 0)
