-- A slowing field: every projectile it touches loses a fifth of its speed.
local entity_id = GetUpdatedEntityID()
local comp = EntityGetFirstComponent(entity_id, "VelocityComponent")
if comp ~= nil then
    local vel_x, vel_y = ComponentGetValueVector2(comp, "mVelocity")
    vel_x = vel_x * 0.8
    vel_y = vel_y * 0.8
    ComponentSetValueVector2(comp, "mVelocity", vel_x, vel_y)
end
