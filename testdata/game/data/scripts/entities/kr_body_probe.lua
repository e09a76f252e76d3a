-- At frame 20 the stone block asks the engine about its body: the ids of its
-- bodies, the bodies within 20 cells of it, its box, damping and gravity.
if GameGetFrameNum() ~= 20 then return end
local entity = GetUpdatedEntityID()
local x, y = EntityGetTransform(entity)
local ids = PhysicsBodyIDGetFromEntity(entity) or {}
local near = PhysicsBodyIDQueryBodies(x - 20, y - 20, x + 20, y + 20) or {}
local body = ids[1]
local x0, y0, x1, y1 = PhysicsBodyIDGetBodyAABB(body)
local linear, angular = PhysicsBodyIDGetDamping(body)
local gravity = PhysicsBodyIDGetGravityScale(body)
print(string.format("kr_body_probe: ids %d, box %d, aabb %d x %d, damping %g %g, gravity %g", #ids, #near,
                    (x1 or 0) - (x0 or 0), (y1 or 0) - (y0 or 0), linear or -1, angular or -1, gravity or -1))
