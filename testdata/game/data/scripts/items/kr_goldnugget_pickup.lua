-- A gold nugget picked up: its 10,000 gold goes into the picker's wallet and the nugget is gone.
function item_pickup(entity_item, entity_who_picked, item_name)
  local wallet = EntityGetFirstComponent(entity_who_picked, "WalletComponent")
  if wallet ~= nil then
    ComponentSetValue2(wallet, "money", ComponentGetValue2(wallet, "money") + 10000)
  end
  EntityKill(entity_item)
end
