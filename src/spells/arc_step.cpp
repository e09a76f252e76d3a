// The ArcComponent step of the twins' effect pass: for its lifetime plus one
// ticks an arc joins its entity to a target entity, with a lightning bolt
// that explodes where it strikes or with a line of a material.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "spells/effect_generators.h"
#include "spells/lightning.h"

namespace kr {

namespace {

// Once the edit list holds this many records, further lines are dropped.
constexpr size_t kEditListRoom = 250;
constexpr float kLineMode = 7;
constexpr int kDefaultArcLifetime = 60;

// Null means the field is absent. The pointer refers into the record, so it must not be kept once
// the fields may change.
const std::string* field_of(const ComponentRecord& c, const char* name) {
    const auto it = c.fields.find(name);
    return it == c.fields.end() ? nullptr : &it->second;
}

// A line of the material from a towards b, stopped at the first cell of another material.
void draw_material_line(EffectContext& ctx, int material, double ax, double ay, double bx, double by) {
    // Samples the window at unit steps. From (0,0) to (3,4) d is 5 and each step is (0.6, 0.8),
    // giving five samples from a onwards; b itself is not sampled. Material 0 and the line's own
    // material let it pass. When a and b coincide there is no walk, which also avoids dividing by
    // zero.
    const double dx = bx - ax, dy = by - ay, d = std::sqrt(dx * dx + dy * dy);
    double ex = bx, ey = by;
    if (d > 0) {
        double mx = ax, my = ay;
        for (int k = 0; k < d; ++k, mx += dx / d, my += dy / d) {
            const uint32_t m = window_cell_material(ctx.cells, ctx.window_x, ctx.window_y, mx, my);
            if (m != 0 && m != uint32_t(material)) {
                ex = mx;
                ey = my;
                break;
            }
        }
    }
    if (!ctx.cell_edits || ctx.cell_edits->size() >= kEditListRoom) return;
    ctx.cell_edits->push_back(EditRecord{float(ax), float(ay), float(ex), float(ey), kLineMode, float(material), 0, 0});
}

// One random draw decides which end the arc starts from. It comes before the type is looked at, so
// each call advances the generator by exactly one draw, whatever the arc then does.
void act_on_target(EffectContext& ctx, const ComponentRecord& arc, int entity, double ax, double ay, double bx,
                   double by) {
    EffectLcg& gen = effect_generators().arc;
    gen.draw();
    if (((gen.state >> 16) & 1u) == 0) {
        std::swap(ax, bx);
        std::swap(ay, by);
    }
    const std::string* type = field_of(arc, "type");
    if (type && (*type == "LIGHTNING" || *type == "1")) {
        double hx = bx, hy = by;
        // Without a tracer, or when the trace finds no strike, the arc does nothing this tick.
        // Otherwise hx and hy hold the point where the bolt explodes.
        if (!ctx.trace_lightning_path || !ctx.trace_lightning_path(ax, ay, bx, by, hx, hy)) return;
        if (ctx.explode_twin_lightning) ctx.explode_twin_lightning(entity, hx, hy);
        if (ctx.log) std::printf("frame %d: arc lightning of %d hits (%.0f, %.0f)%c", ctx.frame, entity, hx, hy, '\n');
        return;
    }
    const std::string* name = field_of(arc, "material");
    const MaterialDef* material = name && ctx.materials ? ctx.materials->find(*name) : nullptr;
    if (material) draw_material_line(ctx, material->index, ax, ay, bx, by);
}

}  // namespace

void update_arc_components(EffectContext& ctx, ProjectileTwin&, const EntityRecord& entity) {
    if (!ctx.world) return;
    EntityRuntime& world = *ctx.world;
    std::vector<int> ids;
    world.get_components(ids, entity.id, "ArcComponent", "", true);
    for (int id : ids) {
        const ComponentRecord* c = world.find_component(id);
        if (!c) continue;
        const std::string* lifetime = field_of(*c, "lifetime");
        const int life = lifetime && !lifetime->empty() ? std::atoi(lifetime->c_str()) : kDefaultArcLifetime;
        // A lifetime of 2 acts at 2, 1 and 0, which makes three ticks; the stored -1 then keeps
        // the arc idle.
        if (life < 0) continue;
        const std::string* target_text = field_of(*c, "mArcTarget");
        const int target = target_text ? std::atoi(target_text->c_str()) : 0;
        const EntityRecord* t = target != 0 ? world.find_entity(target) : nullptr;
        if (t && t->alive) act_on_target(ctx, *c, entity.id, entity.x, entity.y, t->x, t->y);
        // Looked up again because the explosion callback may have changed the components since c
        // was fetched. The count goes down even when the target is missing or dead.
        if (ComponentRecord* after = world.find_component(id)) after->fields["lifetime"] = std::to_string(life - 1);
    }
}

}  // namespace kr
