-- Small helpers shared by the demo game's scripts. Loaded with dofile_once.
kr_util_loads = (kr_util_loads or 0) + 1

function kr_clamp(v, lo, hi)
    if v < lo then return lo end
    if v > hi then return hi end
    return v
end

function kr_pick(list, x, y)
    SetRandomSeed(x, y)
    return list[Random(1, #list)]
end
