-- The player's biome tracker: keeps the biome walked into and counts the
-- changes in the run's globals.
function biome_entered(new_biome, old_biome)
    GlobalsSetValue("kr_player_biome", new_biome)
    local changes = tonumber(GlobalsGetValue("kr_player_biome_changes", "0")) or 0
    GlobalsSetValue("kr_player_biome_changes", tostring(changes + 1))
end
