-- A collapsing star: a wide, strong well that travels with the projectile.
-- Projectiles within 160 cells are pulled towards it, harder the closer they are.
dofile_once("data/scripts/lib/utilities.lua")

local entity_id = GetUpdatedEntityID()
local x, y = EntityGetTransform(entity_id)
for _, id in ipairs(EntityGetInRadiusWithTag(x, y, 160, "projectile") or {}) do
    if id ~= entity_id then
        local px, py = EntityGetTransform(id)
        local distance = math.abs( x - px ) + math.abs( y - py )
        local distance_full = 160
        if ( distance < distance_full * 2.0 ) and ( id ~= 0 ) then
            distance = math.sqrt( ( x - px ) ^ 2 + ( y - py ) ^ 2 )
            direction = math.atan2( ( y - py ), ( x - px ) )
            if ( distance < distance_full ) then
                local gravity_percent = ( distance_full - distance ) / distance_full
                local gravity_coeff = 320
                local comp = EntityGetFirstComponent(id, "VelocityComponent")
                if comp ~= nil then
                    local vel_x, vel_y = ComponentGetValueVector2(comp, "mVelocity")
                    local offset_x = math.cos( direction ) * ( gravity_coeff * gravity_percent )
                    local offset_y = math.sin( direction ) * ( gravity_coeff * gravity_percent )
                    vel_x = vel_x + offset_x
                    vel_y = vel_y + offset_y
                    ComponentSetValueVector2(comp, "mVelocity", vel_x, vel_y)
                end
            end
        end
    end
end
