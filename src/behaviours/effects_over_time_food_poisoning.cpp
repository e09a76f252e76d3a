// FOOD_POISONING over time: every two seconds, two times in five, the wearer
// throws up: it loses a tenth of each stomach's capacity, one of the statuses
// it swallowed (never the poisoning itself, drunkenness or a trip), and vomit
// comes out of its hand.
#include <algorithm>
#include <string>
#include <vector>

#include "behaviours/effects_over_time_rows.h"
#include "behaviours/status_effects.h"
#include "entities/entity_runtime.h"
#include "entities/update_fields.h"

namespace kr {

namespace {

constexpr int kPeriod = 120;
constexpr uint32_t kChancePercent = 40;
constexpr int kDefaultCapacity = 7500;
constexpr const char* kVomitFile = "data/entities/particles/vomit.xml";

bool keeps_status(const std::string& id) {
    return id == "FOOD_POISONING" || id == "INGESTION_DRUNK" || id == "TRIP";
}

void empty_stomachs(EntityRuntime& world, int entity) {
    for (const int id : world.get_components(entity, "IngestionComponent", "", true)) {
        ComponentRecord* stomach = world.find_component(id);
        if (!stomach) continue;
        const int size = field_int_or(stomach->fields, "ingestion_size", 0);
        const int capacity = field_int_or(stomach->fields, "ingestion_capacity", kDefaultCapacity);
        stomach->fields["ingestion_size"] = std::to_string(size - std::min(size, capacity / 10));
    }
}

}  // namespace

void tick_food_poisoning(EffectsOverTimeContext& c, const EffectOverTimeRow& row) {
    if (c.slots.frame % kPeriod != 0 || c.rng() % 100 >= kChancePercent) return;
    EntityRuntime& world = c.slots.world;
    const int entity = row.effect.entity;
    empty_stomachs(world, entity);
    if (c.statuses) {
        const std::vector<std::string> swallowed = c.statuses->ingested_statuses(entity);
        if (!swallowed.empty()) {
            const std::string& id = swallowed[c.rng() % swallowed.size()];
            if (!keeps_status(id)) c.statuses->remove_status(entity, id);
        }
    }
    if (row.slot < 0) return;
    const EntityState& me = row_record(c, row);
    double x = me.a.x, y = me.a.y;
    if (c.hotspot_position) c.hotspot_position(entity, "hand", x, y);
    const double facing = me.st.y < 0 ? -1 : 1;
    const int vomit = world.spawn_from_xml(kVomitFile, x + 2 * facing, y - 4, 0, true, nullptr);
    if (vomit != 0) world.add_child(entity, vomit);
}

}  // namespace kr
