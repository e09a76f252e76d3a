-- The found wand's own picture, set when it is spawned.
local wand = GetUpdatedEntityID()
local sprite = EntityGetFirstComponent(wand, "SpriteComponent")
if sprite ~= nil then ComponentSetValue2(sprite, "image_file", "data/items_gfx/kr_wand_found.png") end
