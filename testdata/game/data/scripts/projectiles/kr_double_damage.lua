-- The doubling bolt's shot handler: the freshly cast bolt hits twice as hard.
function shot(projectile_id)
  local projectile = EntityGetFirstComponent(projectile_id, "ProjectileComponent")
  if projectile ~= nil then
    local damage = ComponentGetValue2(projectile, "damage")
    ComponentSetValue2(projectile, "damage", damage * 2)
  end
end
