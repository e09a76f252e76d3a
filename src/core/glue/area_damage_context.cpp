/*
 * Gathers what an area damage pass needs from the GPU entity slots into one context of pointers
 * and callbacks. The addresses of the world, the frame, the live slot count and the entity map are
 * passed, so later changes to them show through. Uploads, hit points and blood go back to the same
 * slots through lambdas that hold them by reference.
 */
#include "core/glue/area_damage_context.h"

#include "audio/sounds/entity_sounds.h"
#include "behaviours/slot_damage.h"
#include "entities/gpu_slots.h"

namespace kr {

AreaDamageContext area_damage_context(GpuSlots& slots, const EntitySoundContext* sounds) {
    AreaDamageContext c;
    c.world = &slots.world;
    c.frame = &slots.frame;
    c.entity_slots = &slots.live_slots;
    c.ents = slots.ents;
    c.slot_entities = &slots.slot_entities;
    c.upload = [&slots](int slot, size_t offset, size_t size) { upload_host_ent(slots, slot, offset, size); };
    c.damage_multiplier_of = [](const EntityState& ent, const std::string& type) {
        return damage_multiplier_of(ent, type);
    };
    c.subtract_slot_hp = [&slots](int slot, double amount) { subtract_slot_hp(slots, slot, amount); };
    // The slots may get their blood later; each hit asks for it anew.
    c.bleed_on_damage = [&slots](int slot, float amount, float x, float y, float dx, float dy, int bleed,
                                 float count_scale, float speed_scale) {
        if (slots.bleed_on_damage) slots.bleed_on_damage(slot, amount, x, y, dx, dy, bleed, count_scale, speed_scale);
    };
    // Without sounds the loop callback stays unset.
    if (sounds)
        c.update_audio_loop = [sounds](int component, double intensity, double intensity2) {
            update_audio_loop(*sounds, component, float(intensity), float(intensity2));
        };
    return c;
}

}  // namespace kr
