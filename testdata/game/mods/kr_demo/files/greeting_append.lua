-- Appended to the game's greeting script: the demo mod greets instead.
function kr_greeting()
    return "greeting from kr_demo"
end
