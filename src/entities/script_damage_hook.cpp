/*
 * Applies one script hit to an entity's slot in a fixed order: find the slot, settle the final
 * amount, start the effects, take the hit points, then record who did it and push the victim. The
 * slot lookup serves both the victim and the one responsible. The final amount is worked out once
 * and each later step reads it, so the scaling has to come first. Nothing in the slot or the notes
 * changes before the early returns are passed.
 */
#include "entities/script_damage_hook.h"

#include <cmath>
#include <cstdio>

#include "entities/attacker_code.h"
#include "entities/entity_runtime.h"
#include "entities/knockback.h"
#include "entities/pending_damage.h"

namespace kr {

namespace {

// The entity's GPU slot among the slots in use; the player's is slot 0. -1 for none.
int slot_of(EntityRuntime& world, int entity, uint32_t live_slots) {
    // Entity 0 stands for no entity; without this test it would match the player's slot whenever
    // world.player is 0.
    if (entity != 0 && entity == world.player) return 0;
    const EntityRecord* r = world.find_entity(entity);
    // The negative test must come before the cast, which would turn -1 into a huge unsigned
    // number.
    if (!r || r->gpu_slot < 0 || uint32_t(r->gpu_slot) >= live_slots) return -1;
    return r->gpu_slot;
}

}  // namespace

void inflict_script_damage(ScriptDamageTarget& t, int entity, double amount, const std::string& damage_type,
                           const std::string& description, const std::string& ragdoll_fx, double impulse_x,
                           double impulse_y, int responsible, double x, double y, double knockback) {
    const int slot = slot_of(t.world, entity, t.live_slots);
    if (slot < 0 || size_t(slot) >= t.ents.size()) return;
    if (t.world.get_components(entity, "DamageModelComponent", "", false).empty()) return;
    EntityState& s = t.ents[size_t(slot)];
    if (s.st.w & ent_flag::freed) return;

    // A position of exactly (0, 0) means none was given, and the victim's own position is used;
    // (0, 5) is kept as it is.
    const double hit_x = x == 0 && y == 0 ? double(s.a.x) : x;
    const double hit_y = x == 0 && y == 0 ? double(s.a.y) : y;
    const bool host_hp = (s.ex8.x & ent_state_bit::host_hp) != 0;
    // The damage script is asked before the multiplier applies. An amount of 0.4 that the script
    // lowers to 0.2 ends as 0.3 with a multiplier of 1.5. Victims whose hit points are not on the
    // host skip the script.
    const double w = host_hp && t.run_damage_about_to_be_received
                         ? t.run_damage_about_to_be_received(entity, amount, hit_x, hit_y, responsible)
                         : amount;
    const double multiplier = t.damage_multiplier_of ? double(t.damage_multiplier_of(s, damage_type)) : 1.0;
    const double damage = multiplier * w;
    // A NaN or an infinity (from the script or a damage script's answer) has no sensible effect.
    if (!std::isfinite(damage)) return;
    const int frame = t.world.frame_number();

    if (t.log)
        std::printf("frame %d: EntityInflictDamage %d (slot %d) %.3f %s x%.2f by %d \"%s\"\n", frame, entity, slot,
                    amount, damage_type.c_str(), damage / (amount == 0 ? 1.0 : amount), responsible,
                    description.c_str());

    if (t.bleed_on_damage) {
        // Healing reaches the effects as a negative amount, whatever sign the damage has.
        const float effect = damage_type == "DAMAGE_HEALING" ? -float(std::fabs(damage)) : float(damage);
        t.bleed_on_damage(slot, effect, float(hit_x), float(hit_y), float(impulse_x), float(impulse_y),
                          ragdoll_fx == "NONE" ? 0 : 1, 1.0f, 1.0f);
    }

    if (host_hp) {
        if (t.subtract_slot_hp) t.subtract_slot_hp(slot, damage);
    } else if (damage != 0) {
        // The host copy changes first, then just this 4-byte field is uploaded.
        s.x.x = pending_after(s.x.x, damage);
        if (t.upload) t.upload(slot, ent_offset::x + ent_offset::lx, 4);
    }

    // Healing and zero damage leave the note of the last real hit in place.
    if (damage > 0) {
        t.notes.messages[size_t(slot)] = description;
        t.notes.frames[size_t(slot)] = frame;
    }

    // No responsible entity is passed on as slot -1. A code of 0 leaves the earlier stamp
    // standing.
    const uint32_t code =
        attacker_code(frame, responsible == 0 ? -1 : slot_of(t.world, responsible, t.live_slots));
    if (code != 0 && damage > 0) {
        s.ex8.w = int32_t(code);
        if (t.upload) t.upload(slot, ent_offset::ex8 + ent_offset::lw, 4);
    }

    if (damage_type == "DAMAGE_CURSE" && damage > 0 && t.update_audio_loop)
        for (int component : t.world.get_components(entity, "AudioLoopComponent", "sound_damage_curse", false))
            t.update_audio_loop(component, 1, 1);

    // The length turns the impulse into a direction: (3, 4) has length 5 and gives (0.6, 0.8). The
    // test for a length above 0 below also keeps the division from dividing by zero.
    const double length = std::hypot(impulse_x, impulse_y);
    const bool kind_pushed = s.st.x == int32_t(EntityKind::walker) || s.st.x == int32_t(EntityKind::player);
    if (knockback != 0 && length > 0 && kind_pushed && double(s.hp.x) - damage > 0 &&
        std::fabs(knockback) >= double(s.ex11.x) && !(s.ex8.x & ent_state_bit::no_knockback)) {
        set_knockback_velocity(s, impulse_x / length, impulse_y / length, knockback);
        // Eight bytes cover two neighbouring 4-byte fields, starting at the y of ex11.
        if (t.upload) t.upload(slot, ent_offset::ex11 + ent_offset::ly, 8);
    }
}

}  // namespace kr
