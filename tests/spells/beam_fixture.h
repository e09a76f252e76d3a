#pragma once
// An effect context over state a test owns, for the laser, area-effect and
// area-damage steps: the twin fixture's world, kinds and read-back slots, a
// small material table, a cell window, GPU entity slots with their entities,
// and every cell edit, particle, slot write and extra hit recorded.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "data/material_table.h"
#include "entities/entity_state.h"
#include "spells/effect_context.h"
#include "twin_fixture.h"

namespace kr::test {

struct BeamParticle {
    double x = 0, y = 0;
    uint32_t colour = 0;
};

struct BeamFixture {
    static constexpr int kWidth = 1024, kHeight = 576;

    TwinFixture twins{{}};
    EntityRuntime& world = twins.world;
    MaterialTable materials;
    std::vector<uint32_t> cells = std::vector<uint32_t>(size_t(kWidth) * kHeight);
    std::vector<EntityState> ents = std::vector<EntityState>(8);
    std::vector<int> slot_entities = std::vector<int>(8, 0);
    std::vector<EditRecord> edits;
    std::vector<ProjectileEvent> extra_hits;
    std::vector<BeamParticle> particles;
    std::vector<uint32_t> ent_writes;  // slots whose pending damage was uploaded, in order
    EffectContext ctx;
    int entity = 0;  // the twin's entity, at (100.5, 50.5)

    BeamFixture() {
        materials.load(R"(<Materials>
            <CellData name="air" cell_type="gas"/>
            <CellData name="smoke" cell_type="gas"/>
            <CellData name="flame" cell_type="fire"/>
            <CellData name="water" cell_type="liquid"><Graphics color="ff2040c0"/></CellData>
            <CellData name="rock" cell_type="solid" durability="5"/>
            <CellData name="glow" cell_type="solid" wang_color="ff10e020"/>
        </Materials>)");
        ctx.world = &world;
        ctx.materials = &materials;
        ctx.cells = cells.data();
        ctx.cell_edits = &edits;
        ctx.push_fx_event = [this](double x, double y, double vx, double vy, float life, float gravity, uint32_t colour,
                                   bool flag1, bool flag2) {
            EXPECT_EQ(vx, 0);
            EXPECT_EQ(vy, 0);
            EXPECT_EQ(life, 3.0f);
            EXPECT_EQ(gravity, 0.0f);
            EXPECT_TRUE(flag1 && flag2);
            particles.push_back({x, y, colour});
        };
        ctx.entity_slots = uint32_t(ents.size());
        ctx.ents = ents;
        ctx.slot_entities = slot_entities;
        ctx.write_ent = [this](uint32_t slot, uint64_t offset, const void*, uint64_t length) {
            EXPECT_EQ(offset, ent_offset::x + ent_offset::lx);
            EXPECT_EQ(length, 4u);
            ent_writes.push_back(slot);
        };
        ctx.twins = &twins.s;
        ctx.system = &twins.system;
        ctx.extra_hits = &extra_hits;
        for (EntityState& e : ents) e.st.x = int32_t(EntityKind::part);
        entity = world.create_entity("twin");
        world.find_entity(entity)->x = 100.5;
        world.find_entity(entity)->y = 50.5;
    }

    EntityRecord& record() { return *world.find_entity(entity); }
    void set_cell(int x, int y, const char* material) {
        cells[size_t(y) * kWidth + size_t(x)] = uint32_t(materials.find(material)->index);
    }
    // A walker in the slot at (x, y) whose entity carries the tags; slot 0 is the player's.
    int creature(size_t slot, double x, double y, const std::set<std::string>& tags = {"hittable", "mortal"}) {
        const int id = world.create_entity("creature");
        for (const std::string& tag : tags) world.add_tag(id, tag);
        EntityState& e = ents[slot];
        e = EntityState{};
        e.st.x = int32_t(EntityKind::walker);
        e.a.x = float(x);
        e.a.y = float(y);
        if (slot == 0)
            world.player = id;
        else
            slot_entities[slot] = id;
        return id;
    }
};

}  // namespace kr::test
