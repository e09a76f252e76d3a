-- The cast state of one shot and the wand's own settings, as the engine and
-- the demo game's caster exchange them. The parameter list of
-- ConfigGunActionInfo_ReadToLua is the order in which RegisterGunAction
-- receives the values.

function ConfigGunActionInfo_ReadToLua(fire_rate_wait, damage_electricity_add, damage_ice_add, spread_degrees,
                                       pattern_degrees, speed_multiplier, child_speed_multiplier, lifetime_add,
                                       damage_projectile_add, gravity, bounces, explosion_radius, damage_explosion_add,
                                       damage_critical_chance, lightning_count, trail_material_amount, friendly_fire,
                                       material_amount, extra_entities, trail_material, game_effect_entities, material)
    c.fire_rate_wait = fire_rate_wait
    c.damage_electricity_add = damage_electricity_add
    c.damage_ice_add = damage_ice_add
    c.spread_degrees = spread_degrees
    c.pattern_degrees = pattern_degrees
    c.speed_multiplier = speed_multiplier
    c.child_speed_multiplier = child_speed_multiplier
    c.lifetime_add = lifetime_add
    c.damage_projectile_add = damage_projectile_add
    c.gravity = gravity
    c.bounces = bounces
    c.explosion_radius = explosion_radius
    c.damage_explosion_add = damage_explosion_add
    c.damage_critical_chance = damage_critical_chance
    c.lightning_count = lightning_count
    c.trail_material_amount = trail_material_amount
    c.friendly_fire = friendly_fire
    c.material_amount = material_amount
    c.extra_entities = extra_entities
    c.trail_material = trail_material
    c.game_effect_entities = game_effect_entities
    c.material = material
end

-- Hands a cast state to the engine, in the order of the list above.
function ConfigGunActionInfo_PassToGame(s)
    RegisterGunAction(s.fire_rate_wait, s.damage_electricity_add, s.damage_ice_add, s.spread_degrees,
                      s.pattern_degrees, s.speed_multiplier, s.child_speed_multiplier, s.lifetime_add,
                      s.damage_projectile_add, s.gravity, s.bounces, s.explosion_radius, s.damage_explosion_add,
                      s.damage_critical_chance, s.lightning_count, s.trail_material_amount, s.friendly_fire,
                      s.material_amount, s.extra_entities, s.trail_material, s.game_effect_entities, s.material)
end

function ConfigGunActionInfo_Copy(from, s)
    s.fire_rate_wait = from.fire_rate_wait
    s.damage_electricity_add = from.damage_electricity_add
    s.damage_ice_add = from.damage_ice_add
    s.spread_degrees = from.spread_degrees
    s.pattern_degrees = from.pattern_degrees
    s.speed_multiplier = from.speed_multiplier
    s.child_speed_multiplier = from.child_speed_multiplier
    s.lifetime_add = from.lifetime_add
    s.damage_projectile_add = from.damage_projectile_add
    s.gravity = from.gravity
    s.bounces = from.bounces
    s.explosion_radius = from.explosion_radius
    s.damage_explosion_add = from.damage_explosion_add
    s.damage_critical_chance = from.damage_critical_chance
    s.lightning_count = from.lightning_count
    s.trail_material_amount = from.trail_material_amount
    s.friendly_fire = from.friendly_fire
    s.material_amount = from.material_amount
    s.extra_entities = from.extra_entities
    s.trail_material = from.trail_material
    s.game_effect_entities = from.game_effect_entities
    s.material = from.material
end

function ConfigGunActionInfo_Init(s)
    s.fire_rate_wait = 0
    s.damage_electricity_add = 0
    s.damage_ice_add = 0
    s.spread_degrees = 0
    s.pattern_degrees = 0
    s.speed_multiplier = 1
    s.child_speed_multiplier = 1
    s.lifetime_add = 0
    s.damage_projectile_add = 0
    s.gravity = 0
    s.bounces = 0
    s.explosion_radius = 0
    s.damage_explosion_add = 0
    s.damage_critical_chance = 0
    s.lightning_count = 0
    s.trail_material_amount = 0
    s.friendly_fire = false
    s.material_amount = 0
    s.extra_entities = ""
    s.trail_material = ""
    s.game_effect_entities = ""
    s.material = ""
end

function ConfigGun_Init(g)
    g.actions_per_round = 1
    g.shuffle_deck_when_empty = false
    g.reload_time = 40
    g.deck_capacity = 2
end
