-- Marks a freshly spawned crate so that scripts can find it.
local entity = GetUpdatedEntityID()
if EntityAddTag ~= nil then EntityAddTag(entity, "crate_ready") end
