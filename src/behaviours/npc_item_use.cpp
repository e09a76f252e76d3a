// The item stage of a hunting NPC's turn: it stands, aims at its prey and
// throws the item it holds or casts it through a wand runtime of its own.
#include <cmath>
#include <cstdio>
#include <string>

#include "behaviours/ai_readers.h"
#include "behaviours/creature_ai_state.h"
#include "behaviours/creature_ai_step.h"
#include "behaviours/creature_attack_parts.h"
#include "behaviours/creature_turn.h"
#include "behaviours/npc_held_items.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"
#include "spells/gun_runtime.h"
#include "spells/shot.h"

namespace kr {

namespace {

// A throwable thrown up and towards one side (a shared draw: odd throws left) once it was carried long enough.
void throw_item(CreatureAiContext& c, NpcItem& held, NpcItemServices& npc, int entity, float hand_x, float hand_y) {
    EntityRuntime& world = c.slots.world;
    const int item = held.item;
    const int component = [&] {
        for (const int id : world.get_components(item, "ItemComponent", "", true)) return id;
        return 0;
    }();
    const int picked = component ? int(world.component_number_or(component, "mFramePickedUp", 0)) : 0;
    // An item picked up at tick 100 is kept through tick 160 and thrown at 161. Returning before
    // the draw below leaves the shared random sequence untouched while waiting.
    if (picked + kNpcThrowAfter >= c.tick) return;
    const double dx = c.rng() % 2 ? -80.0 : 80.0, dy = -80.0;
    // Scales the direction to a speed of 160 / 60, about 2.67 per tick. The diagonal (80, -80) is
    // about 113.1 long, so the velocity becomes roughly (1.89, -1.89).
    const double scale = 160.0 / 60.0 / std::hypot(dx, dy);
    // The hand is emptied even when there is no release callable; the id was copied above because
    // the calls below still need it.
    held.item = 0;
    if (npc.release) npc.release(item, hand_x, hand_y, dx * scale, dy * scale);
    // The script gets the hand and a point 80 pixels away on each axis, not the scaled velocity.
    world.send_script_event(item, "script_throw_item", "throw_item",
                            {LVal::number(hand_x), LVal::number(hand_y), LVal::number(hand_x + dx),
                             LVal::number(hand_y + dy)});
    if (c.log) std::printf("frame %d: npc %d throws %d%c", c.tick, entity, item, '\n');
}

// A wand cast from the hand along the aim, when the NPC's wand runtime can fire it this tick.
void cast_wand(CreatureAiContext& c, CreatureTurn& t, NpcItem& held, NpcItemServices& npc, float hand_x,
               float hand_y) {
    if (!npc.make_gun) return;
    // Made once and kept in the NPC's entry; if the factory returned null, the next turn asks
    // again.
    if (!held.gun) held.gun = npc.make_gun(t.entity);
    GunRuntime* gun = held.gun.get();
    if (!gun || !gun->ready()) return;
    if (gun->equipped_wand() != held.item && !gun->equip(held.item)) return;
    float dx = held.aim_x - hand_x, dy = held.aim_y - hand_y;
    const float length = std::hypot(dx, dy);
    // An aim point on top of the hand has no direction to normalise, so the shot goes level the
    // way the NPC faces instead of dividing by almost zero.
    if (length < 0.001f) {
        dx = float(t.e.st.y);
        dy = 0;
    } else {
        dx /= length;
        dy /= length;
    }
    ShotResult result;
    if (!gun->fire(c.tick, result)) return;
    if (npc.spawn_shot)
        npc.spawn_shot(result.shot, hand_x + 2 * dx, hand_y + 2 * dy, dx, dy, c.tick, t.slot + 1, t.e.ex8.y - 1);
    // Recoil pushes against the aim: 30 with an aim of (1, 0) takes 0.5 off the horizontal
    // velocity. The upload covers both velocity floats, 8 bytes.
    if (result.recoil > 0) {
        t.e.a.z -= dx * float(result.recoil) / 60;
        t.e.a.w -= dy * float(result.recoil) / 60;
        upload_host_ent(c.slots, t.slot, ent_offset::a + ent_offset::lz, 8);
    }
    EntityRuntime& world = c.slots.world;
    world.send_script_event(t.entity, "script_wand_fired", "wand_fired", {LVal::number(held.item)});
    t.s.last_item_use = c.tick;
    t.ai["mLastItemUsed"] = std::to_string(c.tick);
    if (!c.log) return;
    std::printf("frame %d: npc %d casts its wand %d: %d projectile(s) at slot %d, mana %.0f, reload %d, played",
                c.tick, t.entity, held.item, count_shot_projectiles(result.shot), t.slot, result.mana,
                result.reload_frames);
    for (const std::string& action : result.played_actions) std::printf(" %s", action.c_str());
    std::printf("\n");
}

}  // namespace

void use_npc_item(CreatureAiContext& c, CreatureTurn& t, NpcItemServices& npc) {
    EntityRuntime& world = c.slots.world;
    if (!t.s.hunt_enabled || t.s.prey_slot < 0) return;
    const auto entry = npc.items.find(t.entity);
    // Looks the entry up without creating one, and checks that the item still lives because it may
    // have died since the pick-up step.
    if (entry == npc.items.end() || entry->second.item == 0 || !world.is_alive(entry->second.item)) return;
    NpcItem& held = entry->second;
    bool simulated = false, throwable = false;
    for (const int id : world.get_components(held.item, "AbilityComponent", "", true)) {
        simulated = simulated || world.component_text_or(id, "simulate_throw_as_item", "") == "1";
        throwable = throwable || world.component_text_or(id, "throw_as_item", "") == "1";
    }
    // Leaves before the turn is claimed, so an NPC that merely carries such an item goes on with
    // the rest of its turn.
    if (simulated) return;

    // The turn is claimed even if nothing leaves the hand this tick, as when the carry time is
    // still running or the wand is not ready.
    t.npc_handled = true;
    t.steer.mode = ai_steer_mode::no_goal;
    const EntityState& prey = prey_of(c, t);
    held.aiming = true;
    held.aim_x = prey.a.x;
    // Aims at the middle of the prey's box, not at its origin: vertical extents of -10 and 4 shift
    // the aim by -3.
    held.aim_y = prey.a.y + (prey.box.z + prey.box.w) / 2;
    // Comes before the hand position, which lies 4 pixels out on the side the NPC faces.
    face_prey(c, t);
    const float hand_x = t.e.a.x + 4.0f * float(t.e.st.y);
    const float hand_y = t.e.a.y + (t.e.box.z + t.e.box.w) / 2;
    if (throwable)
        throw_item(c, held, npc, t.entity, hand_x, hand_y);
    else
        cast_wand(c, t, held, npc, hand_x, hand_y);
}

}  // namespace kr
