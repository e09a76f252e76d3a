-- The game's greeting. Mods may append to this file to greet in its place.
function kr_greeting()
    return "greeting from the game"
end
