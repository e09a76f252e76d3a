// A worm's body: the cells under it, the chain of segments that follows the
// head, and the records the kernels draw it from.
#include <cmath>
#include <cstdio>

#include "behaviours/worm_parts.h"
#include "entities/gpu_slots.h"

namespace kr {

namespace {

constexpr float kProbeSpread = 10;  // the side probes' distance from the segment
constexpr int kSegmentLogEvery = 10;

}  // namespace

// The floor comes before the cast because a plain int cast rounds towards zero: x = -0.5 belongs
// to cell -1, not cell 0. The range test on cx and cy keeps the index below inside the window.
int worm_cell_material(const WormContext& c, float x, float y) {
    const int cx = int(std::floor(x)) - c.view.cells_x, cy = int(std::floor(y)) - c.view.cells_y;
    if (cx < 0 || cy < 0 || cx >= kWormWindowWidth || cy >= kWormWindowHeight) return 0;
    // Cells lie row by row, and the low 16 bits of a cell hold its material.
    return int(c.view.cells[size_t(cy) * kWormWindowWidth + size_t(cx)] & 0xffffu);
}

bool probe_worm_ground(const WormContext& c, float x, float y, int& material) {
    // Probes run left, centre, right, so with several solids the leftmost is reported. On false,
    // material keeps the caller's value.
    for (const float dx : {-kProbeSpread, 0.0f, kProbeSpread}) {
        const int m = worm_cell_material(c, x + dx, y);
        if (!is_solid_material(c.view, m)) continue;
        material = m;
        return true;
    }
    return false;
}

void drag_worm_body(WormTurn& t, float head_angle, float spacing, float tail_sag) {
    WormState& s = t.s;
    t.angles.assign(size_t(t.count), 0.0f);
    if (t.count == 0) return;
    s.part_x[0] = t.new_x;
    s.part_y[0] = t.new_y;
    t.angles[0] = head_angle;
    // Runs from head to tail, since each segment is placed from the already moved one before it.
    for (size_t i = 1; i < size_t(t.count); ++i) {
        // Bits repeat every 32 segments: segments 1 and 33 share a bit, and neither sags when
        // either touched ground.
        if (!((t.grounded_mask >> (i % 32)) & 1u)) s.part_y[i] += tail_sag;
        const WormPoint n = worm_unit(s.part_x[i - 1] - s.part_x[i], s.part_y[i - 1] - s.part_y[i]);
        // With the one before at (0, 0), this one at (0, 30) and spacing 10, n is (0, -1) and the
        // segment lands at (0, 10). Two coinciding points give n = (0, 0), so the segment stays on
        // the one before with angle 0.
        s.part_x[i] = s.part_x[i - 1] - n.x * spacing;
        s.part_y[i] = s.part_y[i - 1] - n.y * spacing;
        t.angles[i] = std::atan2(n.y, n.x);
    }
}

void write_worm_records(WormContext& c, WormTurn& t, bool segment_log) {
    GpuSlots& g = c.slots;
    t.e.a = {t.new_x, t.new_y, t.vx, t.vy};
    upload_host_ent(g, t.root, ent_offset::a, 16);
    const bool log = segment_log && c.tick % kSegmentLogEvery == 0;
    for (int i = 0; i < t.count; ++i) {
        const int slot = t.first + i;
        if (!is_ent_slot(slot)) break;
        EntityState& part = g.ents[size_t(slot)];
        part.a.x = t.s.part_x[size_t(i)];
        part.a.y = t.s.part_y[size_t(i)];
        part.ex7.x = t.angles[size_t(i)];
        // Only the fields changed here go up: 8 bytes for x and y, then 4 for the angle, where the
        // head's upload above also carries its velocity.
        upload_host_ent(g, slot, ent_offset::a, 8);
        upload_host_ent(g, slot, ent_offset::ex7 + ent_offset::lx, 4);
        if (log)
            std::printf("frame %d: worm %d part %d at (%.1f, %.1f) radius %.1f root+1 %.0f%c", c.tick, t.root, i,
                        double(part.a.x), double(part.a.y), double(part.ex19.z), double(part.ex19.w), '\n');
    }
}

}  // namespace kr
