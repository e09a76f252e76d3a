-- A tether holds its arc to the one who cast it.
local entity_id = GetUpdatedEntityID()
local projectile = EntityGetFirstComponent(entity_id, "ProjectileComponent")
local arc = EntityGetFirstComponent(entity_id, "ArcComponent")
if projectile ~= nil and arc ~= nil then
    ComponentSetValue2(arc, "mArcTarget", ComponentGetValue2(projectile, "mWhoShot"))
end
