-- The player's heartbeat: a line every tenth frame, so that a run shows the
-- scheduled scripts of the entity world going.
print("heartbeat of the player")
