// The NPCs' pick-up of loose items, once per creature AI step before the creatures are steered.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "behaviours/ai_readers.h"
#include "behaviours/behaviour_switches.h"
#include "behaviours/creature_ai_step.h"
#include "behaviours/npc_held_items.h"
#include "entities/entity_position.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"

namespace kr {

namespace {

// Only the exact text "1" counts as on; a missing field or other text is off.
bool on(const FieldMap& f, const char* name) {
    const auto it = f.find(name);
    return it != f.end() && it->second == "1";
}

bool any_component_says(EntityRuntime& world, int entity, const char* type, const char* field) {
    for (const int id : world.get_components(entity, type, "", true))
        if (world.component_text_or(id, field, "") == "1") return true;
    return false;
}

// A priced item no one may steal, or one bound for the full inventory.
bool kept_from_npcs(EntityRuntime& world, int item, const FieldMap& f) {
    // A missing stealable field reads as empty text, so a priced item without it stays out of the
    // NPCs' reach.
    for (const int id : world.get_components(item, "ItemCostComponent", "", true))
        if (world.component_number_or(id, "cost", 0) > 0 && world.component_text_or(id, "stealable", "") != "1")
            return true;
    const auto inventory = f.find("preferred_inventory");
    return inventory != f.end() && inventory->second == "FULL";
}

// The held item is forgotten once it died, lost its record or went to another parent.
void forget_lost_item(EntityRuntime& world, int npc, NpcItem& held) {
    if (held.item == 0) return;
    const EntityRecord* item = world.find_entity(held.item);
    if (!item || !item->alive || item->parent != npc) held.item = 0;
}

struct LooseItem {
    int id = 0;
    WorldPoint at;
};

// Whether the NPC takes this item: the first of its enabled ItemComponents decides.
bool may_take(CreatureAiContext& c, const FieldMap& picker, const LooseItem& loose, WorldPoint npc_at) {
    EntityRuntime& world = c.slots.world;
    const int component = [&] {
        for (const int id : world.get_components(loose.id, "ItemComponent", "", false)) return id;
        return 0;
    }();
    if (component == 0) return false;
    FieldMap& f = world.find_component(component)->fields;
    const bool in_npc = on(picker, "is_in_npc");
    // The stored tick itself is still refused: with 100 in the field, the item is turned down at
    // tick 100 and can pass at 101.
    if (int(field_number_or(f, "next_frame_pickable", 0)) >= c.tick) return false;
    if (in_npc && int(field_number_or(f, "npc_next_frame_pickable", 0)) >= c.tick) return false;
    if (field_number_or(f, "is_pickable", 1) == 0) return false;
    // This circle cuts the corners off the caller's 15 pixel box: an item 12 right and 12 below
    // lies about 17 away and fails the default radius of 14.1.
    if (std::hypot(loose.at.x - npc_at.x, loose.at.y - npc_at.y) > field_number_or(f, "item_pickup_radius", 14.1))
        return false;
    const int only = int(field_number_or(picker, "only_pick_this_entity", 0));
    if (only != 0 && only != loose.id) return false;
    // A picker inside an NPC turns throwables down unless it takes anything or names this very
    // item. The wait does not make the item acceptable: refused at tick 100 it is skipped through
    // 130, and at 131 the same test runs again. The field belongs to the item, so the wait also
    // holds for other NPC pickers.
    if (in_npc && !on(picker, "pick_up_any_item_buggy") && only == 0 &&
        any_component_says(world, loose.id, "AbilityComponent", "throw_as_item")) {
        f["npc_next_frame_pickable"] = std::to_string(c.tick + 30);
        return false;
    }
    return !kept_from_npcs(world, loose.id, f);
}

}  // namespace

void pick_up_npc_items(CreatureAiContext& c, NpcItemServices& npc) {
    GpuSlots& g = c.slots;
    EntityRuntime& world = g.world;
    const uint32_t live = std::min<uint32_t>(g.live_slots, kEntitySlots);
    // A view of the host records in read-back form, so item positions come from the same array as
    // the NPCs' own. It points into g.ents and owns nothing.
    ReadBacks host;
    host.entities = reinterpret_cast<const uint8_t*>(g.ents.data());
    host.entity_slots = live;

    std::vector<LooseItem> loose;
    bool loose_listed = false;
    for (const int id : world.entities_with_component("ItemPickUpperComponent")) {
        if (id == world.player || !world.is_alive(id)) continue;
        const int slot = gpu_slot_of_entity(world, world.player, id);
        if (slot <= 0 || uint32_t(slot) >= live || (g.ents[size_t(slot)].st.w & ent_flag::freed)) continue;
        const FieldMap* picker = first_component_fields(world, id, "ItemPickUpperComponent");
        if (!picker) continue;
        // Creates the entry on first sight. The reference stays valid while other NPCs are added,
        // since map nodes do not move.
        NpcItem& held = npc.items[id];
        // Has to come before the test for an occupied hand, or an NPC whose item died or was taken
        // away would never pick up another.
        forget_lost_item(world, id, held);
        if (held.item != 0) continue;

        // Listed at most once per call, when the first empty-handed NPC needs it, so a tick
        // without one costs no item lookup. Positions are those of that moment.
        if (!loose_listed) {
            for (const int item : world.entities_with_component("ItemComponent")) {
                const EntityRecord* e = world.find_entity(item);
                if (e && e->alive && e->parent == 0) loose.push_back({item, entity_world_position(world, host, item)});
            }
            loose_listed = true;
        }
        const EntityState& r = g.ents[size_t(slot)];
        const WorldPoint at{r.a.x, r.a.y};
        for (const LooseItem& item : loose) {
            // The list can be out of date by now: an earlier NPC in this loop may have taken the
            // item, which gives it a parent. The last test keeps an NPC that is itself an item
            // from taking itself.
            const EntityRecord* e = world.find_entity(item.id);
            if (!e || !e->alive || e->parent != 0 || item.id == id) continue;
            if (std::fabs(item.at.x - at.x) > kNpcPickUpReach || std::fabs(item.at.y - at.y) > kNpcPickUpReach)
                continue;
            if (!may_take(c, *picker, item, at)) continue;
            world.pick_up_item(item.id, id);
            // An item that did not survive its own pick-up leaves the hand empty, and the NPC
            // tries the next one.
            if (!world.is_alive(item.id)) continue;
            // The carry time before a throw is counted from this tick.
            for (const int ic : world.get_components(item.id, "ItemComponent", "", true))
                world.find_component(ic)->fields["mFramePickedUp"] = std::to_string(c.tick);
            held.item = item.id;
            if (c.log)
                std::printf("frame %d: npc %d (%s) picks up %d (%s)%c", c.tick, id,
                            world.find_entity(id)->filename.c_str(), item.id,
                            world.find_entity(item.id)->filename.c_str(), '\n');
            break;
        }
    }
}

}  // namespace kr
