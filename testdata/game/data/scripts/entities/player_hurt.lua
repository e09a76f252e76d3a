function damage_received(damage, message, entity_thats_responsible, is_fatal)
  last_damage = damage
end
