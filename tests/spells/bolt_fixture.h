/*
 * Builds an effect context by hand so that bolt steps run entirely on the CPU and leave what they
 * did in plain vectors. The constructor points the context at members of the same object: cells
 * and slots are what a step is given to read, while callbacks collect fx events, lane writes and
 * explosions for the test to inspect. The canvas takes its cells, window origin and materials from
 * the same sources as the context, so what a test paints is what the tracer gets. Raw pointers and
 * captured this tie everything to the object's address, so a fixture has to stay where it was
 * constructed.
 */
#pragma once
// A projectile twin's entity in an entity world without scripts, a cell
// window in memory and an effect context whose bolt tracer draws into a
// recorded fx ring, for the lightning and arc steps.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "data/material_table.h"
#include "entities/entity_test_support.h"
#include "spells/effect_context.h"
#include "spells/fx_events.h"
#include "spells/lightning.h"
#include "spells/projectile_twin.h"
#include "spells/twin_mirror.h"

namespace kr::test {

inline constexpr int kBoltWindowWidth = 1024, kBoltWindowHeight = 576;

// One material table for every bolt test: the tracer keeps its passable flags per material count.
inline const MaterialTable& bolt_materials() {
    // Loaded on the first call and kept for the rest of the program, so every fixture hands out
    // the same table object and the same material indices.
    static const MaterialTable table = [] {
        MaterialTable t;
        t.load(R"(<Materials>
            <CellData name="air" cell_type="gas"/>
            <CellData name="smoke" cell_type="gas"/>
            <CellData name="flame" cell_type="fire"/>
            <CellData name="water" cell_type="liquid"/>
            <CellData name="rock" cell_type="solid"/>
            <CellData name="glass" cell_type="solid"/>
        </Materials>)");
        return t;
    }();
    return table;
}

struct SpawnedExplosion {
    std::map<std::string, std::string> fields;
    double x = 0, y = 0;
    int shooter = 0;
};

struct BoltFixture {
    EntityRuntime world{nullptr, nullptr};
    // Row by row, kBoltWindowWidth words to a row. The context keeps a raw pointer into it, so the
    // vector must not be resized.
    std::vector<uint32_t> cells = std::vector<uint32_t>(size_t(kBoltWindowWidth) * kBoltWindowHeight);
    std::vector<FxEvent> events;  // drawn records in order
    FxEventWriter writer;
    std::vector<EditRecord> edits;
    std::vector<SpawnedExplosion> explosions;
    std::vector<FProj> slots = std::vector<FProj>(kProjectileSlots);
    std::vector<std::pair<uint64_t, uint32_t>> lane_writes;  // (fxState offset, value)
    TwinServices services;
    EffectContext ctx;
    ProjectileTwin twin;

    BoltFixture() {
        // The ring offset is dropped: events are appended in the order written, so nothing wraps
        // or is overwritten. The copy fills one FxEvent, so size must not exceed sizeof(FxEvent).
        writer.write_fx_state = [this](uint64_t, const void* bytes, size_t size) {
            FxEvent& e = events.emplace_back();
            std::memcpy(&e, bytes, size);
        };
        services.read = slots.data();
        // Keeps the first four bytes of a write as a raw word, whatever its size; a float lane
        // therefore has to be compared by its bits.
        services.write_fx_state = [this](uint64_t offset, const void* bytes, size_t) {
            uint32_t v;
            std::memcpy(&v, bytes, 4);
            lane_writes.emplace_back(offset, v);
        };
        ctx.world = &world;
        ctx.frame = 50;
        ctx.cells = cells.data();
        // The negative origin makes world and window coordinates differ, so a step that mixes them
        // up misses its cells. World (10, 20) is column 110, row 120, or index 120 * 1024 + 110 =
        // 122990.
        ctx.window_x = -100;
        ctx.window_y = -100;
        ctx.materials = &bolt_materials();
        ctx.cell_edits = &edits;
        ctx.twins = &services;
        ctx.spawn_component_projectile = [this](const std::map<std::string, std::string>& fields, double x, double y,
                                                int shooter) {
            explosions.push_back({fields, x, y, shooter});
        };
        // The canvas is built anew on every call, so a test that moves the window origin in ctx is
        // followed.
        ctx.trace_lightning_path = [this](double sx, double sy, double tx, double ty, double& ox, double& oy) {
            return trace_lightning_path(canvas(), sx, sy, tx, ty, ox, oy);
        };
        // Reads the spawn callback at call time, so a test that replaces it also redirects these
        // explosions.
        ctx.explode_twin_lightning = [this](int entity, double x, double y) {
            explode_twin_lightning(world, ctx.spawn_component_projectile, entity, x, y);
        };
        twin.entity = entity_at(10.5, 20.5);
        twin.slot = 3;
        twin.serial = 77;
        // The slot carries the twin's serial, so the two agree from the start; a test that changes
        // one of them has to change the other to keep that.
        slots[3].d.w = 77;
    }
    BoltCanvas canvas() { return BoltCanvas{cells.data(), ctx.window_x, ctx.window_y, &bolt_materials(), &writer}; }
    int entity_at(double x, double y) {
        const int e = world.create_entity("e");
        world.find_entity(e)->x = x;
        world.find_entity(e)->y = y;
        return e;
    }
    void move(int entity, double x, double y) {
        world.find_entity(entity)->x = x;
        world.find_entity(entity)->y = y;
    }
    // The material's index in the window cell of the world cell (x, y).
    void put(int x, int y, const char* material) {
        // The origin is subtracted before the cast to size_t, since world coordinates may be
        // negative. The cell must lie inside the window and the name must be in the table; neither
        // is checked.
        cells[size_t(y - ctx.window_y) * kBoltWindowWidth + size_t(x - ctx.window_x)] =
            uint32_t(bolt_materials().find(material)->index);
    }
    void put_column(int x, const char* material) {
        // Covers the whole window height, world rows -100 to 475, so the column leaves no gap
        // above or below.
        for (int y = ctx.window_y; y < ctx.window_y + kBoltWindowHeight; ++y) put(x, y, material);
    }
    const EntityRecord& record(int entity) { return *world.find_entity(entity); }
    std::string field(int component, const char* name) {
        const auto& f = world.find_component(component)->fields;
        const auto it = f.find(name);
        // A marker instead of an empty string, so that a field that was never written can be told
        // from one written as empty.
        return it == f.end() ? "<missing>" : it->second;
    }
};

}  // namespace kr::test
