-- The demo world's biome map, painted by script from the game's own picture,
-- so the world stays the one the game draws.
BiomeMapSetSize(70, 48)
BiomeMapLoadImage(0, 0, "data/biome_impl/biome_map.png")
print("kr_demo: biome map painted by script")
