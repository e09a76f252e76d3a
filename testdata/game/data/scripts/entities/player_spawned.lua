-- Counts the spawns of the player in this component's own environment.
spawn_count = (spawn_count or 0) + 1
