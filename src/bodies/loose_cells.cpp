/*
 * Finds groups of cells beside a change and turns them into rigid bodies or particles. Each pass
 * compares the cells remembered by the previous pass with the present window, floods outward from
 * the neighbours of those that changed, and gives each group free to leave to
 * make_loose_cells_body. At its end it remembers the window anew, so a cell must have been seen by
 * one finished pass before its loss can start a search. The floods of a pass share the marks in
 * LooseCellsState, which keeps a group from being handled twice. Cells are erased through the
 * world's set_cell hook.
 */
#include "bodies/loose_cells.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "behaviours/entity_slot_uploads.h"
#include "bodies/part_slots.h"
#include "bodies/physics_state.h"
#include "data/material_gpu.h"
#include "data/material_table.h"
#include "data/material_texel.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "entities/gpu_slots.h"
#include "gpu/cell_word.h"
#include "lua/random_unit.h"
#include "physics/rigid_body_table.h"
#include "spells/particle_requests.h"

namespace kr {

namespace {

// The row walk and the marks both rely on this size: the read-back must hold 1024 x 576 = 589824
// cells, row after row.
constexpr int32_t kWindowW = 1024, kWindowH = 576;
constexpr size_t kWindowCells = size_t(kWindowW) * kWindowH;  // 0x90000
constexpr uint32_t kUnknownPixel = 0xff808080u;
constexpr uint8_t kOriginLooseCells = 1;
constexpr float kNeverBurns = 1e9f;

using Cells = std::vector<std::pair<int32_t, int32_t>>;

const MaterialTextures kNoTextures;

const MaterialDef* material_def(const LooseWindow& w, int m) {
    if (!w.materials || m < 0 || size_t(m) >= w.materials->size()) return nullptr;
    return &w.materials->materials[size_t(m)];
}

// The window's material at a world cell, 0 outside it.
int window_material(const LooseWindow& w, int32_t x, int32_t y) {
    // An outside cell and an empty one both read as 0, so callers cannot tell them apart here.
    const int i = window_cell_index(w, x, y);
    return i < 0 ? 0 : int(cell_material(w.cells[i]));
}

uint32_t flag_word(const LooseWindow& w, int m) {
    // The records lie one after another in a flat array and the flags are word 1 of each. A
    // material without a record reads as 0, which never counts as holding ground.
    const size_t at = size_t(m) * kMaterialRecordWords + 1;
    return m >= 0 && at < w.material_records.size() ? w.material_records[at] : 0;
}

// Whether a neighbour of the group's cells is ground that holds it.
bool held_by_ground(const LooseWindow& w, const Cells& group, int material) {
    static constexpr int kSides[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    for (const auto& [x, y] : group)
        for (const auto& d : kSides) {
            const int i = window_cell_index(w, x + d[0], y + d[1]);
            // What lies beyond the window cannot hold a group, even if it touches the edge.
            if (i < 0) continue;
            const int n = int(cell_material(w.cells[i]));
            // Bit 0 must be set and bits 2 and 5 clear: flags 0x03 give 1 and hold the group,
            // flags 0x05 give 5 and do not. The group's own material is left out, since it cannot
            // hold itself.
            if (n != 0 && n != material && material_def(w, n) && (flag_word(w, n) & kLooseGroundMask) == 1)
                return true;
        }
    return false;
}

// The connected cells of `material` from the seed, inside its 384 x 384 box, marked as visited.
Cells flood_fill(LooseCellsState& s, const LooseWindow& w, int32_t sx, int32_t sy, int material) {
    Cells group, stack{{sx, sy}};
    // The seed must lie in the window, which the caller has checked. Cells are marked when they
    // are pushed, not when popped, so each enters the stack once.
    s.marks[size_t(window_cell_index(w, sx, sy))] = s.generation;
    static constexpr int kSides[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        group.emplace_back(x, y);
        for (const auto& d : kSides) {
            const int32_t nx = x + d[0], ny = y + d[1];
            // With the seed at x = 500 the fill covers 308 to 691. A group that reaches this limit
            // spans at least 192 cells, more than kLooseBodyMaxSide, so a group cut off here is
            // refused later and never becomes a partial body.
            if (nx < sx - kLooseSearchHalf || nx >= sx + kLooseSearchHalf || ny < sy - kLooseSearchHalf ||
                ny >= sy + kLooseSearchHalf)
                continue;
            const int i = window_cell_index(w, nx, ny);
            if (i < 0 || int(cell_material(w.cells[i])) != material || s.marks[size_t(i)] == s.generation) continue;
            s.marks[size_t(i)] = s.generation;
            stack.emplace_back(nx, ny);
        }
    }
    return group;
}

// Every loose cell of the window, in row order.
void remember_loose_cells(LooseCellsState& s, const LooseWindow& w, const std::vector<int>& targets) {
    // Built from nothing on each pass, which also drops the entries set to -1 and the cells that
    // have left the window.
    s.queue.clear();
    for (int32_t row = 0; row < kWindowH; ++row) {
        const uint32_t* line = w.cells + size_t(row) * kWindowW;
        for (int32_t col = 0; col < kWindowW; ++col) {
            const uint32_t m = cell_material(line[col]);
            // The bound on m is what lets process_loose_cells index the targets by a remembered
            // material without a check, as long as the table keeps its size.
            if (m != 0 && m < targets.size() && targets[m] != 0) s.queue.push_back({w.x0 + col, w.y0 + row, int32_t(m)});
        }
    }
}

double unit(LooseCellsTick& t) { return random_unit(t.rng); }

// A group of a few cells: each non-empty one a particle of its material.
void spray_cells(LooseCellsTick& t, const Cells& cells) {
    const LooseWindow& w = t.window;
    for (const auto& [x, y] : cells) {
        // Read before the cell is erased, because the particle's colour comes from it.
        const int m = window_material(w, x, y);
        t.world->hooks.set_cell(x, y, 0);
        const MaterialDef* def = m != 0 ? material_def(w, m) : nullptr;
        if (!def) continue;
        // Drawn in separate statements to fix their order, and drawn even without a particle list,
        // so the random sequence does not depend on it. For units from 0 to 1, vx runs from -0.15
        // to 0.15, vy from 0 to 0.2 and the lifetime from 30 to 60.
        const double r1 = unit(t), r2 = unit(t), r3 = unit(t);
        ParticleRequest p;
        p.x = float(x + 0.5);
        p.y = float(y + 0.5);
        p.vx = float((r3 - 0.5) * 0.3);
        p.vy = float(r2 * 0.2);
        p.lifetime = float(30 + 30 * r1);
        p.gravity = 1.0f / 36;
        p.colour = (material_cell_pixel(*def, kNoTextures, x, y) & kParticleColourMask) | kParticleEmittedBit;
        p.kind = particle_kind::emitted;
        p.material = -1;
        if (t.particles) append_particle_request(t.particles, p);
    }
}

// The group's picture: each cell's texel or colour; unknown cells grey.
std::vector<uint32_t> group_image(const LooseWindow& w, const Cells& cells, int32_t x0, int32_t y0, int width,
                                  int height) {
    const MaterialTextures& textures = w.textures ? *w.textures : kNoTextures;
    // Pixels of the box that belong to no cell of the group stay 0.
    std::vector<uint32_t> image(size_t(width) * size_t(height), 0);
    for (const auto& [x, y] : cells) {
        const MaterialDef* def = material_def(w, window_material(w, x, y));
        image[size_t(y - y0) * size_t(width) + size_t(x - x0)] =
            def && def->index != 0 ? material_cell_pixel(*def, textures, x, y) : kUnknownPixel;
    }
    return image;
}

}  // namespace

bool make_loose_cells_body(LooseCellsTick& t, const Cells& cells, int target) {
    PhysicsState& p = t.physics;
    // Asked before the size is looked at, so even a group of four cells stays in the world while
    // the table can take no body.
    if (cells.empty() || !t.world || !t.world->hooks.set_cell || !p.table || !p.table->can_add_body()) return false;
    int32_t x0 = cells[0].first, x1 = x0, y0 = cells[0].second, y1 = y0;
    for (const auto& [x, y] : cells) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    // Both ends count: cells from x = 10 to x = 12 give a width of 3.
    const int width = x1 - x0 + 1, height = y1 - y0 + 1;
    if (width > kLooseBodyMaxSide || height > kLooseBodyMaxSide || !p.table->shape_fits(width, height)) return false;
    if (cells.size() <= size_t(kLooseParticleCells)) {
        spray_cells(t, cells);
        return true;
    }
    if (!t.slots || !t.uploads) return false;
    GpuSlots& s = *t.slots;
    GpuEntityTable& table = s.table;
    // The picture reads the materials from the window, so it is made before any cell is erased.
    const std::vector<uint32_t> image = group_image(t.window, cells, x0, y0, width, height);
    // Tested before a free slot is popped, so a refusal leaves the stack of free slots and the
    // cells as they were.
    if (t.uploads->atlas_capacity_words < table.atlas.size() + image.size()) return false;
    const int reused = pop_free_part_slot(p.corpses.free_part_slots);
    if (reused < 0 && !body_slot_room(table)) return false;
    for (const auto& [x, y] : cells) t.world->hooks.set_cell(x, y, 0);

    const int offset = table.add_pixels("loose#" + std::to_string(p.loose_cells.images++), image);
    int sprite = -1;
    const int slot = table.put_entity(offset, width, height, 0, 0, x0, y0, reused, sprite);
    if (!is_ent_slot(slot)) return false;
    // A reused slot may still carry an earlier owner's entity and kill marks. Entity 0 makes
    // makeRigid treat the slot as one without a definition.
    s.slot_entities[size_t(slot)] = 0;
    for (std::vector<uint8_t>& marks : s.kill_marks) marks[size_t(slot)] = 0;
    p.slot_origin[size_t(slot)] = kOriginLooseCells;
    const MaterialDef* def = material_def(t.window, target);
    // x holds the fire hit points, y the autoignition temperature and z the material plus one, so
    // 0 can mean no material. A burnable target 12 with fire_hp 50 gives x = 51 and z = 13.
    EntVec4 fire{kNeverBurns, 100, float(target + 1), 0};
    if (def) {
        fire.x = def->prop_int("burnable", 0) != 0 ? def->prop_float("fire_hp", 0) + 1 : kNeverBurns;
        fire.y = def->prop_float("autoignition_temperature", 100);
    }
    table.ents[size_t(slot)].ex5 = fire;
    upload_new_body_slot(s, *t.uploads, slot, sprite);
    if (p.make_rigid) p.make_rigid(slot);
    // makeRigid starts a body without an entity unburnt and of no material: the loose body keeps its own.
    s.ents[size_t(slot)].ex5 = table.ents[size_t(slot)].ex5 = fire;
    upload_host_ent(s, slot, ent_offset::ex5, 12);
    RigidBodyTable& bodies = *p.table;
    // makeRigid does not return the body it made, so it is looked up by its owner slot; if it made
    // none, the loop changes nothing.
    for (int body = 0; body < *bodies.count; ++body) {
        if (bodies.is_free(body) || bodies.record(body).owner != slot) continue;
        p.body_tables.materials[body] = target;
        if (!def) continue;
        bodies.set_friction_restitution(body, def->prop_float("solid_friction", 0.3f),
                                        def->prop_float("solid_restitution", 0.2f));
        bodies.set_density(body, def->prop_float("density", 1.0f));
        if (p.make_rigid_context && p.make_rigid_context->services.apply_body_material)
            p.make_rigid_context->services.apply_body_material(body, def, int(cells.size()));
    }
    if (t.log)
        std::printf("loose cells: %zu cells (%d x %d at %d, %d) -> a body of %s, slot %d%c", cells.size(), width,
                    height, x0, y0, def ? def->name.c_str() : "?", slot, '\n');
    return true;
}

void process_loose_cells(LooseCellsTick& t) {
    PhysicsState& p = t.physics;
    const BodyMaterialTable& targets = p.loose_targets;
    const LooseWindow& w = t.window;
    // Returning here keeps the queue, so cells that changed meanwhile can still be found by the
    // next pass that runs.
    if (!targets.any || !w.cells || !t.world || w.x0 != t.view_x || w.y0 != t.view_y) return;
    LooseCellsState& s = p.loose_cells;
    std::vector<LooseCell> candidates;
    for (LooseCell& q : s.queue) {
        if (q.material < 0) continue;
        const int i = window_cell_index(w, q.x, q.y);
        // A remembered cell outside the window cannot be compared and starts no search.
        if (i < 0 || int(cell_material(w.cells[i])) == q.material) continue;
        // Copied before its material becomes -1, because the search below still needs the old
        // material.
        candidates.push_back(q);
        q.material = -1;
    }
    if (s.marks.size() != kWindowCells) {
        s.marks.assign(kWindowCells, 0);
        s.generation = 0;
    }
    // Raised once per pass, not per candidate: a group between two changed cells is filled from
    // the first and skipped from the second, and no marks need clearing.
    if (!candidates.empty()) ++s.generation;
    static constexpr int kSeeds[4][2] = {{0, 1}, {-1, 0}, {1, 0}, {0, -1}};
    for (const LooseCell& c : candidates) {
        const int target = targets.target[size_t(c.material)];
        for (const auto& d : kSeeds) {
            const int32_t sx = c.x + d[0], sy = c.y + d[1];
            const int i = window_cell_index(w, sx, sy);
            if (i < 0 || int(cell_material(w.cells[i])) != c.material || s.marks[size_t(i)] == s.generation) continue;
            const Cells group = flood_fill(s, w, sx, sy, c.material);
            // Only materials with a static target are tested against the ground; groups of other
            // materials leave even when they rest on it.
            if (targets.static_target[size_t(c.material)] != 0 && held_by_ground(w, group, c.material)) {
                if (t.log) std::printf("loose cells: %zu cells stay, held by the ground%c", group.size(), '\n');
                continue;
            }
            // The result is not used. A refused group stays in the world, and is tried again only
            // after another cell next to it changes.
            make_loose_cells_body(t, group, target);
        }
    }
    remember_loose_cells(s, w, targets.target);
}

}  // namespace kr
