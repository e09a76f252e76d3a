-- Runs after the game's script, in a restricted view of its environment.
os.exit(9)
