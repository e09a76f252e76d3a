/*
 * Steps each living torch by sampling one cell near its flame in the last read-back and keeping a
 * suffocation count in the component's fields. Cells that smother raise the count and others let
 * it fall; the count decides whether the torch is on and whether its "fire" components are
 * enabled. A burning torch may also append ignition edits to the frame's shared list.
 */
#include "behaviours/torches.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "data/material_gpu.h"
#include "entities/entity_runtime.h"
#include "gpu/cell_word.h"

namespace kr {

namespace {

constexpr int32_t kWindowW = 1024, kWindowH = 576;
// Compared with the whole shared edit list, so edits already in it use up the room too.
constexpr size_t kEditCap = 250;
constexpr float kIgniteEdit = 11, kIgniteHeat = 5;
constexpr uint32_t kBlocks = kMatKindStatic | kMatKindLiquid | 0x08u;  // static, liquid or sand

struct Torch {
    int s, limit;
    bool on, prev;
};

// A material past the end of the records yields 0, which means no kind at all.
uint32_t flag_word(std::span<const uint32_t> records, uint32_t material) {
    const size_t word = size_t(material) * kMaterialRecordWords + 1;
    return word < records.size() ? records[word] : 0u;
}

// The offset is turned with the torch: at rotation 0 the default -2 samples two cells above, at a
// quarter turn two cells to the right.
void step_torch(TorchesContext& c, int entity, int component, double x, double y, double rotation) {
    EntityRuntime& world = c.slots.world;
    const double off = world.component_number_or(component, "suffocation_check_offset_y", -2);
    int cx = int(x - std::sin(rotation) * off), cy = int(y + std::cos(rotation) * off);
    // One draw of 0 to 100 shifts the sample both ways: 8 goes left and up, 12 right and up, 50
    // stays.
    const uint32_t q = c.rng() % 101;
    if (q < 10)
        --cx;
    else if (q < 20)
        ++cx;
    if (q % 4 == 0) --cy;
    const int32_t rx = cx - c.cells_x, ry = cy - c.cells_y;
    // Without a cell to read, the torch keeps its state for this tick.
    if (!c.cells || rx < 0 || rx >= kWindowW || ry < 0 || ry >= kWindowH) return;

    Torch t{int(world.component_number_or(component, "mFramesSuffocated", 0)),
            int(world.component_number_or(component, "frames_suffocated_to_extinguish", 5)),
            world.component_number_or(component, "mIsOn", 1) != 0,
            world.component_number_or(component, "mFireIsBurningPrev", 0) != 0};
    const uint32_t cell = c.cells[size_t(ry) * kWindowW + size_t(rx)];
    const uint32_t m = cell_material(cell);
    const uint32_t flags = flag_word(c.material_records, m);
    // Open air, gas or fire lets a lit torch recover; one that is out stays out.
    if (m == 0 || (flags & (kMatKindGas | kMatKindFire)) != 0) {
        if (t.s > 0 && t.on) --t.s;
    } else if (cell_burning(cell)) {
        // Only a burning cell lights a torch again.
        t.on = true;
        if (t.s > 0) --t.s;
    } else {
        // A cell of no blocking kind still counts as blocking in 5 of 101 draws.
        const bool blocked = (flags & kBlocks) != 0 || c.rng() % 101 <= 4;
        // Static cells that are not also liquid are never ignited, though they do smother.
        if (t.prev && ((flags & kMatKindLiquid) != 0 || (flags & kMatKindStatic) == 0)) {
            const uint32_t r = c.rng();
            const int p = int(world.component_number_or(component, "probability_of_ignition_attempt", 15));
            if (int(r % 100) + 1 <= p && c.edits.size() < kEditCap)
                c.edits.push_back({float(cx) + 0.5f, float(cy) + 0.5f, 0, 0, kIgniteEdit, kIgniteHeat, 0, 0});
        }
        if (blocked)
            t.s = std::min(t.s + 1, t.limit);
        else if (t.s > 0 && t.on)
            --t.s;
    }
    if (t.s >= t.limit && world.component_number_or(component, "extinguishable", 1) != 0) t.on = false;
    // With limit 5 the fire shows at counts 0 and 1, hides from 2 and the torch goes out at 5. One
    // that is not extinguishable stays on but still hides its fire.
    const bool burning = t.s < t.limit / 2 && t.on;
    ComponentRecord* torch = world.find_component(component);
    torch->fields["mFramesSuffocated"] = std::to_string(t.s);
    torch->fields["mIsOn"] = t.on ? "1" : "0";
    // The fire components are switched only when the burning state changes.
    if (burning == t.prev) return;
    torch->fields["mFireIsBurningPrev"] = burning ? "1" : "0";
    for (const int fire : world.get_components(entity, "", "fire", true)) world.set_component_enabled(fire, burning);
}

}  // namespace

void run_torches(TorchesContext& c) {
    EntityRuntime& world = c.slots.world;
    for (const int entity : world.entities_with_component("TorchComponent")) {
        const EntityRecord* e = world.find_entity(entity);
        if (!e || !e->alive) continue;
        double x = e->x, y = e->y;
        const double rotation = e->rotation;
        // A live entity slot holds the position to use in place of the record's.
        if (e->gpu_slot > 0 && uint32_t(e->gpu_slot) < c.slots.live_slots && is_ent_slot(e->gpu_slot)) {
            x = c.slots.ents[size_t(e->gpu_slot)].a.x;
            y = c.slots.ents[size_t(e->gpu_slot)].a.y;
        }
        for (const int component : world.get_components(entity, "TorchComponent", "", false))
            step_torch(c, entity, component, x, y, rotation);
    }
}

}  // namespace kr
