// A projectile LightningComponent strikes once, from where it was cast to
// where its twin died.
#include <cstdlib>
#include <vector>

#include "entities/entity_runtime.h"
#include "spells/twin_death.h"

namespace kr {

void strike_projectile_lightning(const TwinDeathWorld& w, int entity, double x, double y) {
    if (!w.world || !w.trace_lightning_path || !w.explode_twin_lightning) return;
    std::vector<int> ids;
    w.world->get_components(ids, entity, "LightningComponent", "", true);
    for (int id : ids) {
        ComponentRecord* c = w.world->find_component(id);
        if (!c) continue;
        const auto projectile = c->fields.find("is_projectile");
        const auto done = c->fields.find("mDone");
        // Only the exact text "1" marks projectile lightning; a missing field skips the component.
        if (projectile == c->fields.end() || projectile->second != "1") continue;
        // Keeps a bolt that has already struck from striking again.
        if (done != c->fields.end() && done->second == "1") continue;
        const auto start_x = c->fields.find("mExPosition.x");
        const auto start_y = c->fields.find("mExPosition.y");
        // Each coordinate falls back to the death point on its own when the cast position lacks
        // it.
        const double sx = start_x == c->fields.end() ? x : std::atof(start_x->second.c_str());
        const double sy = start_y == c->fields.end() ? y : std::atof(start_y->second.c_str());
        // The trace moves the end point through references, so it gets copies and the next
        // component still aims at the death point.
        double ex = x, ey = y;
        w.trace_lightning_path(sx, sy, ex, ey);
        w.explode_twin_lightning(entity, ex, ey);
        // Looked up again because the explosion callback may change the components and leave the
        // old pointer invalid.
        if ((c = w.world->find_component(id))) c->fields["mDone"] = "1";
    }
}

}  // namespace kr
