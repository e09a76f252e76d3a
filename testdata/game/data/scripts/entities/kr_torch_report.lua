-- A torch says whether it is on and whether its fire shows.
local torch = GetUpdatedEntityID()
local state = EntityGetFirstComponentIncludingDisabled(torch, "TorchComponent")
local light = EntityGetFirstComponentIncludingDisabled(torch, "LightComponent", "fire")
local fire = light ~= nil and ComponentGetIsEnabled(light)
print("kr_torch " .. EntityGetName(torch) .. ": on " .. ComponentGetValue(state, "mIsOn") .. ", fire " ..
      (fire and "on" or "off"))
