-- Appended to the game's greeting: runs inside the game's own call and never ends.
while true do end
