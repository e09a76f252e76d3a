#pragma once
// What the effect components of projectile twins work on: references to
// engine-core state that lives for the run. The pass owns and frees none of
// it. Members for steps that are not built yet stay empty.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gpu/edits_record.h"
#include "gpu/projectile_events.h"

namespace kr {

class EntityRuntime;
class MaterialTable;
class ProjectileSystem;
struct AreaDamageContext;
struct FProj;
struct ProjectileKind;
struct EntityRecord;
struct EntityState;
struct EffectIntRandom;
struct ProjectileTwin;
struct EffectContext;
struct TwinServices;

// One effect step of a twin: (context, twin, the twin entity's record).
using EffectStep = std::function<void(EffectContext&, ProjectileTwin&, const EntityRecord&)>;

// Steps 3 to 12 of the pass, in their order; an empty step is passed over.
struct EffectSteps {
    EffectStep material_suckers = {};  // MaterialSuckerComponent
    EffectStep black_holes = {};       // BlackHoleComponent
    EffectStep sea_spawners = {};      // MaterialSeaSpawnerComponent
    EffectStep lightning = {};         // LightningComponent
    EffectStep laser_emitters = {};    // LaserEmitterComponent
    EffectStep area_damage = {};       // update_area_damage
    EffectStep area_effects = {};      // GameAreaEffectComponent
    EffectStep arcs = {};              // ArcComponent
    EffectStep cell_eaters = {};       // CellEaterComponent, enabled only
    EffectStep magic_conversion = {};  // MagicConvertMaterialComponent, enabled only
};

struct EffectContext {
    EntityRuntime* world = nullptr;
    int frame = 0;  // the tick number
    // Sets off an ExplosionComponent: (entity, component); the engine core fills it with fire_explosion_component.
    std::function<void(int entity, int component)> explosion_hook = {};
    // The 1024 x 576 cell read-back window from this world cell on; cells null before the first read-back.
    int window_x = 0, window_y = 0;
    const uint32_t* cells = nullptr;
    const MaterialTable* materials = nullptr;
    std::vector<EditRecord>* cell_edits = nullptr;  // the frame's cell-edit list
    // push_fx_event: (x, y, vx, vy, life, gravity, colour, flag1, flag2).
    std::function<void(double, double, double, double, float, float, uint32_t, bool, bool)> push_fx_event = {};
    // GPU entity slots: the count in use, the host copy of the records, the entity id per slot.
    uint32_t entity_slots = 0;
    std::span<EntityState> ents;
    std::span<const int> slot_entities;
    // Bytes into one entity record, through the upload queue.
    std::function<void(uint32_t slot, uint64_t offset, const void* bytes, uint64_t length)> write_ent = {};
    // Last frame's read-back of the projectile slots and the writer of their lanes.
    const TwinServices* twins = nullptr;
    ProjectileSystem* system = nullptr;
    std::vector<ProjectileEvent>* extra_hits = nullptr;  // handled with the next walk of the GPU events
    // spawn_component_projectile: (config_explosion fields, x, y, shooter).
    std::function<void(const std::map<std::string, std::string>&, double x, double y, int shooter)>
        spawn_component_projectile = {};
    // trace_lightning_path over the cell window and the effect events: (from x, y, to x, y, out x, y) -> struck.
    // Empty: no bolt is traced.
    std::function<bool(double, double, double, double, double&, double&)> trace_lightning_path = {};
    // explode_twin_lightning: (entity, x, y). Empty: a bolt explodes nothing.
    std::function<void(int entity, double x, double y)> explode_twin_lightning = {};
    std::function<int(const std::string& tag)> material_tag_bit = {};  // -1 once 32 tags exist
    EffectIntRandom* int_random = nullptr;  // effect_rand_int's generator: the sucker positions
    // Blasts rigid-body pixels: (x, y, radius, durability, energy, reach). Empty: no rigid bodies.
    std::function<void(double, double, double, double, double, double)> body_blast = {};
    // bleed_for_projectile_damage: bleeding of a GPU entity slot that the projectile damaged by one damage type,
    // the damage already multiplied by the slot's multiplier for it. Empty: no bleeding.
    std::function<void(int slot, const EntityState& ent, const FProj& projectile, const ProjectileKind& kind,
                       float damage)>
        bleed_for_projectile_damage = {};
    std::shared_ptr<const AreaDamageContext> area_damage;  // update_area_damage's own context; null: none
    EffectSteps steps;
    bool log = false;  // KR_SCRIPTLOG
};

}  // namespace kr
