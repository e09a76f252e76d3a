-- The demo's perk pick-up: the taker keeps the perk's game effect for good.
-- The item, sound, flash and message arguments change nothing here.
function perk_pickup(perk_item, taker, perk_name, make_sound, flash, no_message)
    if taker == nil or taker == 0 or perk_name == nil or perk_name == "" then return end
    EntityAddComponent2(taker, "GameEffectComponent", { effect = perk_name, frames = -1 })
end
