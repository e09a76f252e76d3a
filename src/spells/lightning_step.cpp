// The LightningComponent step of the twins' effect pass: a projectile
// lightning draws its bolt from where it was last tick to where it is, and
// explodes where the bolt strikes or when its projectile's life ends.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "entities/entity_runtime.h"
#include "spells/effect_components.h"
#include "spells/lightning.h"

namespace kr {

namespace {

std::string float_text(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", v);
    return text;
}

// A missing field matches no text, and the comparison is exact: an mDone of "true" would not count
// as done.
bool is_text(const ComponentRecord& c, const char* name, const char* text) {
    const auto it = c.fields.find(name);
    return it != c.fields.end() && it->second == text;
}

double number_or(const ComponentRecord& c, const char* name, double fallback) {
    const auto it = c.fields.find(name);
    return it == c.fields.end() ? fallback : std::atof(it->second.c_str());
}

}  // namespace

void update_lightning_components(EffectContext& ctx, ProjectileTwin& twin, const EntityRecord& entity) {
    if (!ctx.world) return;
    EntityRuntime& world = *ctx.world;
    std::vector<int> ids;
    world.get_components(ids, entity.id, "LightningComponent", "", true);
    for (int id : ids) {
        const ComponentRecord* c = world.find_component(id);
        if (!c || !is_text(*c, "is_projectile", "1") || is_text(*c, "mDone", "1")) continue;
        // Without a stored mExPosition the start falls back to the entity's own position, so that
        // trace has zero length.
        const double from_x = number_or(*c, "mExPosition.x", entity.x);
        const double from_y = number_or(*c, "mExPosition.y", entity.y);
        double hit_x = entity.x, hit_y = entity.y;
        const bool struck =
            ctx.trace_lightning_path && ctx.trace_lightning_path(from_x, from_y, entity.x, entity.y, hit_x, hit_y);
        // A strike is enough by itself; the lifetime is read just when nothing was struck, and a
        // value of 1 counts as the end.
        const bool exploding = struck || last_projectile_field(world, entity.id, "lifetime") == 1;
        if (exploding) {
            // The trace takes the hit point by reference and may have changed it without a strike,
            // so an end of life puts it back to the entity's position.
            if (!struck) hit_x = entity.x, hit_y = entity.y;
            if (ctx.explode_twin_lightning) ctx.explode_twin_lightning(entity.id, hit_x, hit_y);
        }
        // Looked up again, because the explosion callback may have removed the component or moved
        // its record; c is not used past this point.
        ComponentRecord* after = world.find_component(id);
        if (!after) continue;
        if (exploding) {
            // The check at the top of the loop skips a component with this mark, so one bolt
            // explodes once.
            after->fields["mDone"] = "1";
            end_twin_gpu_projectile(ctx, twin);
            if (ctx.log)
                std::printf("frame %d: lightning of twin %d explodes at (%.0f, %.0f)%c", ctx.frame, entity.id, hit_x,
                            hit_y, '\n');
        }
        after->fields["mExPosition.x"] = float_text(entity.x);
        after->fields["mExPosition.y"] = float_text(entity.y);
    }
}

}  // namespace kr
