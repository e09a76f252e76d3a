-- The demo mod's start-up script.
print("kr_demo: init")
