/*
 * Routes the entity world's inflict_damage callback into inflict_script_damage. A
 * ScriptDamageTarget collects what that function may reach: the host entities and their upload,
 * the hit points, the blood, the victim's scripts and the audio loops. The target is completed
 * first and then copied into the callback, so a service added to the local afterwards would not
 * reach it. Its closures still point at the slots, the world and the sounds, which must outlive
 * the callback.
 */
#include "core/glue/script_damage_hooks.h"

#include "audio/sounds/entity_sounds.h"
#include "behaviours/slot_damage.h"
#include "core/loop/entity_world_state.h"
#include "entities/entity_runtime.h"
#include "entities/entity_switches.h"
#include "entities/script_damage_hook.h"

namespace kr {

void attach_script_damage_hooks(EntityWorldState& entities, const EntitySoundContext& sounds) {
    GpuSlots* slots = entities.gpu_slots.get();
    if (!slots || !entities.world) return;
    EntityRuntime& world = *entities.world;
    // These values are positional, so their order has to follow the fields of ScriptDamageTarget.
    ScriptDamageTarget target{
        world,
        slots->ents,
        slots->live_slots,
        entities.script_damage,
        [slots](int slot, size_t offset, size_t size) { upload_host_ent(*slots, slot, offset, size); },
        entity_switches().script_log};
    target.damage_multiplier_of = [](const EntityState& ent, const std::string& type) {
        return damage_multiplier_of(ent, type);
    };
    // The slot hooks may get their blood later; each hit asks for it anew.
    target.bleed_on_damage = [slots](int slot, float amount, float x, float y, float dx, float dy, int bleed,
                                     float count_scale, float speed_scale) {
        // With no blood hook set at the moment of the hit, the call does nothing.
        if (slots->bleed_on_damage) slots->bleed_on_damage(slot, amount, x, y, dx, dy, bleed, count_scale, speed_scale);
    };
    target.subtract_slot_hp = [slots](int slot, double amount) { subtract_slot_hp(*slots, slot, amount); };
    // The victim's damage_about_to_be_received scripts; a failing one leaves no damage.
    target.run_damage_about_to_be_received = [&world](int entity, double amount, double x, double y, int responsible) {
        // The call wants a place for this value; it is dropped, and only the returned damage goes
        // on.
        int extra = 0;
        return world.run_damage_about_to_be_received(entity, amount, x, y, responsible, extra);
    };
    target.update_audio_loop = [&sounds](int component, double intensity, double intensity2) {
        update_audio_loop(sounds, component, float(intensity), float(intensity2));
    };
    // The callback owns its copy of the target, and mutable makes that copy non-const inside the
    // call.
    world.callbacks.inflict_damage = [target](int entity, double amount, const std::string& type,
                                              const std::string& description, const std::string& ragdoll_fx,
                                              double impulse_x, double impulse_y, int responsible, double x, double y,
                                              double knockback) mutable {
        inflict_script_damage(target, entity, amount, type, description, ragdoll_fx, impulse_x, impulse_y, responsible,
                              x, y, knockback);
    };
}

}  // namespace kr
