// GameAreaEffectComponents: the projectile's full damage, by type through the
// victim's multipliers, on every creature in the square around the twin's
// entity, once per creature or once every frame_length ticks, each hit also
// queued as a hit-effect event for the engine core.
#include "spells/area_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "entities/entity_runtime.h"
#include "entities/field_readers.h"
#include "spells/effect_victims.h"
#include "spells/projectile_kind.h"
#include "spells/projectile_system.h"
#include "spells/projectile_twin.h"
#include "spells/projectile_types.h"
#include "spells/twin_mirror.h"

namespace kr {

namespace {

// The victim's multiplier of entry `type` of ProjectileKind::damage_by_type.
float type_multiplier(const EntityState& e, size_t type) {
    switch (type) {
    case 0: return e.ex9.w;    // melee
    case 1: return e.ex12.x;   // electricity
    case 2: return e.ex9.z;    // fire
    case 3: return e.ex12.w;   // ice
    case 4: return e.ex12.z;   // slice
    case 5: return e.ex12.y;   // drill
    case 6: return e.ex13.z;   // radioactive
    case 7: return e.ex13.w;   // poison
    case 8: return e.ex13.x;   // healing
    case 9: return e.ex14.y;   // curse
    case 10: return e.ex14.z;  // holy
    default: return e.ex9.y;   // explosion
    }
}

// The order in which the types bleed after the projectile part; healing does not bleed.
constexpr size_t kBleedOrder[] = {1, 11, 2, 0, 5, 4, 3, 6, 7, 9, 10};

const std::string kNoText;

const std::string& text_of(const FieldMap& fields, const char* name) {
    const auto it = fields.find(name);
    return it == fields.end() ? kNoText : it->second;
}

// What the ProjectileComponents of the entity say about the shooter, in list order.
struct ShooterRules {
    int shooter = 0;          // mWhoShot of the last one
    int shooter_frames = -1;  // collide_with_shooter_frames of the last one that has it; -1: none
    bool friendly_fire = false;
};

ShooterRules shooter_rules(EntityRuntime& world, const EntityRecord& entity, bool friendly_fire) {
    ShooterRules r;
    r.friendly_fire = friendly_fire;
    const auto of_type = entity.components_by_type.find("ProjectileComponent");
    if (of_type == entity.components_by_type.end()) return r;
    for (int id : of_type->second) {
        const ComponentRecord* c = world.find_component(id);
        if (!c) continue;
        if (const std::string& frames = text_of(c->fields, "collide_with_shooter_frames"); !frames.empty())
            r.shooter_frames = std::atoi(frames.c_str());
        r.shooter = std::atoi(text_of(c->fields, "mWhoShot").c_str());
        if (const auto ff = c->fields.find("friendly_fire"); ff != c->fields.end()) r.friendly_fire = ff->second == "1";
    }
    return r;
}

struct AreaRules {
    double radius = 0;
    const std::string* tag = nullptr;
    int frame_length = -1;
};

AreaRules area_rules(const FieldMap& fields) {
    static const std::string hittable = "hittable";
    AreaRules a;
    a.radius = field_number_or(fields, "radius", 0);
    const std::string& tag = text_of(fields, "collide_with_tag");
    a.tag = tag.empty() ? &hittable : &tag;
    if (const std::string& length = text_of(fields, "frame_length"); !length.empty())
        a.frame_length = std::atoi(length.c_str());
    return a;
}

// Whether the mark lets the victim be hit now; a hit moves the mark to the frame.
bool take_mark(AreaHitMarks& marks, int victim, int frame, int frame_length) {
    const auto [it, fresh] = marks.last_hit.try_emplace(victim, frame);
    if (fresh) return true;
    if (frame_length == -1 || int64_t(frame) - it->second <= frame_length) return false;
    it->second = frame;
    return true;
}

// The kind's damage on one slot, each part bleeding on its own.
void hurt_with_kind(EffectContext& ctx, int slot, EntityState& e, const FProj& f, const ProjectileKind& kind) {
    const double base = double(f.b.x) * e.ex9.x;
    double amount = base;
    for (size_t type = 0; type < kind.damage_by_type.size(); ++type)
        amount += double(kind.damage_by_type[type]) * type_multiplier(e, type);
    if (ctx.bleed_for_projectile_damage) {
        ctx.bleed_for_projectile_damage(slot, e, f, kind, float(base));
        for (size_t type : kBleedOrder)
            ctx.bleed_for_projectile_damage(slot, e, f, kind, kind.damage_by_type[type] * type_multiplier(e, type));
    }
    if (amount == 0) return;
    e.x.x += int32_t(std::lround(amount * 1000.0));
    if (ctx.write_ent) ctx.write_ent(uint32_t(slot), ent_offset::x + ent_offset::lx, &e.x.x, 4);
}

void apply_area_effect(EffectContext& ctx, const EntityRecord& entity, int component, const FProj& f) {
    const ComponentRecord* c = ctx.world->find_component(component);
    if (!c) return;
    const AreaRules area = area_rules(c->fields);
    AreaHitMarks& marks = area_hit_marks()[component];
    marks.entity = entity.id;

    const ProjectileKind* kind = ctx.system ? ctx.system->types().kind_of_type(f.d.x) : nullptr;
    const ShooterRules rules = shooter_rules(*ctx.world, entity, kind && kind->friendly_fire);
    int shooter_frames = rules.shooter_frames;
    if (shooter_frames > 0) {
        shooter_frames -= int(f.c.z);
        if (shooter_frames < 1) shooter_frames = 0;
    }
    const int shooter_slot = int(f.e.z), shooter_herd = int(f.e.w);

    const size_t slots = std::min<size_t>(ctx.entity_slots, ctx.ents.size());
    for (size_t slot = 0; slot < slots; ++slot) {
        EntityState& e = ctx.ents[slot];
        if (!live_creature_slot(e)) continue;
        if (std::fabs(double(e.a.x) - entity.x) > area.radius || std::fabs(double(e.a.y) - entity.y) > area.radius)
            continue;
        const int victim = slot_entity(*ctx.world, ctx.slot_entities, slot);
        if (victim == 0 || !ctx.world->has_tag(victim, *area.tag)) continue;
        if (victim == rules.shooter && !(shooter_frames != -1 && shooter_frames < 1)) continue;
        // The herd lane holds the herd id, a slot's ex8.y the herd id + 1.
        if (!rules.friendly_fire && shooter_slot > 0 && e.ex8.y == shooter_herd + 1 && victim != rules.shooter)
            continue;
        if (!take_mark(marks, victim, ctx.frame, area.frame_length)) continue;
        if (kind) hurt_with_kind(ctx, int(slot), e, f, *kind);
        if (ctx.extra_hits) ctx.extra_hits->push_back({float(slot), float(shooter_slot), -1.0f, float(f.d.x + 1)});
        if (ctx.log)
            std::printf("frame %d: area effect of twin %d on slot %d%c", ctx.frame, entity.id, int(slot), '\n');
    }
}

}  // namespace

std::unordered_map<int, AreaHitMarks>& area_hit_marks() {
    static std::unordered_map<int, AreaHitMarks> marks;
    return marks;
}

void forget_area_hit_marks(int entity) {
    std::erase_if(area_hit_marks(), [entity](const auto& entry) { return entry.second.entity == entity; });
}

void update_game_area_effects(EffectContext& ctx, ProjectileTwin& twin, const EntityRecord& entity) {
    if (!ctx.world) return;
    const auto of_type = entity.components_by_type.find("GameAreaEffectComponent");
    if (of_type == entity.components_by_type.end() || of_type->second.empty()) return;
    const FProj* f = ctx.twins ? ctx.twins->slot(twin.slot) : nullptr;
    if (!f || uint32_t(f->d.w) != twin.serial) return;
    for (int id : of_type->second) apply_area_effect(ctx, entity, id, *f);
}

}  // namespace kr
