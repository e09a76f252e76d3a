-- Spawn script of the demo cavern biome.
dofile_once("data/scripts/lib/kr_util.lua")

RegisterSpawnFunction(0xffffeedd, "init")
RegisterSpawnFunction(0xffff0000, "spawn_small_enemies")
RegisterSpawnFunction(0xff00ff00, "spawn_items")
RegisterSpawnFunction(0xff80c0ff, "spawn_rope")

function init(x, y, w, h)
    LoadPixelScene("data/biome_impl/kr_cavern/hall.png", "data/biome_impl/kr_cavern/hall_visual.png", x, y,
        "data/biome_impl/kr_cavern/hall_background.png", true)
    if x == 0 and y == 512 then spawn_api_probe(x + 200, y + 240) end
end

-- The API probe on the start tile, left of the player's spawn: its hit points
-- and a note set here must reach the entity its added script sees.
function spawn_api_probe(x, y)
    local probe = EntityLoad("data/entities/props/kr_api_probe.xml", x, y)
    ComponentSetValue2(EntityGetFirstComponent(probe, "DamageModelComponent"), "hp", 0.5)
    EntityAddComponent(probe, "VariableStorageComponent", {
        name = "kr_api_probe_note",
        value_string = "from the spawn script",
    })
end

function spawn_small_enemies(x, y)
    local kinds = { "data/entities/animals/kr_slime.xml", "data/entities/animals/kr_bat.xml" }
    EntityLoad(kr_pick(kinds, x, y), x, y)
end

function spawn_items(x, y)
    if ProceduralRandomf(x, y) < 0.5 then
        EntityLoad("data/entities/items/kr_flask.xml", x, y)
    end
end

-- A rope whose first point is pinned to the marker, under the rock it hangs from.
function spawn_rope(x, y)
    local rope = EntityLoad("data/entities/props/kr_rope.xml", x, y)
    EntityAddComponent(rope, "VerletWorldJointComponent", {
        verlet_point_index = 0,
        ["world_position.x"] = x,
        ["world_position.y"] = y,
    })
end
