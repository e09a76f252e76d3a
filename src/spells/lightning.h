#pragma once
// Lightning bolts and arcs: a jagged bolt traced segment by segment through
// the cell window and drawn as effect events, the lightning explosion of a
// projectile entity, and the LightningComponent and ArcComponent steps of the
// twins' effect pass. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "spells/effect_cells.h"
#include "spells/effect_context.h"

namespace kr {

struct FxEventWriter;

// Where a bolt is traced and drawn: the read-back cell window (1024 x 576 words from this world cell on; null: no
// cell stops a bolt), the materials, and the fx event writer whose counter the drawing shares (null: not drawn).
struct BoltCanvas {
    const uint32_t* cells = nullptr;
    int window_x = 0, window_y = 0;
    const MaterialTable* materials = nullptr;
    FxEventWriter* events = nullptr;
};

// Colour and life of a bolt's drawn points; both effect flags are set.
inline constexpr uint32_t kBoltColour = 0xC8E0FF;
inline constexpr float kBoltEventLife = 4.0f;
// Bolts shorter than this many cells are one straight segment.
inline constexpr double kBoltStraightLength = 15.0;

// One straight piece of a bolt from (fx, fy) to (tx, ty), cast cell by cell and drawn up to where it struck;
// true when it struck a cell that is neither empty nor passable, whose point is then in (out_x, out_y),
// otherwise the out values are the segment's end.
bool cast_bolt_segment(const BoltCanvas& canvas, double fx, double fy, double tx, double ty, double& out_x,
                       double& out_y);

// A bolt from the start towards the target, steered back towards it segment by segment (the bolt generator);
// true when it struck, with the strike point in the out values; otherwise they end at the target.
bool trace_lightning_path(const BoltCanvas& canvas, double sx, double sy, double tx, double ty, double& out_x,
                          double& out_y);

// The leading integer of a field of the entity's last ProjectileComponent (disabled ones included); 0 for none.
int last_projectile_field(EntityRuntime& world, int entity, const char* name);

using ComponentProjectileSpawn =
    std::function<void(const std::map<std::string, std::string>& fields, double x, double y, int shooter)>;

// The lightning explosion of the entity at (x, y): the config_explosion fields of its LightningComponents (a later
// one's value wins) with electricity_count "5", shot by its last ProjectileComponent's mWhoShot.
void explode_twin_lightning(EntityRuntime& world, const ComponentProjectileSpawn& spawn, int entity, double x,
                            double y);

// The LightningComponent step: a projectile lightning draws its bolt from last tick's position and explodes where
// it strikes, or where it is on the last tick of its ProjectileComponent's lifetime.
void update_lightning_components(EffectContext& ctx, ProjectileTwin& twin, const EntityRecord& entity);

// The ArcComponent step: while its lifetime lasts, a bolt or a line of material joins the entity to its target.
void update_arc_components(EffectContext& ctx, ProjectileTwin& twin, const EntityRecord& entity);

}  // namespace kr
