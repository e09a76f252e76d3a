-- The demo game's helpers as the first release shipped them: the same
-- constants before any function, a lighter gravity and no storage helper.
KR_TAU = 6.283185307179586
KR_GRAVITY = 300
KR_CELLS_PER_METRE = 10
KR_LIBRARY_NAME = "kr utilities"

function kr_clamp(value, low, high)
    if value < low then
        return low
    end
    if value > high then
        return high
    end
    return value
end

function kr_lerp(a, b, t)
    return a + (b - a) * t
end
