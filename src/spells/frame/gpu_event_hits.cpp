// Projectile hits on GPU entity slots and their effects: stain conditions,
// swapping places, ragdoll material and loaded effect entities; critical hits.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "entities/attacker_code.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/stain_word.h"
#include "gpu/ctrl_record.h"
#include "spells/frame/gpu_event_walk.h"
#include "spells/projectile_kind.h"

namespace kr {

namespace {

constexpr const char* kCriticalHitFile = "data/entities/particles/critical_hit.xml";
constexpr const char* kCriticalHitTag = "critical_hit";
constexpr size_t kCriticalHitParticlesMax = 64;

bool fresh_stain(const EntityState& victim, const std::string& name, int tick) {
    return (fresh_stain_bits(uint32_t(victim.ex8.z), tick) & stain_bit(name)) != 0;
}

// Entity 0 means none, so a victim slot without an entity simply has no effects.
bool has_game_effect(const EventWalk& w, int entity, const std::string& effect) {
    return entity != 0 && w.s.world && !w.s.world->game_effects_of(entity, effect).empty();
}

// One hit as the helpers below see it. They use the record without a check, so on_hit has to fill
// it in and leave on a null one before calling them. A shooter slot of -1 stands for no shooter.
struct Hit {
    int victim_slot = -1, shooter_slot = -1;
    int victim = 0;  // its entity, 0 none
    EntityState* record = nullptr;
};

// Both conditions must hold, and an empty one holds by itself. The effect condition is met by a
// fresh stain of that name, by a game effect on the victim or, for ON_FIRE, by a positive ex4.w.
// The status condition accepts a fresh stain alone, so a game effect of that name does not help
// there.
bool conditions_hold(const EventWalk& w, const Hit& h, const HitEffectEntry& effect) {
    const std::string& c = effect.condition_effect;
    if (!c.empty() && !(c == "ON_FIRE" && h.record->ex4.w > 0) && !fresh_stain(*h.record, c, w.s.tick) &&
        !has_game_effect(w, h.victim, c))
        return false;
    return effect.condition_status.empty() || fresh_stain(*h.record, effect.condition_status, w.s.tick);
}

void swap_places(const EventWalk& w, const Hit& h) {
    // A projectile that hits its own shooter has nothing to swap.
    if (h.shooter_slot == h.victim_slot) return;
    EntityState* shooter = w.record(h.shooter_slot);
    if (!shooter) return;
    std::swap(shooter->a.x, h.record->a.x);
    std::swap(shooter->a.y, h.record->a.y);
    for (const auto& [slot, rec] : {std::pair{h.victim_slot, h.record}, std::pair{h.shooter_slot, shooter}}) {
        // The other two lanes of a are cleared for both sides, and the upload sends all four, so
        // the new position and the zeros arrive together.
        rec->a.z = rec->a.w = 0;
        w.upload_record(slot, ent_offset::a, sizeof(EntVec4));
        // The control block keeps its own copy of the position for slot 0; without this update its
        // readers would still see the place from before the swap.
        if (slot == 0 && w.s.ctrl) {
            w.s.ctrl[kCtrlPlayerX] = rec->a.x;
            w.s.ctrl[kCtrlPlayerY] = rec->a.y;
        }
    }
    if (w.s.logs.scripts)
        std::printf("frame %d: swapper: slot %d <-> slot %d%c", w.s.tick, h.victim_slot, h.shooter_slot, '\n');
}

void force_ragdoll_material(const EventWalk& w, const Hit& h, const std::string& material) {
    if (material.empty() || h.victim == 0) return;
    // Disabled damage models are included, and the first one found gets the two fields.
    const std::vector<int> models = w.s.world->get_components(h.victim, "DamageModelComponent", "", true);
    if (models.empty()) return;
    w.s.world->set_component_value(models.front(), "ragdoll_fx_forced", LVal::string("CONVERT_TO_MATERIAL"));
    w.s.world->set_component_value(models.front(), "ragdoll_material", LVal::string(std::string(material)));
}

bool is_load_effect(const std::string& name) {
    return name == "LOAD_ENTITY" || name == "LOAD_CHILD_ENTITY" || name == "LOAD_UNIQUE_CHILD_ENTITY" ||
           name == "LOAD_CHILD_ENTITY_LIMIT_TO_X" || name == "LOAD_GAME_EFFECT" || name == "LOAD_UNIQUE_GAME_EFFECT";
}

int children_of_file(EntityRuntime& world, int entity, const std::string& file) {
    int n = 0;
    for (int child : world.get_children(entity))
        if (world.get_filename(child) == file) ++n;
    return n;
}

void load_effect_entity(const EventWalk& w, const Hit& h, const HitEffectEntry& effect) {
    const std::string& file = effect.value_string;
    if (h.victim == 0 || file.empty()) return;
    EntityRuntime& world = *w.s.world;
    // Protection is matched by a piece of the file path: any file with "frozen" in it is stopped
    // by PROTECTION_FREEZE, and likewise for electrocution below. This applies to each of the load
    // effects.
    if (file.find("frozen") != std::string::npos && has_game_effect(w, h.victim, "PROTECTION_FREEZE")) return;
    if (file.find("electrocution") != std::string::npos && has_game_effect(w, h.victim, "PROTECTION_ELECTRICITY"))
        return;
    const std::string& name = effect.effect_hit;
    // The limit is cut to a whole number and is at least 1: a value of 2.9 allows two children of
    // this file, and a value of 0 still allows one.
    if (name == "LOAD_CHILD_ENTITY_LIMIT_TO_X" &&
        children_of_file(world, h.victim, file) >= std::max(1, int(effect.value)))
        return;
    if ((name == "LOAD_UNIQUE_CHILD_ENTITY" || name == "LOAD_UNIQUE_GAME_EFFECT") &&
        children_of_file(world, h.victim, file) > 0)
        return;
    // The checks above come before the load, so a refused effect spawns nothing. The new entity
    // starts at the position in the victim's record.
    const int loaded = w.load(file, h.record->a.x, h.record->a.y);
    if (loaded == 0) return;
    // LOAD_ENTITY leaves the new entity standing on its own; the other names make it a child of
    // the victim, which is what the child counts above rely on.
    if (name != "LOAD_ENTITY") world.add_child(h.victim, loaded);
    if (const EntityState* shooter = w.record(h.shooter_slot)) {
        // The record holds the herd id plus one, so 1 is taken off. Without a shooter record no
        // herd is written at all.
        const std::string herd = std::to_string(shooter->ex8.y - 1);
        // The loop below runs over a copy of the component list, so setting values cannot disturb
        // the iteration.
        if (const EntityRecord* r = world.find_entity(loaded))
            for (int c : std::vector<int>(r->components))
                world.set_component_value(c, "mCasterHerdId", LVal::string(std::string(herd)));
    }
    if (w.s.logs.scripts)
        std::printf("frame %d: hit effect %s %s on entity %d -> %d%c", w.s.tick, name.c_str(), file.c_str(), h.victim,
                    loaded, '\n');
}

// The live entities tagged "critical_hit", counted again only after spawns the walk did not count.
int critical_particles(EventWalk& w) {
    EntityRuntime& world = *w.s.world;
    // A negative count means not counted yet. Any spawn moves next_entity_id and forces a new
    // count, while removals alone do not.
    if (w.critical_particles < 0 || w.critical_counted_before_id != world.next_entity_id) {
        w.critical_particles = int(world.entities_with_tag(kCriticalHitTag).size());
        w.critical_counted_before_id = world.next_entity_id;
    }
    return w.critical_particles;
}

// The hit into the victim's record: the attacker word, the projectile type + 1 and the tick of the hit (modulo
// 2^20), the tick a protection could block and the projectile damage type. Of several hits in one tick the largest attacker
// word and type stay, whatever their order.
void stamp_hit(const EventWalk& w, const Hit& h, int type_plus_one) {
    EntityState& v = *h.record;
    const int tick = w.s.tick;
    // A value below 2^20 fits a float exactly, so the equality test on the next line is reliable.
    const float hit_tick = float(uint32_t(tick) & kAttackerTickMask);  // as the attacker word holds it
    // This has to be read before ex19.z is overwritten below, or each hit would look like a second
    // one in its tick.
    const bool stamped_this_tick = v.ex19.z == hit_tick;
    const uint32_t code = attacker_code(tick, h.shooter_slot);
    // A code of 0 leaves the attacker word as it was; the rest of the stamp is still written.
    if (code != 0) {
        const uint32_t old = uint32_t(v.ex8.w);
        v.ex8.w = int32_t(attacker_tick(old) == attacker_tick(code) ? std::max(old, code) : code);
        w.upload_record(h.victim_slot, ent_offset::ex8 + ent_offset::lw, 4);
    }
    // Two hits in one tick with types 5 and 3 leave 5 in either order; a hit of type 3 in the next
    // tick replaces it.
    v.ex19.y = stamped_this_tick ? std::max(v.ex19.y, float(type_plus_one)) : float(type_plus_one);
    v.ex19.z = hit_tick;
    // Starts at the y lane and covers 8 bytes, so the type and its tick go up together.
    w.upload_record(h.victim_slot, ent_offset::ex19 + ent_offset::ly, 8);
    v.ex11.w = float(tick);
    w.upload_record(h.victim_slot, ent_offset::ex11 + ent_offset::lw, 4);
    // The bit is added with OR, so damage types already noted in the record stay.
    v.ex3.z |= kDamageTypeProjectile;
    w.upload_record(h.victim_slot, ent_offset::ex3 + ent_offset::lz, 4);
}

}  // namespace

void on_hit(EventWalk& w, const ProjectileEvent& e) {
    Hit h;
    h.victim_slot = event_int(e.x);
    // The shooter arrives as slot + 1, so 0 becomes -1, no shooter.
    h.shooter_slot = event_int(e.y) - 1;
    h.record = w.record(h.victim_slot);
    if (!h.record) return;
    const int type_plus_one = event_int(e.w);
    // The stamp comes before the kind lookup, so a hit by an unknown type still marks the victim.
    stamp_hit(w, h, type_plus_one);
    const ProjectileKind* kind = w.kind_of_type(type_plus_one - 1);
    if (!kind) return;
    h.victim = w.entity_of_slot(h.victim_slot);
    for (const HitEffectEntry& effect : kind->hit_effects) {
        // Tested right before each effect, after the earlier ones have run, so the order of the
        // list can matter.
        if (!conditions_hold(w, h, effect)) continue;
        const std::string& name = effect.effect_hit;
        // Names that match no branch are logged as not done, apart from the two boosts, which are
        // passed over silently.
        if (name == "SWAPPER")
            swap_places(w, h);
        else if (name == "CONVERT_RAGDOLL_TO_MATERIAL")
            force_ragdoll_material(w, h, effect.value_string);
        else if (is_load_effect(name))
            load_effect_entity(w, h, effect);
        else if (w.s.logs.scripts && name != "DAMAGE_BOOST" && name != "CRITICAL_HIT_BOOST")
            std::printf("frame %d: hit effect %s not done%c", w.s.tick, name.c_str(), '\n');
    }
}

void on_critical_hit(EventWalk& w, const ProjectileEvent& e) {
    const int slot = event_int(e.w);
    // The slot comes from the event, so it is checked against the array's size before the tick is
    // stored.
    if (slot >= 0 && slot < kCriticalHitSlots) w.state.critical_hit_tick[size_t(slot)] = w.s.tick;
    // At 64 live particles no further one is loaded, but the tick above has already been stored.
    if (w.s.world && size_t(critical_particles(w)) < kCriticalHitParticlesMax) {
        const int particle = w.load(kCriticalHitFile, e.x, e.y);
        // Keeps the count valid without a new search when the load used exactly one id. Counted at
        // next id 500, a single spawn makes it 501, and 501 - 1 matches. If the load made more
        // entities or the tag is absent, the count is left alone and the next call counts again.
        if (w.critical_counted_before_id == w.s.world->next_entity_id - 1 &&
            w.s.world->has_tag(particle, kCriticalHitTag)) {
            ++w.critical_particles;
            w.critical_counted_before_id = w.s.world->next_entity_id;
        }
    }
    if (w.s.logs.scripts)
        std::printf("frame %d: critical hit on slot %d at (%.0f, %.0f)%c", w.s.tick, slot, e.x, e.y, '\n');
}

}  // namespace kr
