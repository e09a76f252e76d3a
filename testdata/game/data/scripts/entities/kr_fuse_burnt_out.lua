-- The fuse's last word, run once when its lifetime ends.
print("kr_fuse burnt out")
