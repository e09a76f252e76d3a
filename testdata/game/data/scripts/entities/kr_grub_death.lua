function death(damage_type_bit_field, damage_message, entity_thats_responsible, drop_items)
  print("kr_grub died: type " .. damage_type_bit_field .. ", by " .. entity_thats_responsible .. ", kills "
        .. StatsGetValue("enemies_killed"))
end
