/*
 * Each pass picks up game effects not handled before, chooses an entity file for each and replaces
 * the affected entity with a body spawned from it. A creature is parked under an entry keyed by
 * the effect's component id, while the player goes through a takeover of slot 0 that saves the old
 * record first. The effect entity is moved onto the new body, so its end leads back to the body
 * and from there to the original. Ending, sweeping and the player check all read the same
 * PolymorphState. A change to the host slot copy is followed by an upload of what changed.
 */
#include "behaviours/polymorph.h"

#include <cctype>
#include <cmath>
#include <cstdio>

#include "behaviours/damageable_prop.h"
#include "behaviours/entity_slot_uploads.h"
#include "entities/entity_position.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "entities/gpu_slots.h"
#include "entities/sprite_frames.h"
#include "gpu/gpu_context.h"

namespace kr {

namespace {

constexpr const char* kGameEffect = "GameEffectComponent";
constexpr const char* kSheep = "data/entities/animals/sheep.xml";
constexpr const char* kCessationTarget = "data/entities/animals/nibbana.xml";
constexpr int kSheepRollLimit = 15;

// choose_target takes a draw modulo 20 as the index, so the length here and that 20 have to change
// together.
constexpr const char* kUnstableTargets[20] = {
    "data/entities/animals/miner.xml",
    "data/entities/animals/miner_chef.xml",
    "data/entities/animals/miner_fire.xml",
    "data/entities/animals/miner_weak.xml",
    "data/entities/animals/scavenger_clusterbomb.xml",
    "data/entities/animals/scavenger_glue.xml",
    "data/entities/animals/scavenger_grenade.xml",
    "data/entities/animals/scavenger_heal.xml",
    "data/entities/animals/scavenger_invis.xml",
    "data/entities/animals/scavenger_leader.xml",
    "data/entities/animals/scavenger_mine.xml",
    "data/entities/animals/scavenger_poison.xml",
    "data/entities/animals/scavenger_shield.xml",
    "data/entities/animals/scavenger_smg.xml",
    "data/entities/animals/shotgunner.xml",
    "data/entities/animals/shotgunner_weak.xml",
    "data/entities/animals/sniper.xml",
    "data/entities/animals/coward.xml",
    "data/entities/animals/goblin_bomb.xml",
    "data/entities/animals/alchemist.xml",
};

bool is_polymorph(const std::string& effect) {
    return effect == "POLYMORPH" || effect == "POLYMORPH_RANDOM" || effect == "POLYMORPH_UNSTABLE" ||
           effect == "POLYMORPH_CESSATION";
}

uint32_t draw(PolymorphState& s) { return uint32_t(s.rng()); }

// Hands the host copy of the slot records over as if it were a GPU read back, so the position
// comes from what the host holds now.
WorldPoint position_of(GpuSlots& s, int entity) {
    ReadBacks reads;
    reads.entities = reinterpret_cast<const uint8_t*>(s.ents.data());
    reads.entity_slots = uint32_t(kEntitySlots);
    return entity_world_position(s.world, reads, entity);
}

// Switches off every enabled component of the entity and its descendants (but `skip`), the ids appended.
void switch_off_subtree(EntityRuntime& world, int root, int skip, std::vector<int>& out) {
    // Walks the tree with its own stack. Skipping an entity also skips its children, because they
    // are pushed only after the test; a skip of 0 leaves nobody out.
    std::vector<int> stack{root};
    while (!stack.empty()) {
        const int entity = stack.back();
        stack.pop_back();
        if (entity == skip) continue;
        // Only enabled components are asked for. One that was already off is not recorded, so the
        // later switch-on leaves it off.
        for (int id : world.get_components(entity, "", "", false)) {
            out.push_back(id);
            world.set_component_enabled(id, false);
        }
        for (int child : world.get_children(entity)) stack.push_back(child);
    }
}

void set_slot_marks(GpuSlots& s, int slot, uint8_t value) {
    for (std::vector<uint8_t>& marks : s.kill_marks) marks[size_t(slot)] = value;
}

// The file the entity turns into, or an empty string when a random target is due and the archive
// or the shared generator is absent. The caller then kills the effect. Random targets use the
// shared generator, the other draws the polymorph's own.
std::string choose_target(PolymorphTarget& t, const ActiveGameEffect& effect, const std::string& field, bool player) {
    EntityRuntime& world = t.slots.world;
    // Tested before the effect's own kind, so an empty field means a random target whatever the
    // effect is called.
    if (effect.effect == "POLYMORPH_RANDOM" || field == "[RANDOM]" || field.empty()) {
        if (!t.archive || !t.shared_rng) return "";
        return pick_random_polymorph_target(*t.archive, *t.shared_rng, world.get_filename(effect.entity));
    }
    if (effect.effect == "POLYMORPH_UNSTABLE") return kUnstableTargets[draw(t.state) % 20];
    if (effect.effect == "POLYMORPH_CESSATION") return kCessationTarget;
    // The roll lies in 1 to 100 and is drawn for every named target, even one that is no sheep,
    // which keeps the number of draws independent of the roll's use. For a creature aimed at the
    // sheep, a roll of 15 still changes the file and 16 does not; the second draw then gives the
    // flying sheep for 1 to 50 and the bat sheep for 51 to 100. The player aimed at the sheep gets
    // one of the two on any roll.
    const uint32_t roll = draw(t.state) % 100 + 1;
    if ((roll <= uint32_t(kSheepRollLimit) || player) && field == kSheep)
        return draw(t.state) % 100 + 1 <= 50 ? "data/entities/animals/sheep_fly.xml"
                                               : "data/entities/animals/sheep_bat.xml";
    return field;
}

void upload_slot0(GpuSlots& s) { upload_host_ent(s, 0, 0, sizeof(EntityState)); }

}  // namespace

ComponentRecord* first_component_of_type(EntityRuntime& world, int entity, const std::string& type) {
    const std::vector<int> ids = world.get_components(entity, type, "", true);
    return ids.empty() ? nullptr : world.find_component(ids.front());
}

// PROTECTION_ALL becomes effect_protection_all.xml. When the file does not load there is no
// carrier and nothing changes.
void add_game_effect(EntityRuntime& world, int entity, const std::string& effect, int frames) {
    std::string name = effect;
    // The cast to unsigned char matters: tolower is undefined for a negative char.
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    const int carrier = world.load_entity_as_child(entity, "data/entities/misc/effect_" + name + ".xml");
    if (carrier == 0) return;
    for (int id : world.get_components(carrier, kGameEffect, "", true))
        if (ComponentRecord* c = world.find_component(id)) c->fields["frames"] = std::to_string(frames);
}

// Only the slot number inside a record changes, never its place in the table, so index i gives the
// upload offset as well. Calling it again with the same pair undoes the swap, which is how the
// player's polymorph ends. Without a GPU context only the host table changes.
void swap_body_image_slots(GpuSlots& s, int a, int b) {
    std::vector<SpriteInstance>& images = s.table.sprites;
    for (size_t i = 0; i < images.size(); ++i) {
        SpriteInstance& image = images[i];
        if (image.slot != a && image.slot != b) continue;
        image.slot = image.slot == a ? b : a;
        std::vector<uint32_t> words;
        pack_body_image(image, words);
        if (s.upload.g) gpu_write(s.upload, s.upload.g->entInst, i * kBodyImageWords * 4, words.data(), words.size() * 4);
    }
}

void update_polymorph_effects(PolymorphTarget& t) {
    EntityRuntime& world = t.slots.world;
    for (const ActiveGameEffect& effect : world.collect_game_effects()) {
        if (!is_polymorph(effect.effect)) continue;
        ComponentRecord* c = world.find_component(effect.component);
        if (!c) continue;
        // Marked before any test below, so an effect that is passed over or refused is not tried
        // again on the next pass.
        std::string& seen = c->fields["_kr_poly"];
        if (seen == "1") continue;
        seen = "1";
        const int carrier = world.component_entity(effect.component);
        const int affected = effect.entity;
        // An effect that affects its own carrier has no other entity to change.
        if (!world.is_alive(affected) || affected == carrier) continue;
        const bool player = affected == world.player;
        // A second polymorph on a player who already has one is left alone: the single player
        // record could not hold both.
        if (player && t.state.player.active) continue;
        // A refusal kills the carrier, which removes the effect itself. Cessation ignores the
        // polymorph protection but still respects both tags.
        if (world.has_tag(affected, "polymorphable_NOT") ||
            (effect.effect != "POLYMORPH_CESSATION" && !world.game_effects_of(affected, "PROTECTION_POLYMORPH").empty()) ||
            world.has_tag(affected, "polymorphed")) {
            world.kill_entity(carrier);
            continue;
        }
        const std::string field = c->fields.count("polymorph_target") ? c->fields.at("polymorph_target") : "";
        const std::string target = choose_target(t, effect, field, player);
        if (target.empty()) {
            world.kill_entity(carrier);
            continue;
        }
        // Scripts on the entity hear of the target before the body is spawned, while the entity is
        // still whole.
        LVal file;
        file.type = 3;
        file.str_value = target;
        world.send_script_event(affected, "script_polymorphing_to", "polymorphing_to", {file});
        const WorldPoint at = position_of(t.slots, affected);
        if (player) {
            if (!polymorph_entity(t, affected, carrier, effect.component, effect.effect, target, at.x, at.y))
                world.kill_entity(carrier);
            continue;
        }
        EntityRecord* creature = world.find_entity(affected);
        const int slot = creature ? creature->gpu_slot : -1;
        // The carrier leaves the creature before the subtree is switched off or killed, otherwise
        // the effect would go down with its old parent and could never end.
        world.remove_from_parent(carrier);
        const int body = world.spawn_from_xml(target, at.x, at.y, 0, true, nullptr);
        if (body == 0) {
            world.kill_entity(carrier);
            continue;
        }
        world.add_tag(body, "polymorphed");
        world.add_child(body, carrier);
        // Found anew because the spawn ran in between. A missing frames field counts as 0 and so
        // as an effect that ends.
        const ComponentRecord* again = world.find_component(effect.component);
        const int frames = again && again->fields.count("frames") ? std::atoi(again->fields.at("frames").c_str()) : 0;
        // With frames at -1 there is no way back, so the original is killed instead of being
        // parked in an entry.
        if (frames != -1) {
            PolymorphedCreature entry{affected, slot, {}};
            switch_off_subtree(world, affected, 0, entry.disabled_components);
            // The entry keeps the slot number although the slot is freed here; the marks set to 1
            // are cleared again when the creature returns.
            if (is_ent_slot(slot)) {
                free_entity_gpu_slot(t.slots, slot);
                set_slot_marks(t.slots, slot, 1);
            }
            t.state.polymorphed_creatures[effect.component] = std::move(entry);
        } else {
            world.kill_entity(affected);
        }
        if (t.log)
            std::printf("polymorph (%s): entity %d %s -> %d %s at (%.0f, %.0f)\n", effect.effect.c_str(), affected,
                        world.get_filename(affected).c_str(), body, target.c_str(), at.x, at.y);
    }
}

// Undoes one effect. The component id decides which: the player's active polymorph goes to its own
// routine with the body counted as alive, and an id without an entry is ignored.
void end_creature_polymorph(PolymorphTarget& t, int effect_entity, int effect_component) {
    EntityRuntime& world = t.slots.world;
    if (t.state.player.active && effect_component == t.state.player.effect_component) {
        end_player_polymorph(t, false);
        return;
    }
    const auto found = t.state.polymorphed_creatures.find(effect_component);
    if (found == t.state.polymorphed_creatures.end()) return;
    // The entry leaves the map before the body is killed, so nothing that the kill sets off can
    // find it again.
    const PolymorphedCreature entry = std::move(found->second);
    t.state.polymorphed_creatures.erase(found);
    const int body = world.get_parent(effect_entity);
    if (body == 0 || !world.is_alive(body) || !world.is_alive(entry.creature)) return;
    // Read while the body still exists, since the creature is to stand exactly there.
    const WorldPoint at = position_of(t.slots, body);
    world.kill_entity(body);
    for (int id : entry.disabled_components) world.set_component_enabled(id, true);
    if (EntityRecord* creature = world.find_entity(entry.creature)) {
        creature->x = at.x;
        creature->y = at.y;
    }
    if (is_ent_slot(entry.creature_slot)) {
        EntityState& e = t.slots.ents[size_t(entry.creature_slot)];
        // The last two lanes are the velocity, so the creature comes back at rest. The position
        // goes up before the freed flag is cleared, so the slot does not come alive at its old
        // place.
        e.a = {float(at.x), float(at.y), 0, 0};
        upload_host_ent(t.slots, entry.creature_slot, ent_offset::a, 16);
        e.st.w &= ~ent_flag::freed;
        // The entity table keeps its own copy of the flags, and it may be shorter than the slot
        // array, hence the size test.
        if (size_t(entry.creature_slot) < t.slots.table.ents.size())
            t.slots.table.ents[size_t(entry.creature_slot)].st.w &= ~ent_flag::freed;
        upload_host_ent(t.slots, entry.creature_slot, ent_offset::st + ent_offset::lw, 4);
        set_slot_marks(t.slots, entry.creature_slot, 0);
    }
    if (t.log) std::printf("polymorph ends: %d -> %d back at (%.0f, %.0f)\n", body, entry.creature, at.x, at.y);
}

// An effect that ended normally has already had its entry erased, so what is found here lost its
// carrier some other way. Erasing returns the next iterator, so only the surviving entries advance
// by hand.
void sweep_polymorphed_creatures(PolymorphTarget& t) {
    EntityRuntime& world = t.slots.world;
    for (auto it = t.state.polymorphed_creatures.begin(); it != t.state.polymorphed_creatures.end();) {
        const int owner = world.component_entity(it->first);
        if (owner != 0 && world.is_alive(owner)) {
            ++it;
            continue;
        }
        if (world.is_alive(it->second.creature)) world.kill_entity(it->second.creature);
        it = t.state.polymorphed_creatures.erase(it);
    }
}

// Runs in a fixed order: spawn the body, copy what the player keeps, hide the old entity, merge
// the two slot records, then move the slot and the player role over. Both failures return before
// slot 0 or the player's components are touched, and the caller then kills the effect's carrier.
bool polymorph_entity(PolymorphTarget& t, int player, int effect_entity, int effect_component,
                      const std::string& effect, const std::string& target_file, double x, double y) {
    EntityRuntime& world = t.slots.world;
    GpuSlots& s = t.slots;
    const bool cessation = effect == "POLYMORPH_CESSATION";
    if (!cessation) world.print_message("$log_polymorph", "", 0);
    // Stays at 4 when the player has no damage model or its max_hp is practically zero or a
    // million and more.
    float old_max = 4;
    if (const ComponentRecord* model = first_component_of_type(world, player, "DamageModelComponent")) {
        const auto it = model->fields.find("max_hp");
        const double v = it == model->fields.end() ? 0 : std::atof(it->second.c_str());
        if (v > 1e-6 && v < 1000000) old_max = float(v);
    }
    world.add_tag(player, "HAX_polymorph_death");
    const int body = world.spawn_from_xml(target_file, x, y, 0, true, nullptr);
    if (body == 0) return false;
    EntityRecord* body_record = world.find_entity(body);
    const int y_slot = body_record ? body_record->gpu_slot : -1;
    // Slot 0 is refused too: the body needs a slot of its own to take its record and images from
    // and to get back at the end.
    if (y_slot < 1 || y_slot >= int(kEntitySlots)) {
        world.kill_entity(body);
        return false;
    }
    world.add_component(body, "VariableStorageComponent",
                        {{"name", "player_old_max_hp"}, {"value_int", std::to_string(int(old_max))}});

    const int ws = world.world_state_entity();
    if (ComponentRecord* state = first_component_of_type(world, ws, "WorldStateComponent")) {
        if (effect == "POLYMORPH_RANDOM") {
            // A missing count reads as 0. The 70th and the 85th random polymorph each print a
            // warning; from the 86th on, a draw of 0 to 4 out of 0 to 100 sets the effect's frames
            // to -1. The draw is taken only once the count is past 85.
            const int n = std::atoi(state->fields["player_polymorph_random_count"].c_str()) + 1;
            state->fields["player_polymorph_random_count"] = std::to_string(n);
            if (n == 70) world.print_message("", "$logdesc_gods_are_angry", 1);
            if (n == 85) world.print_message("", "$logdesc_gods_are_very_angry", 1);
            if (n > 85 && draw(t.state) % 101 < 5)
                if (ComponentRecord* c = world.find_component(effect_component)) c->fields["frames"] = "-1";
        } else if (!cessation) {
            state->fields["player_polymorph_count"] =
                std::to_string(std::atoi(state->fields["player_polymorph_count"].c_str()) + 1);
        }
    }

    // Added when absent, so the lookup of the body's component below cannot come back null.
    if (!first_component_of_type(world, body, "GameStatsComponent")) world.add_component(body, "GameStatsComponent", {});
    if (const ComponentRecord* stats = first_component_of_type(world, player, "GameStatsComponent")) {
        const std::map<std::string, std::string> from = stats->fields;
        ComponentRecord* mine = first_component_of_type(world, body, "GameStatsComponent");
        for (const char* f : {"name", "stats_filename", "is_player", "extra_death_msg", "dont_do_logplayerkill",
                              "player_polymorph_count"})
            if (const auto it = from.find(f); it != from.end()) mine->fields[f] = it->second;
        // Set after the copy, so it replaces any death message the player had.
        mine->fields["extra_death_msg"] = "$death_polymorph";
    }
    if (!cessation) world.add_tag(body, "polymorphed_player");
    // Ten frames of protection cover the change; the way back gives the player the same unless the
    // body died.
    add_game_effect(world, body, "PROTECTION_ALL", 10);
    for (int id : world.get_components(body, "CameraBoundComponent", "", true)) world.set_component_enabled(id, false);
    // The flying limits and the time left carry over, so changing shape does not refill the
    // flight. Both entities need the component.
    const ComponentRecord* fly_from = first_component_of_type(world, player, "CharacterDataComponent");
    if (ComponentRecord* fly_to = first_component_of_type(world, body, "CharacterDataComponent"); fly_from && fly_to) {
        const std::map<std::string, std::string> from = fly_from->fields;
        for (const char* f : {"fly_time_max", "fly_recharge_spd", "fly_recharge_spd_ground", "flying_needs_recharge",
                              "flying_in_air_wait_frames", "mFlyingTimeLeft"})
            if (const auto it = from.find(f); it != from.end()) fly_to->fields[f] = it->second;
    }
    // A body counts as a worm only with both components. Either kind of animal gets controls for
    // the player, and its own AI is switched off so that the two do not steer against each other.
    const bool worm = first_component_of_type(world, body, "WormComponent") &&
                      first_component_of_type(world, body, "WormAIComponent");
    if (worm || first_component_of_type(world, body, "AnimalAIComponent")) {
        if (!first_component_of_type(world, body, "ControlsComponent")) world.add_component(body, "ControlsComponent", {});
        ComponentRecord* controls = first_component_of_type(world, body, "ControlsComponent");
        for (const char* f : {"polymorph_hax", "enabled", "mButtonDownRun"}) controls->fields[f] = "1";
        world.add_component(body, "FogOfWarRadiusComponent", {});
        if (worm) {
            world.add_component(body, "WormPlayerComponent", {});
            for (int id : world.get_components(body, "WormAIComponent", "", true)) world.set_component_enabled(id, false);
        } else {
            for (int id : world.get_components(body, "AnimalAIComponent", "", true))
                world.set_component_enabled(id, false);
            world.add_tag(body, "teleportable");
            world.remove_tag(body, "teleportable_NOT");
        }
    }
    world.add_tag(body, "polymorphed");
    // Moved onto the body before the player's subtree is switched off. The effect entity is passed
    // as the skip as well, so its components keep running.
    world.remove_from_parent(effect_entity);
    world.add_child(body, effect_entity);

    PlayerPolymorph& p = t.state.player;
    p.disabled_components.clear();
    switch_off_subtree(world, player, effect_entity, p.disabled_components);

    // Saved before slot 0 is overwritten; the end of the polymorph rebuilds the player from this
    // copy.
    p.saved_record = s.ents[0];
    // Starts as the body's record and takes over the player's position, velocity and a few other
    // lanes. It is then made a live record of the player kind, with no pending damage carried in.
    EntityState rec = s.ents[size_t(y_slot)];
    const EntityState& was = p.saved_record;
    rec.a = was.a;
    rec.st.y = was.st.y;
    rec.x.y = was.x.y;
    rec.x.z = was.x.z;
    rec.x.w = was.x.w;
    rec.ex2.x = was.ex2.x;
    rec.ex2.y = was.ex2.y;
    rec.st.x = int32_t(EntityKind::player);
    rec.st.w &= ~ent_flag::freed;
    rec.x.x = 0;
    // The body's hit points also serve as its maximum: the damage model's hp when positive,
    // otherwise the record's. The maximum is held in thousandths, so 1.5 is stored as 1500.
    float h = rec.hp.x;
    if (const ComponentRecord* model = first_component_of_type(world, body, "DamageModelComponent")) {
        const auto it = model->fields.find("hp");
        const double v = it == model->fields.end() ? 0 : std::atof(it->second.c_str());
        if (v > 0) h = float(v);
    }
    rec.aux.x = int32_t(std::lround(double(h) * 1000));
    s.ents[0] = rec;
    if (!s.table.ents.empty()) s.table.ents[0] = rec;
    upload_slot0(s);
    // Freed only after slot 0 holds the merged record. From here the body lives in slot 0 alone.
    s.ents[size_t(y_slot)].st.w |= ent_flag::freed;
    upload_host_ent(s, y_slot, ent_offset::st + ent_offset::lw, 4);
    // Slot 0 now draws the body, while the player's images wait on the freed slot.
    swap_body_image_slots(s, 0, y_slot);

    // The pointer from the spawn may be stale, since the protection effect has loaded another
    // entity since then.
    body_record = world.find_entity(body);
    body_record->gpu_slot = 0;
    s.slot_entities[0] = body;
    s.slot_entities[size_t(y_slot)] = 0;
    world.set_player(body);
    // The control block holds a second copy of slot 0's hit points, which has to follow each
    // change of the record.
    s.ctrl[kCtrlPlayerHp] = rec.hp.x;
    if (t.player_max_hp) *t.player_max_hp = h;

    p.active = true;
    p.body = body;
    p.player = player;
    p.effect_component = effect_component;
    p.body_slot = y_slot;
    if (t.log) std::printf("player polymorph: %d -> %d %s (slot %d)\n", player, body, target_file.c_str(), y_slot);
    return true;
}

// Puts the saved record back into slot 0 at the body's last position, then returns the images, the
// slot and the player role. A dead body takes the player along by setting the hit points to 0;
// otherwise the player has the hit points from before the polymorph.
void end_player_polymorph(PolymorphTarget& t, bool body_died) {
    PlayerPolymorph& p = t.state.player;
    if (!p.active) return;
    // Cleared first, so a call that comes back here while the body is being killed does nothing.
    p.active = false;
    EntityRuntime& world = t.slots.world;
    GpuSlots& s = t.slots;
    // Has to be read before slot 0 is overwritten, because the saved record still holds the place
    // where the polymorph began.
    const double x = s.ents[0].a.x, y = s.ents[0].a.y;
    for (int id : p.disabled_components) world.set_component_enabled(id, true);
    p.disabled_components.clear();
    EntityState rec = p.saved_record;
    rec.a.x = float(x);
    rec.a.y = float(y);
    rec.a.z = 0;
    rec.x.x = 0;
    if (body_died) rec.hp.x = 0;
    s.ents[0] = rec;
    if (!s.table.ents.empty()) s.table.ents[0] = rec;
    upload_slot0(s);
    swap_body_image_slots(s, 0, p.body_slot);
    world.set_player(p.player);
    s.slot_entities[0] = p.player;
    if (EntityRecord* player = world.find_entity(p.player)) {
        player->x = x;
        player->y = y;
    }
    // The body gets its own slot number back before it is killed; otherwise its death would be
    // tied to slot 0, which is the player's again.
    if (EntityRecord* body = world.find_entity(p.body)) body->gpu_slot = p.body_slot;
    if (world.is_alive(p.body)) world.kill_entity(p.body);
    if (!body_died) add_game_effect(world, p.player, "PROTECTION_ALL", 10);
    s.ctrl[kCtrlPlayerHp] = rec.hp.x;
    // The damage model keeps its values as text, so the restored hit points are written there too:
    // 2.5 becomes 2.500000. The maximum is taken from the model only when it is positive.
    if (ComponentRecord* model = first_component_of_type(world, p.player, "DamageModelComponent")) {
        char text[64];
        std::snprintf(text, sizeof text, "%f", double(rec.hp.x));
        model->fields["hp"] = text;
        const double max_hp = std::atof(model->fields["max_hp"].c_str());
        if (max_hp > 0 && t.player_max_hp) *t.player_max_hp = float(max_hp);
    }
    if (t.log)
        std::printf("player polymorph ends%s: back to %d at (%.0f, %.0f), hp %.2f / %.2f\n",
                    body_died ? " (the body died)" : "", p.player, x, y, double(rec.hp.x), rec.aux.x * 0.001);
}

void check_player_polymorph(PolymorphTarget& t) {
    const PlayerPolymorph& p = t.state.player;
    if (!p.active) return;
    EntityRuntime& world = t.slots.world;
    const int owner = world.component_entity(p.effect_component);
    // Losing the effect's owner counts as a death here as well. An effect that runs out normally
    // ends through end_creature_polymorph, which passes false and so keeps the player alive.
    if (!world.is_alive(p.body) || t.slots.ents[0].hp.x <= 0 || owner == 0 || !world.is_alive(owner))
        end_player_polymorph(t, true);
}

}  // namespace kr
