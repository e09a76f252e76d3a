-- Added script of the API probe: one printed line per check of the entity and
-- game functions, read back from what the entity file and the cavern's spawn
-- script gave the probe.
local entity = GetUpdatedEntityID()
local x = EntityGetTransform(entity)

local damage = EntityGetFirstComponent(entity, "DamageModelComponent")
local note = EntityGetFirstComponent(entity, "VariableStorageComponent")
print("kr_api_probe: hp " .. tostring(ComponentGetValue2(damage, "hp")) .. ", storage "
    .. tostring(ComponentGetValue2(note, "value_string")))

ComponentSetValue2(damage, "hp", 0.1)
print("kr_api_probe: set 0.1 -> " .. ComponentGetValue(damage, "hp"))

local centre_x = EntityGetFirstHitboxCenter(entity)
print(string.format("kr_api_probe: hitbox centre %+g", centre_x - x))

AddMaterialInventoryMaterial(entity, "water", 250)
local inventory = EntityGetFirstComponent(entity, "MaterialInventoryComponent")
print("kr_api_probe: inventory " .. ComponentGetValue(inventory, "count_per_material_type.mix"))

print("kr_api_probe: tags " .. EntityGetTags(entity))
print("kr_api_probe: children " .. tostring(EntityGetAllChildren(entity)) .. ", components "
    .. type(EntityGetAllComponents(entity)))

SetValueBool("kr_probe_flag", true)
print("kr_api_probe: values " .. GetValueNumber("kr_probe_flag", 0) .. " " .. GetValueInteger("kr_probe_flag", 0) .. " "
    .. tostring(GetValueBool("kr_probe_flag", false)))

print("kr_api_probe: orbs total " .. GameGetOrbCountTotal() .. ", this run " .. GameGetOrbCountThisRun())

local state, ghost = SpawnApparition(x, 0, 1, true)
local carried = EntityGetAllChildren(ghost) or {}
local shot = 0
if carried[1] then
    local ability = EntityGetFirstComponentIncludingDisabled(carried[1], "AbilityComponent")
    shot = ComponentGetValue2(ability, "stat_times_player_has_shot")
end
print("kr_api_probe: ghost " .. state .. ", items " .. #carried .. ", shot " .. tostring(shot))

local stash = SpawnStash(x, 0, 1, 3)
print("kr_api_probe: stash holds " .. #(EntityGetAllChildren(stash) or {}))

print("kr_api_probe: text " .. GameTextGet("$kr_demo_title"))

local physics_x, physics_y = PhysicsPosToGamePos(1.5, -2)
print("kr_api_probe: physics " .. physics_x .. " " .. physics_y)
