-- Spawn script of the demo glow cave. Red wang pixels wake mossbacks, green
-- ones leave a flask, and the shrine's lamp pixel lights a crate beside it.
dofile_once("data/scripts/lib/kr_util.lua")

RegisterSpawnFunction(0xffff0000, "spawn_small_enemies")
RegisterSpawnFunction(0xff00ff00, "spawn_items")
RegisterSpawnFunction(0xffffff00, "spawn_lamp")

function init(x, y, w, h)
    if ProceduralRandomf(x, y) < 0.5 then
        EntityLoad("data/entities/props/crate.xml", x + w / 2, y + h / 2)
    end
end

function spawn_small_enemies(x, y)
    if ProceduralRandomf(x, y) < 0.4 then
        EntityLoad("data/entities/animals/mossback.xml", x, y)
    end
end

function spawn_items(x, y)
    EntityLoad("data/entities/items/healing_flask.xml", x, y)
end

function spawn_lamp(x, y)
    EntityLoad("data/entities/props/crate.xml", x, y - 4)
end
