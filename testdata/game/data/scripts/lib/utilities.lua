-- Helpers shared by the demo game's scripts, loaded with dofile_once. The
-- constants come first, before any function: plain values that every script
-- sees once it has loaded this file.
NULL_ENTITY = 0
KR_TAU = 6.283185307179586
KR_GRAVITY = 350
KR_CELLS_PER_METRE = 10
KR_LIBRARY_NAME = "kr utilities"

-- The point a fraction t of the way from a to b.
function kr_lerp(a, b, t)
    return a + (b - a) * t
end

function kr_distance(x1, y1, x2, y2)
    local dx, dy = x2 - x1, y2 - y1
    return math.sqrt(dx * dx + dy * dy)
end

-- The value of the entity's VariableStorageComponent with that name (its
-- value_int unless another field is asked for); nil when it has none.
function kr_storage_value(entity_id, name, field)
    for _, comp in ipairs(EntityGetComponent(entity_id, "VariableStorageComponent") or {}) do
        if ComponentGetValue(comp, "name") == name then
            return ComponentGetValue2(comp, field or "value_int")
        end
    end
    return nil
end
