// AreaDamageComponents: each one, on the ticks its period allows, hurts every
// live creature slot whose position lies in its box (and circle) and whose
// entity carries its tag and a damage model, sparing the area's own herd.
#include "spells/area_damage.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "entities/entity_runtime.h"
#include "entities/field_readers.h"
#include "entities/script_damage_hook.h"
#include "lua/genome_relations.h"
#include "spells/effect_victims.h"
#include "spells/projectile_twin.h"

namespace kr {

namespace {

constexpr double kReachX = 1024, kReachY = 576;  // from the window centre

struct AreaRules {
    int period = 1;
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;  // the box in world cells
    double circle_radius = 0;
    std::string tag = "mortal";
    double damage = 10;
    std::string type = "DAMAGE_PHYSICS_HIT";
};

// An empty field counts as absent and takes the fallback.
std::string text_or(const FieldMap& fields, const char* name, const char* fallback) {
    const auto it = fields.find(name);
    return it == fields.end() || it->second.empty() ? fallback : it->second;
}

AreaRules area_rules(const FieldMap& f, double x, double y) {
    AreaRules a;
    const double every = field_number_or(f, "update_every_n_frame", 1);
    // The fraction is cut off, so 2.9 gives 2. Values below 2 or too large for an int give 1,
    // which keeps the later modulus from dividing by zero.
    a.period = every >= 2 && every < 1e9 ? int(every) : 1;
    a.x0 = x + field_number_or(f, "aabb_min.x", 0);
    a.x1 = x + field_number_or(f, "aabb_max.x", 0);
    a.y0 = y + field_number_or(f, "aabb_min.y", 0);
    a.y1 = y + field_number_or(f, "aabb_max.y", 0);
    a.circle_radius = field_number_or(f, "circle_radius", 0);
    a.tag = text_or(f, "entities_with_tag", "mortal");
    a.damage = field_number_or(f, "damage_per_frame", 10);
    a.type = text_or(f, "damage_type", "DAMAGE_PHYSICS_HIT");
    return a;
}

// The box includes its edges, the circle does not. The circle is centred on the box, not on the
// entity: with a box of 90..110 by 40..60 and radius 10, a creature at (106, 58) has 36 + 64 =
// 100, which is not below 100, so it is spared.
bool in_area(const AreaRules& a, const EntityState& e) {
    const double x = e.a.x, y = e.a.y;
    if (x < a.x0 || x > a.x1 || y < a.y0 || y > a.y1) return false;
    if (!(a.circle_radius > 0)) return true;
    const double dx = x - (a.x0 + a.x1) / 2, dy = y - (a.y0 + a.y1) / 2;
    return dx * dx + dy * dy < a.circle_radius * a.circle_radius;
}

bool has_damage_model(EntityRuntime& world, int entity) {
    const EntityRecord* r = world.find_entity(entity);
    if (!r) return false;
    const auto models = r->components_by_type.find("DamageModelComponent");
    return models != r->components_by_type.end() && !models->second.empty();
}

// Damage takes one of two routes. A slot with the host_hp bit first passes the amount through the
// victim's damage scripts and then loses hit points through the callback. Other slots add it up in
// their own record, which is uploaded. The type multiplier applies to both.
void hurt(const AreaDamageContext& ctx, const AreaRules& a, int slot, int victim) {
    EntityState& e = ctx.ents[size_t(slot)];
    const double m = ctx.damage_multiplier_of ? ctx.damage_multiplier_of(e, a.type) : 1.0;
    const bool host_hp = (e.ex8.x & ent_state_bit::host_hp) != 0;
    double amount = a.damage;
    if (host_hp) {
        int extra = 0;
        amount = ctx.world->run_damage_about_to_be_received(victim, a.damage, e.a.x, e.a.y, 0, extra);
    }
    const double u = m * amount;
    // Healing is passed on as a negative amount whatever its sign, so the callback can tell it
    // from a wound.
    if (ctx.bleed_on_damage)
        ctx.bleed_on_damage(slot, float(a.type == "DAMAGE_HEALING" ? -std::fabs(u) : u), e.a.x, e.a.y, 0, 0, 1, 1, 1);
    if (host_hp) {
        if (ctx.subtract_slot_hp) ctx.subtract_slot_hp(slot, u);
    } else {
        // The lane counts in thousandths: 0.04 damage with multiplier 1.5 is 0.06 and adds 60. It
        // is added to, not overwritten, so several hits in a tick sum up.
        e.x.x += int32_t(std::lround(u * 1000.0));
        if (ctx.upload) ctx.upload(slot, ent_offset::x + ent_offset::lx, 4);
    }
    // Only a curse that really takes something, after multiplier and scripts, drives the victim's
    // curse loops.
    if (a.type != "DAMAGE_CURSE" || !(u > 0) || !ctx.update_audio_loop) return;
    for (int loop : ctx.world->get_components(victim, "AudioLoopComponent", "sound_damage_curse", false))
        ctx.update_audio_loop(loop, 1, 1);
}

void apply_area_damage(const AreaDamageContext& ctx, const AreaRules& a, int herd) {
    const std::span<const int> slot_entities =
        ctx.slot_entities ? std::span<const int>(*ctx.slot_entities) : std::span<const int>();
    // Bounded by both the slots in use and the host copy's size; a missing count means no slots.
    const size_t slots = std::min<size_t>(ctx.entity_slots ? *ctx.entity_slots : 0, ctx.ents.size());
    for (size_t slot = 0; slot < slots; ++slot) {
        const EntityState& e = ctx.ents[slot];
        // The plain position test comes first, so the entity and tag lookups run only for
        // creatures inside the area.
        if (!live_creature_slot(e) || !in_area(a, e)) continue;
        const int victim = slot_entity(*ctx.world, slot_entities, slot);
        if (victim == 0 || !ctx.world->has_tag(victim, a.tag) || !has_damage_model(*ctx.world, victim)) continue;
        // The slot stores the herd id plus one: an area of herd 4 spares slots holding 5. An area
        // without a herd (-1) spares nobody.
        if (herd >= 0 && e.ex8.y == herd + 1) continue;
        hurt(ctx, a, int(slot), victim);
    }
}

}  // namespace

int area_herd(EntityRuntime& world, int entity) {
    const EntityRecord* r = world.find_entity(entity);
    if (!r) return -1;
    const auto genomes = r->components_by_type.find("GenomeDataComponent");
    if (genomes == r->components_by_type.end() || genomes->second.empty()) return -1;
    // With several genomes the last one in the list decides.
    const ComponentRecord* c = world.find_component(genomes->second.back());
    if (!c) return -1;
    const auto herd = c->fields.find("herd_id");
    return herd == c->fields.end() ? -1 : herd_id_from_name(herd->second);
}

void update_area_damage(const AreaDamageContext& ctx, int entity, const EntityRecord& record) {
    if (!ctx.world || !ctx.frame) return;
    const auto of_type = record.components_by_type.find("AreaDamageComponent");
    if (of_type == record.components_by_type.end() || of_type->second.empty()) return;
    // The victims' damage scripts may change the entity's components: walk a copy.
    const std::vector<int> areas = of_type->second;
    const double x = record.x, y = record.y;
    const int herd = area_herd(*ctx.world, entity);
    for (int id : areas) {
        // Fetched by id each time, as scripts run for an earlier area may have removed this
        // component.
        const ComponentRecord* c = ctx.world->find_component(id);
        if (!c) continue;
        const AreaRules a = area_rules(c->fields, x, y);
        // The phase follows the global tick, not the area's age: a period of 3 acts on ticks 0, 3,
        // 6 for every such area.
        if (*ctx.frame % a.period != 0) continue;
        apply_area_damage(ctx, a, herd);
    }
}

void update_area_damage_of_entities(const AreaDamageContext& ctx, TwinList& twins, double cx, double cy) {
    if (!ctx.world) return;
    for (int id : ctx.world->entities_with_component("AreaDamageComponent")) {
        const EntityRecord* e = ctx.world->find_entity(id);
        // Twins get their damage in the effect pass; without this test they would deal it twice a
        // tick.
        if (!e || !e->alive || twins.find_twin_of_entity(id)) continue;
        if (std::fabs(e->x - cx) > kReachX || std::fabs(e->y - cy) > kReachY) continue;
        update_area_damage(ctx, id, *e);
    }
}

void area_damage_step(EffectContext& ctx, ProjectileTwin&, const EntityRecord& entity) {
    // Without an area context the step does nothing.
    if (ctx.area_damage) update_area_damage(*ctx.area_damage, entity.id, entity);
}

}  // namespace kr
