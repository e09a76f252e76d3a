function damage_received(damage, message, entity_thats_responsible, is_fatal)
  print("kr_grub hurt by " .. entity_thats_responsible .. (is_fatal and ", fatal" or ""))
end
