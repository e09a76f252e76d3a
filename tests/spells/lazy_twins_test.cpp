// Lazy twins for the scripts' queries and the GPU Lua shutdown, and the GPU
// re-spawn of entities that scripts give a SpriteComponent.
#include <gtest/gtest.h>

#include <string>

#include "entities/gpu_entity_table.h"
#include "spells/lazy_twins.h"
#include "twin_fixture.h"

namespace kr {
namespace {

// Places live projectile records in a read-back and checks which of them make_lazy_twins gives a
// CPU entity. A query passes a tag, a centre and a radius; an empty tag accepts any kind and a
// radius of -1 sets no limit. New twins are appended to twins.records, and handing a projectile
// over from the GPU also shows up in writes. LazyTwinState carries the mode switches and the slot
// lookup between calls. The last test covers refresh_twin_sprite, which runs from the world's
// component callback.
const std::map<std::string, std::string> kLazyFiles = {
    {"data/l/spark.xml", R"(<Entity tags="spark,hot"><ProjectileComponent/></Entity>)"},
    {"data/l/plain.xml", R"(<Entity><ProjectileComponent/></Entity>)"},
    {"data/l/scripted.xml",
     R"(<Entity tags="spark"><ProjectileComponent/><LuaComponent script_source_file="data/l/s.lua"/></Entity>)"},
};

struct LazyTwinsTest : ::testing::Test, test::TwinFixture {
    LazyTwinState st;
    LazyTwinsTest() : TwinFixture(kLazyFiles) { st.generated_world = true; }

    // A live projectile of the file's type in the slot.
    void live(int slot, const std::string& file, float x, float y) {
        FProj& r = read[size_t(slot)];
        r.d.x = type(file);
        // The serial tells which projectile holds the slot. Basing it on the slot lets tests
        // predict it: slot 3 has 103.
        r.d.w = 100 + slot;
        r.a.x = x;
        r.a.y = y;
    }
    std::vector<int> twinned_slots() const {
        std::vector<int> out;
        for (const ProjectileTwin& t : twins.records) out.push_back(t.slot);
        return out;
    }
};

TEST_F(LazyTwinsTest, ATagNoKindCarriesMakesNothingAndWalksNoSlot) {
    live(3, "data/l/spark.xml", 0, 0);
    make_lazy_twins(st, s, system, "cold", 0, 0, -1);
    EXPECT_TRUE(twins.records.empty());
    EXPECT_TRUE(st.serial_by_slot.empty());  // filled only for a walk
    // The walk now happens, because the spark kind carries "hot" as its second tag.
    make_lazy_twins(st, s, system, "hot", 0, 0, -1);
    EXPECT_EQ(twinned_slots(), std::vector<int>{3});
    EXPECT_EQ(twins.records[0].serial, 103u);
    EXPECT_EQ(world.find_entity(twins.records[0].entity)->filename, "data/l/spark.xml");
    // A second query finds the twin the slot has and makes no other.
    make_lazy_twins(st, s, system, "hot", 0, 0, -1);
    EXPECT_EQ(twins.records.size(), 1u);
    EXPECT_EQ(twins.generation, 1u);
}

TEST_F(LazyTwinsTest, TheRadiusIncludesItsEdge) {
    // From (100, 100) the offsets 6 and 8 give 36 + 64 = 100, exactly the radius squared. The next
    // projectile has 36 + 81 = 117 and is outside.
    live(1, "data/l/plain.xml", 106, 108);  // distance 10
    live(2, "data/l/plain.xml", 106, 109);
    make_lazy_twins(st, s, system, "", 100, 100, 10);
    EXPECT_EQ(twinned_slots(), std::vector<int>{1});
}

TEST_F(LazyTwinsTest, ProjectilesTwinnedOtherwiseAreLeftAlone) {
    live(1, "data/l/scripted.xml", 0, 0);  // needs its CPU twin from the GPU's requests
    ASSERT_TRUE(kinds->get("data/l/scripted.xml").needs_cpu_twin);
    live(2, "data/l/plain.xml", 0, 0);
    live(3, "data/l/spark.xml", 0, 0);
    // The type index is read from the slot, so live(3, ...) must come first. The bit belongs to
    // the type and would affect any other spark too.
    system.tables->types[read[3].d.x].t[11].w[1] |= 1u;  // the type asks the GPU for twins
    make_lazy_twins(st, s, system, "", 0, 0, -1);
    EXPECT_EQ(twinned_slots(), std::vector<int>{2});
    EXPECT_TRUE(writes.empty());  // no GPU Lua: nothing handed over
}

TEST_F(LazyTwinsTest, TheGpuLuaShutdownTwinsOnlyProgramKindsAndHandsThemOver) {
    ProjectileKind& program = kinds->kinds["data/l/plain.xml"];
    program = kinds->get("data/l/spark.xml");
    program.file = "data/l/plain.xml";
    program.gpu_lua_mode = 2;
    live(4, "data/l/plain.xml", 0, 0);
    live(5, "data/l/spark.xml", 0, 0);
    live(6, "data/l/plain.xml", 0, 0);
    // The serial has to match the 106 that live stored, or the slot would not count as already
    // twinned.
    bind(world.create_entity("old twin"), 6, 106);  // has its twin already
    // Flags already set on the projectile, there to show that the handover adds its bit and keeps
    // the others.
    read[4].d.z = 0x5;
    st.gpu_programs_only = true;
    make_lazy_twins(st, s, system, "", 0, 0, -1);
    // Slot 6 comes first because its twin was there before the call. Slot 5 gets none, as its kind
    // has no gpu_lua_mode of 2.
    EXPECT_EQ(twinned_slots(), (std::vector<int>{6, 4}));
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].offset, fproj_state_offset(4, fproj_lane::flags));
    EXPECT_EQ(writes[0].as_int(), 0x5 | fproj_flag::handed_over);
}

