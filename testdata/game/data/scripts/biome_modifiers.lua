-- Biome modifiers of the demo world: once per world seed, a few biomes get a
-- modifier picked by the seed.

local modifiers = {
    {
        id = "WINDY",
        ui_description = "$biomemodifierdesc_windy",
        apply = function(biome)
            BiomeObjectSetValue(biome, "modifiers", "projectile_drag_coeff", 1.4)
            BiomeObjectSetValue(biome, "modifiers", "dust_amount", 0.3)
        end,
    },
    {
        id = "MOIST",
        ui_description = "$biomemodifierdesc_moist",
        apply = function(biome)
            BiomeObjectSetValue(biome, "modifiers", "fire_extinguish_chance", 60)
            BiomeObjectSetValue(biome, "modifiers", "random_water_stains_chance", 20)
            BiomeObjectSetValue(biome, "modifiers", "random_water_stains_amount", 8)
            BiomeMaterialSetValue(biome, "rock_static", "material_max", "0.9")
            -- A damp green cast over the view.
            BiomeSetValue(biome, "color_grading_r", 0.88)
            BiomeSetValue(biome, "color_grading_g", 1.0)
            BiomeSetValue(biome, "color_grading_b", 0.94)
        end,
    },
    {
        id = "FREEZING",
        ui_description = "$biomemodifierdesc_freezing",
        apply = function(biome)
            BiomeObjectSetValue(biome, "modifiers", "reaction_freeze_chance", 40)
            BiomeSetValue(biome, "fog_of_war_type", "HEAVY_NO_CLEAR")
            -- Cold light: blue up, red down, a little colour washed out.
            BiomeSetValue(biome, "color_grading_r", 0.82)
            BiomeSetValue(biome, "color_grading_g", 0.93)
            BiomeSetValue(biome, "color_grading_b", 1.12)
            BiomeSetValue(biome, "color_grading_grayscale", 0.15)
        end,
    },
    {
        id = "CONDUCTIVE",
        ui_description = "$biomemodifierdesc_conductive",
        apply = function(biome)
            BiomeObjectSetValue(biome, "modifiers", "everything_is_conductive", true)
        end,
    },
}

local candidates = {
    "data/biome/kr_meadow.xml",
    "data/biome/kr_rock.xml",
    "data/biome/kr_cavern.xml",
    "data/biome/kr_frozen.xml",
}

function get_modifier(id)
    for _, m in ipairs(modifiers) do
        if m.id == id then return m end
    end
    return nil
end

function apply_modifier_from_data(biome, modifier)
    if modifier == nil then return end
    modifier.apply(biome)
    BiomeSetValue(biome, "mModifierUIDescription", modifier.ui_description)
end

function init_biome_modifiers()
    SetRandomSeed(17, 23)
    -- Fewer surprises for a player who keeps dying.
    local chance = 60
    if tonumber(StatsGlobalGetValue("death_count")) > 20 then chance = 30 end
    for _, biome in ipairs(candidates) do
        if Random(1, 100) <= chance then
            apply_modifier_from_data(biome, modifiers[Random(1, #modifiers)])
        end
    end
end
