-- The demo game's spell list. Types: 0 projectile, 1 static projectile,
-- 2 modifier, 3 draw many. The bodies cast through gun.lua: kr_shoot adds a
-- projectile, kr_draw plays further cards, kr_cast adds a projectile that
-- carries a payload shot; `c` is the cast state of the shot being built.
-- Each card's icon is its id in lower case under data/ui_gfx/gun_actions.
local function spark()
    kr_shoot("data/entities/projectiles/kr_spark.xml")
end

actions = {
    {
        id = "KR_SPARK",
        sprite = "data/ui_gfx/gun_actions/kr_spark.png",
        name = "$action_kr_spark",
        description = "$actiondesc_kr_spark",
        type = 0,
        spawn_level = "0,1,2,3",
        spawn_probability = "1,1,0.5,0.2",
        mana = 5,
        action = spark,
    },
    {
        id = "KR_EMBER",
        sprite = "data/ui_gfx/gun_actions/kr_ember.png",
        name = "$action_kr_ember",
        description = "$actiondesc_kr_ember",
        type = 0,
        spawn_level = "1,2,3,4",
        spawn_probability = "0.4,0.8,1,1",
        mana = 20,
        action = function()
            c.fire_rate_wait = c.fire_rate_wait + 10
            shot_effects.recoil = shot_effects.recoil + 15
            kr_shoot("data/entities/projectiles/kr_ember.xml")
        end,
    },
    {
        id = "KR_STONE_WALL",
        sprite = "data/ui_gfx/gun_actions/kr_stone_wall.png",
        name = "$action_kr_stone_wall",
        description = "$actiondesc_kr_stone_wall",
        type = 1,
        spawn_level = "2,3,4",
        spawn_probability = "0.6,0.6,0.6",
        mana = 40,
        action = function()
            c.fire_rate_wait = c.fire_rate_wait + 20
            kr_shoot("data/entities/projectiles/kr_stone_wall.xml")
        end,
    },
    {
        id = "KR_HASTE",
        sprite = "data/ui_gfx/gun_actions/kr_haste.png",
        name = "$action_kr_haste",
        description = "$actiondesc_kr_haste",
        type = 2,
        spawn_level = "0,1,2,3,4",
        spawn_probability = "0.5,0.5,0.5,0.5,0.5",
        mana = 3,
        action = function()
            c.speed_multiplier = c.speed_multiplier * 1.5
            c.fire_rate_wait = c.fire_rate_wait - 4
            kr_draw(1)
        end,
    },
    {
        id = "KR_DOUBLE",
        sprite = "data/ui_gfx/gun_actions/kr_double.png",
        name = "$action_kr_double",
        description = "$actiondesc_kr_double",
        type = 3,
        spawn_level = "1,2,3",
        spawn_probability = "0.3,0.4,0.5",
        mana = 0,
        action = function() kr_draw(2) end,
    },
    {
        -- Only ever put on a wand on purpose: it has no spawn levels. The
        -- next card's projectiles carry the homing entity.
        id = "KR_HOMING",
        sprite = "data/ui_gfx/gun_actions/kr_homing.png",
        name = "$action_kr_homing",
        description = "$actiondesc_kr_homing",
        type = 2,
        mana = 8,
        action = function()
            c.extra_entities = c.extra_entities .. "data/entities/misc/kr_homing.xml,"
            kr_draw(1)
        end,
    },
    {
        -- Only ever put on a wand on purpose: it has no spawn levels.
        id = "KR_SPARK_TIMER",
        sprite = "data/ui_gfx/gun_actions/kr_spark_timer.png",
        name = "$action_kr_spark_timer",
        description = "$actiondesc_kr_spark_timer",
        type = 0,
        mana = 10,
        action = function() kr_cast("data/entities/projectiles/kr_spark.xml", "timer", 20, spark) end,
    },
}
