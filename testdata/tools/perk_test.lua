-- The demo game's perk test: the engine hands in PERKS_WANT, the perk names
-- separated by commas, and PLAYER_ID; each wanted perk is noted once, in order.
PERKS_GIVEN = {}
for name in string.gmatch(PERKS_WANT or "", "[^,]+") do
    PERKS_GIVEN[#PERKS_GIVEN + 1] = name
    print("perk test: " .. name .. " for player " .. tostring(PLAYER_ID))
end