TEST_F(LazyTwinsTest, OutsideAGeneratedWorldOrInsideItselfNothingHappens) {
    live(1, "data/l/plain.xml", 0, 0);
    st.generated_world = false;
    make_lazy_twins(st, s, system, "", 0, 0, -1);
    // Switched back on so that busy alone blocks the second call.
    st.generated_world = true;
    st.busy = true;
    make_lazy_twins(st, s, system, "", 0, 0, -1);
    EXPECT_TRUE(twins.records.empty());
}

TEST_F(LazyTwinsTest, AnAddedSpriteQueuesASlotlessEntityOnce) {
    std::set<int> respawns;
    GpuEntityTable table{nullptr};
    const int e = world.create_entity("holder");
    // Set before the first component is added, since the sprites are recorded as the callback
    // reports them.
    world.callbacks.on_component_added = [&](int entity, int component) {
        refresh_twin_sprite(world, &table, respawns, entity, component);
    };
    world.add_component(e, "SpriteComponent", {{"image_file", "a.png"}});
    world.add_component(e, "SpriteComponent", {{"image_file", "b.png"}});
    world.add_component(e, "LightComponent", {});
    // Both sprites are kept in extra_components for the re-spawn, but the set holds the entity
    // once. The light adds nothing to either.
    EXPECT_EQ(respawns, std::set<int>{e});
    const EntityRecord& rec = *world.find_entity(e);
    ASSERT_EQ(rec.extra_components.size(), 2u);
    EXPECT_EQ(rec.extra_components[1].type, "SpriteComponent");
    EXPECT_EQ(rec.extra_components[1].attrs.at("image_file"), "b.png");
    const int lit = world.create_entity("lit");
    world.add_component(lit, "LightComponent", {});
    EXPECT_EQ(respawns.size(), 1u);
}

}  // namespace
}  // namespace kr
