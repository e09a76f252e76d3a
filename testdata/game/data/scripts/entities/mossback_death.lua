function death(damage_type_bit_field, damage_message, entity_thats_responsible, drop_items)
  GamePrint("$log_mossback_died")
end
