// What a steered creature senses: the scan of the creatures and the player
// near it for a prey to hunt and a threat to flee from, weighed by herd,
// food-chain rank, mage friendship, charm and berserk; and a projectile of the
// player flying near it.
#include <cmath>
#include <cstdio>
#include <string>

#include "behaviours/ai_readers.h"
#include "behaviours/creature_ai_helpers.h"
#include "behaviours/creature_ai_step.h"
#include "behaviours/creature_stages.h"
#include "behaviours/creature_state.h"
#include "behaviours/creature_turn.h"
#include "entities/entity_records.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_slots.h"
#include "lua/genome_relations.h"

namespace kr {

namespace {

constexpr float kNoticeDistance = 128;
constexpr int kAlertTicks = 24;
constexpr int kSparklePercent = 20;
constexpr float kFar = 3.4e38f;
const char* const kCharmSparkle = "data/entities/particles/charm_oneoff.xml";

bool has_effect(EntityRuntime& world, int entity, const char* effect) {
    return !world.game_effects_of(entity, effect).empty();
}

// The word may sit anywhere in the name or the file path; a missing record never matches.
bool named_as(const EntityRecord* r, const char* word) {
    return r && (r->name.find(word) != std::string::npos || r->filename.find(word) != std::string::npos);
}

bool spares_friends(EntityRuntime& world, int entity) {
    for (int id : world.get_components(entity, "GenomeDataComponent", "", true))
        if (world.component_text_or(id, "berserk_dont_attack_friends", "") == "1") return true;
    return false;
}

// The best creature found so far for one role, prey or threat. Slot -1 means none, and d2 is a
// squared distance, which is enough for comparing.
struct Candidate {
    int slot = -1;
    float rank = 0;
    float d2 = kFar;
};

}  // namespace

// One pass over the slots keeps a best prey and a best threat, and both are written to the state
// and the component at the end. Berserk creatures, and those that shoot at friends, use the threat
// slot for their target.
void sense_creatures(CreatureAiContext& c, CreatureTurn& t) {
    CreatureAiState& s = t.s;
    if (field_number_or(t.ai, "sense_creatures", 1) == 0 || c.tick < s.next_sense) return;
    // The next scan is set before the genome check, so a creature without a genome also waits the
    // full interval. The minimum of 1 covers an interval of zero or less.
    s.next_sense = c.tick + std::max(1, int(field_number_or(t.ai, "creature_detection_check_every_x_frames", 120)));
    const EntityState& me = t.e;
    const float rx = me.ai.x > 0 ? me.ai.x : float(field_number_or(t.ai, "creature_detection_range_x", 50));
    const float ry = me.ai.y > 0 ? me.ai.y : float(field_number_or(t.ai, "creature_detection_range_y", 20));
    EntityRuntime& world = c.slots.world;
    const GenomeInfo own = read_genome_data(world, t.entity);
    // Leaving here keeps the prey and threat of the earlier scan.
    if (!own.has_genome) return;
    const EntityRecord* record = world.find_entity(t.entity);
    const bool thunder_mage = named_as(record, "thundermage"), fire_mage = named_as(record, "firemage");
    const bool charmed = has_effect(world, t.entity, "CHARM");
    // Charm overrides berserk.
    const bool berserk = !charmed && has_effect(world, t.entity, "BERSERK");
    const bool spares = spares_friends(world, t.entity);
    const bool ranged_friends = field_number_or(t.ai, "tries_to_ranged_attack_friends", 0) != 0;
    const bool through_walls = field_number_or(t.ai, "sense_creatures_through_walls", 0) != 0;
    // The lane holds the herd plus one, so 0 there becomes -1.
    const int own_herd = me.ex8.y - 1;
    // The opening ranks lose to any real one, so the first creature that fits a role takes it:
    // prey looks for high ranks, threat for low ones.
    Candidate prey{.rank = -kFar}, threat{.rank = kFar};
    bool sparkle = false;
    const int limit = int(std::min<uint32_t>(c.slots.live_slots, kEntitySlots - 1));
    for (int slot = 0; slot < limit; ++slot) {
        if (slot == t.slot) continue;
        const EntityState& o = c.slots.ents[size_t(slot)];
        // Slot 0 is the player and is judged by presence alone; any other slot must hold a walker,
        // flyer or body.
        if (slot == 0 ? !c.player_present
                      : o.st.x != int32_t(EntityKind::walker) && o.st.x != int32_t(EntityKind::flyer) &&
                            o.st.x != int32_t(EntityKind::body))
            continue;
        if ((o.st.w & ent_flag::freed) || (o.ex8.x & ent_state_bit::invisible)) continue;
        // The range is a box with its edges outside: at a range of 50, a creature exactly 50
        // pixels away is ignored. It runs before the costlier tag, genome and sight checks.
        if (std::fabs(o.a.x - me.a.x) >= rx || std::fabs(o.a.y - me.a.y) >= ry) continue;
        const int other = slot == 0 ? world.player : c.slots.slot_entities[size_t(slot)];
        if (other == 0 || !world.has_tag(other, "mortal")) continue;
        const GenomeInfo genome = read_genome_data(world, other);
        if (!genome.has_genome) continue;
        const float aim_y = target_aim_y(c.rng, c.slots.ents, slot, o.a.y);
        if (!through_walls && !path_grid_line_clear(c.grid, me.a.x, me.a.y + me.ex.y, o.a.x, aim_y, false)) continue;
        const float dx = o.a.x - me.a.x, dy = o.a.y - me.a.y;
        const float d2 = dx * dx + dy * dy;
        const int herd = o.ex8.y - 1;
        // Rank and herd relations do not count here: the nearest creature becomes the threat, own
        // herd excepted if friends are spared. No prey is set, so the scan ends with prey slot -1.
        if (berserk) {
            if (ranged_friends) continue;
            if (d2 < threat.d2 && (!spares || herd != own_herd)) threat = {slot, threat.rank, d2};
            continue;
        }
        const bool mate_berserk = spares && herd == own_herd && !has_effect(world, other, "CHARM") &&
                                  has_effect(world, other, "BERSERK");
        const bool mage_friend = (thunder_mage && genome.friend_thundermage) || (fire_mage && genome.friend_firemage);
        // A relation equal to the aggressiveness is already friendly. Mage friends and spared
        // berserk herd mates are never hostile, whatever the relation.
        const bool hostile = !(herd_relation(own_herd, herd) >= s.aggressiveness || mage_friend || mate_berserk);
        sparkle = mage_friend;
        if (hostile) {
            if (ranged_friends) continue;
            const float rank = genome.food_chain_rank;
            // A lower rank number stands higher in the food chain. Either a lower rank or a
            // shorter distance replaces the threat: for a creature of rank 10, one of rank 5 at 20
            // pixels takes over from one of rank 2 at 30 if its slot comes later.
            if (own.food_chain_rank > rank && genome.is_predator && (threat.rank > rank || threat.d2 > d2))
                threat = {slot, rank, d2};
            // Equal rank counts as prey, so no creature can be threat and prey at once.
            if (own.is_predator && rank >= own.food_chain_rank && (rank > prey.rank || d2 < prey.d2))
                prey = {slot, rank, d2};
        } else if (ranged_friends && d2 < threat.d2) {
            // For a creature that shoots at friends, the threat slot holds the nearest one that is
            // not hostile.
            threat = {slot, threat.rank, d2};
            sparkle = false;
        }
    }
    if (prey.slot >= 0 && !s.found_prey) {
        s.found_prey = true;
        t.ai["mHasFoundPrey"] = "1";
    }
    if (sparkle && c.rng() % 100 < kSparklePercent) {
        const int spawned = world.spawn_from_xml(kCharmSparkle, me.a.x, me.a.y, 0, true, nullptr);
        if (c.log) std::printf("frame %d: ai %d charm sparkle %d%c", c.tick, t.entity, spawned, '\n');
    }
    // Both are overwritten even when nothing was found, so a completed scan also forgets targets
    // that left the range.
    s.prey_slot = prey.slot;
    s.threat_slot = threat.slot;
    // The component fields hold entity ids rather than slots, with 0 for none.
    const auto id_of = [&](int slot) {
        return slot < 0 ? 0 : slot == 0 ? world.player : c.slots.slot_entities[size_t(slot)];
    };
    t.ai["mGreatestPrey"] = std::to_string(id_of(prey.slot));
    t.ai["mGreatestThreat"] = std::to_string(id_of(threat.slot));
}

void notice_player_projectiles(CreatureAiContext& c, CreatureTurn& t) {
    CreatureAiState& s = t.s;
    if (s.noticed_player || s.state == ai_state::alert || s.state == ai_state::seeking_water ||
        s.state == ai_state::fleeing)
        return;
    const float eye_x = t.e.a.x, eye_y = t.e.a.y + t.e.ex.y;
    for (const AiPoint& p : c.creatures.player_projectiles) {
        // Distance is measured from the creature's position but sight from its eye height; exactly
        // 128 pixels still counts.
        if (std::hypot(p.x - t.e.a.x, p.y - t.e.a.y) > kNoticeDistance) continue;
        if (!ai_line_of_sight(c.view, eye_x, eye_y, p.x, p.y)) continue;
        // Setting found_prey here means a later scan no longer writes mHasFoundPrey. No prey slot
        // is chosen yet; that is left to sense_creatures.
        s.noticed_player = s.found_prey = true;
        t.ai["mHasNoticedPlayer"] = "1";
        t.ai["mHasFoundPrey"] = "1";
        set_ai_state(s, ai_state::alert, kAlertTicks, c.tick);
        if (c.play) c.play(t.entity, t.slot, "alert", c.tick, false);
        c.slots.world.play_entity_sound(t.entity, "notice_player");
        if (c.log) std::printf("frame %d: ai %d notices a player projectile (alert)%c", c.tick, t.entity, '\n');
        return;
    }
}

}  // namespace kr
