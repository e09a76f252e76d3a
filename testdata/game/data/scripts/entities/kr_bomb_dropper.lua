-- At frame 20 the dropper shoots a rubble bomb straight down from where it hangs.
if GameGetFrameNum() ~= 20 then return end
local dropper = GetUpdatedEntityID()
local x, y = EntityGetTransform(dropper)
local bomb = EntityLoad("data/entities/projectiles/kr_rubble_bomb.xml", x, y)
GameShootProjectile(dropper, x, y, x, y + 100, bomb)
