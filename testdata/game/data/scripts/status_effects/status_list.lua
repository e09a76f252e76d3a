-- The statuses of the demo game: what stains a creature and what it swallowed.
-- Rows that share an id are the levels of one status, by min_threshold_normalized.
status_effects = {
    {
        id = "WET",
        ui_name = "Wet",
        ui_description = "Drenched: fire takes less hold.",
        effect_entity = "data/entities/misc/effect_wet.xml",
        protects_from_fire = true,
    },
    {
        id = "BLOODY",
        ui_name = "Bloody",
        ui_description = "Covered in blood.",
        effect_entity = "data/entities/misc/effect_bloody.xml",
    },
    {
        id = "OILED",
        ui_name = "Oiled",
        ui_description = "Slick with oil: burns easily.",
        effect_entity = "data/entities/misc/effect_oiled.xml",
        is_harmful = true,
    },
    {
        id = "SLIMY",
        ui_name = "Slimy",
        ui_description = "Sticky inside and out.",
        effect_entity = "data/entities/misc/effect_slimy.xml",
        is_harmful = true,
    },
    {
        id = "POISONED",
        ui_name = "Queasy",
        ui_description = "Something disagrees with you.",
        effect_entity = "data/entities/misc/effect_poisoned.xml",
        is_harmful = true,
        min_threshold_normalized = 0,
    },
    {
        id = "POISONED",
        ui_name = "Poisoned",
        ui_description = "Badly poisoned.",
        effect_entity = "data/entities/misc/effect_poisoned_hard.xml",
        is_harmful = true,
        min_threshold_normalized = 0.5,
    },
}
