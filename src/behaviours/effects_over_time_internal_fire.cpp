// INTERNAL_FIRE over time: the effect entity smokes, the more the nearer the
// effect's end, and a wearer that fire can hurt burns 0.08 hp a second times
// its fire multiplier, kept in millionths of a hit point (_kr_burn) and handed
// to the slot's pending damage a thousandth at a time.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "behaviours/effects_over_time_rows.h"
#include "entities/entity_runtime.h"
#include "entities/update_fields.h"
#include "spells/particle_emitters.h"

namespace kr {

namespace {

constexpr int kSmokePeriod = 10;
constexpr uint32_t kSmokeFrames = 80;  // a draw below this over the frames left smokes
constexpr double kBurnPerTick = 0.0013333333333333333;  // hp
constexpr int kMillionths = 1000000, kThousandths = 1000;
constexpr double kMaxBurn = 1e12;

void smoke(EffectsOverTimeContext& c, const EffectOverTimeRow& row) {
    ComponentRecord* emitter = find_particle_emitter(c.slots.world, row.effect_entity, "smoke");
    if (!emitter) return;
    // A lasting effect (frames below 0) smokes as one far from its end: only
    // where the draw itself is that small.
    const long long frames = field_int_or(row.component.fields, "frames", 0);
    const uint32_t draw = c.rng();
    const uint32_t roll = frames >= 0 ? uint32_t(draw % uint64_t(frames + 1)) : draw;
    emitter->fields["is_emitting"] = roll < kSmokeFrames ? "1" : "0";
}

// The first damage model, disabled ones included, when fire can hurt it; null otherwise.
ComponentRecord* burnable_model(EntityRuntime& world, int entity) {
    const std::vector<int> models = world.get_components(entity, "DamageModelComponent", "", true);
    if (models.empty()) return nullptr;
    ComponentRecord* model = world.find_component(models.front());
    if (!model) return nullptr;
    const auto fire = model->fields.find("fire_damage_amount");
    if (fire == model->fields.end() || fire->second.empty() || std::atof(fire->second.c_str()) == 0) return nullptr;
    return model;
}

}  // namespace

void tick_internal_fire(EffectsOverTimeContext& c, const EffectOverTimeRow& row) {
    if (c.slots.frame % kSmokePeriod == 0) smoke(c, row);
    if (row.slot < 0) return;
    ComponentRecord* model = burnable_model(c.slots.world, row.effect.entity);
    if (!model) return;
    // Millionths of this tick's burn; a multiplier beyond any sense is held to a bound that stays finite.
    const double multiplier = field_number_or(model->fields, "damage_multipliers.fire", 1);
    const double burn = kBurnPerTick * multiplier * double(kMillionths);
    if (std::isnan(burn)) return;
    std::string& carried = row.component.fields["_kr_burn"];
    const long long total = std::atoll(carried.c_str()) + std::llround(std::clamp(burn, -kMaxBurn, kMaxBurn));
    if (total >= kThousandths) {
        EntityState& e = row_record(c, row);
        e.x.x = int32_t(std::min<long long>(e.x.x + total / kThousandths, INT32_MAX));
        upload_host_ent(c.slots, row.slot, ent_offset::x + ent_offset::lx, 4);
    }
    carried = std::to_string(total % kThousandths);
}

}  // namespace kr
