// One frame of a ParticleEmitterComponent at a time: its timing fields, the
// switches that stop it, image animations and the held-item rule.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <string>

#include "behaviours/item_component_active.h"
#include "data/material_table.h"
#include "entities/entity_test_support.h"
#include "spells/particle_emitters.h"

namespace kr {
namespace {

using Fields = std::map<std::string, std::string>;

// Holds the targets an emitter writes to and runs one emitter for one frame at a time through
// emit_at(). The frame number comes from the test, so the timing fields can be checked exactly.
class ParticleEmitter : public ::testing::Test {
protected:
    void SetUp() override {
        // The two colours of water differ on purpose: a request coloured 3366cc can only have come
        // from the Graphics colour, not from wang_color.
        materials.load(R"(<Materials>
            <CellData name="air" wang_color="ff000000" />
            <CellData name="water" cell_type="liquid" wang_color="ff2f5bd8"><Graphics color="803366cc" /></CellData>
        </Materials>)");
        list = std::make_unique<ParticleRequests>();
        entity = world.create_entity("");
        world.set_transform(entity, 100, 50, 0, 1, 1);
        // The targets are pointers into the fixture, so t stays valid as long as the test object
        // does.
        t.world = &world;
        t.materials = &materials;
        t.list = list.get();
        t.rng = &rng;
        t.images = &images;
    }

    // A cosmetic emitter of one water particle a frame, with the given fields on top.
    int add_emitter(int on, Fields extra = {}) {
        Fields f{{"emitted_material_name", "water"},
                 {"emit_cosmetic_particles", "1"},
                 {"count_min", "1"},
                 {"emission_interval_min_frames", "0"}};
        // The extras are written over the defaults, so a test can also switch off what the helper
        // turned on, such as emit_cosmetic_particles.
        for (auto& [k, v] : extra) f[k] = v;
        return world.add_component(on, "ParticleEmitterComponent", f);
    }
    // Indexing creates a missing field as an empty string, so this can't be used to test whether a
    // field exists. The component id must be a live one.
    std::string field(int component, const std::string& name) { return world.find_component(component)->fields[name]; }
    // Requests written by one frame at frame f.
    uint32_t emit_at(int f, int position = 0, int emitter = 0) {
        // Resetting the count makes the result that of a single frame, with its requests starting
        // at index 0.
        list->count = 0;
        t.frame = f;
        // An id of 0 stands for the fixture's own entity. The first entity gives the position and
        // the second holds the emitter; they differ for an item carried by a holder.
        update_particle_emitter(t, position ? position : entity, emitter ? emitter : entity, false);
        return list->count;
    }

    EntityRuntime world{nullptr, nullptr};
    MaterialTable materials;
    std::unique_ptr<ParticleRequests> list;
    std::mt19937 rng{99};
    EmitterImageCache images;
    EmitterTargets t;
    int entity = 0;
};

TEST_F(ParticleEmitter, DelayWaitsThenTheIntervalPaces) {
    const int c = add_emitter(entity, {{"delay_frames", "10"}, {"emission_interval_min_frames", "3"}});
    EXPECT_EQ(emit_at(5), 0u);
    // The delay counts from the first frame the emitter is seen: 5 + 10 = 15. That frame itself
    // emits nothing.
    EXPECT_EQ(field(c, "_kr_next"), "15");
    for (int f = 6; f < 15; ++f) EXPECT_EQ(emit_at(f), 0u) << f;
    EXPECT_EQ(emit_at(15), 1u);
    // The interval is counted from the frame that emitted, 15 + 3 = 18, so frame 17 is still too
    // early.
    EXPECT_EQ(field(c, "_kr_next"), "18");
    EXPECT_EQ(emit_at(17), 0u);
    EXPECT_EQ(emit_at(18), 1u);
}

TEST_F(ParticleEmitter, IntervalZeroEmitsEveryFrame) {
    const int c = add_emitter(entity);
    for (int f = 0; f < 5; ++f) EXPECT_EQ(emit_at(f), 1u) << f;
    // An interval of 0 still moves the next frame on by one: after frame 4 it is 5.
    EXPECT_EQ(field(c, "_kr_next"), "5");
}

TEST_F(ParticleEmitter, IsEmittingFalseOrZeroStopsButEmptyDoesNot) {
    const struct {
        const char* value;
        uint32_t requests;
    } cases[] = {{"false", 0}, {"0", 0}, {"", 1}, {"1", 1}};
    for (const auto& c : cases) {
        // A new entity for each case, since an emitter left from the last one would add its own
        // requests.
        const int e = world.create_entity("");
        add_emitter(e, {{"is_emitting", c.value}});
        EXPECT_EQ(emit_at(0, e, e), c.requests) << '"' << c.value << '"';
    }
    const int c = add_emitter(entity);
    emit_at(0);
    // Uses count() because field() would create the entry itself. As the field appears empty on an
    // emitter that never set it, an empty value has to mean emitting.
    EXPECT_EQ(world.find_component(c)->fields.count("is_emitting"), 1u);  // created empty
}

TEST_F(ParticleEmitter, KindsFollowTheEmitterSwitches) {
    // The helper leaves emit_cosmetic_particles on, so the last two rows also show that the
    // switches for real particles win over it. 255 - 0x80 is 0x7F, stored as 0x7F00 in the flags.
    // The emitted cell carries no such bits and has a lifetime of 1.
    const struct {
        Fields fields;
        int32_t kind;
        uint32_t flags;
        float lifetime;
    } cases[] = {
        // alpha 0x80 of the graphics colour: bits 8-15 hold 255 - 0x80.
        {{}, particle_kind::cosmetic, particle_flag::no_fade | (0x7Fu << 8), 60},
        {{{"emit_real_particles", "1"}, {"fade_based_on_lifetime", "1"}, {"collide_with_grid", "0"}},
         particle_kind::emitted,
         particle_flag::no_cell_collision | (0x7Fu << 8),
         60},
        {{{"create_real_particles", "1"}, {"emit_only_if_there_is_space", "1"}},
         particle_kind::emitted_cell,
         particle_flag::not_forced,
         1},
    };
    for (const auto& c : cases) {
        const int e = world.create_entity("");
        add_emitter(e, c.fields);
        // Stops the test before a request left over from the previous case could be read as this
        // one's.
        ASSERT_EQ(emit_at(0, e, e), 1u);
        const ParticleRequest& r = list->requests[0];
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_FLOAT_EQ(r.lifetime, c.lifetime);
        EXPECT_EQ(r.material, materials.find("water")->index);
        // The mask leaves out the top byte, so only the colour proper is compared.
        EXPECT_EQ(r.colour & 0xFFFFFFu, 0x3366CCu);
    }
}

TEST_F(ParticleEmitter, UnknownMaterialOrNoParticleKindSkips) {
    // Two separate reasons to emit nothing: a material name the table lacks, and a known material
    // with no kind of particle switched on.
    const int a = world.create_entity("");
    add_emitter(a, {{"emitted_material_name", "lava"}});
    EXPECT_EQ(emit_at(0, a, a), 0u);
    const int b = world.create_entity("");
    add_emitter(b, {{"emit_cosmetic_particles", "0"}});
    EXPECT_EQ(emit_at(0, b, b), 0u);
}

TEST_F(ParticleEmitter, OffsetsAreMirroredForAnEntityFacingLeft) {
    add_emitter(entity, {{"offset.x", "3"}, {"offset.y", "-2"}});
    // The position given here replaces the entity's transform of 100, 50. Facing left turns the x
    // offset round, 200 - 3 = 197, while y keeps its sign, 80 - 2 = 78.
    t.slot_position = [](int, double& x, double& y, bool& facing_left) {
        x = 200;
        y = 80;
        facing_left = true;
        return true;
    };
    ASSERT_EQ(emit_at(0), 1u);
    EXPECT_FLOAT_EQ(list->requests[0].x, 197.0f);
    EXPECT_FLOAT_EQ(list->requests[0].y, 78.0f);
}

TEST_F(ParticleEmitter, NonLoopingImageEndsAndAnUnreadableOneAtOnce) {
    // Two emitting pixels, frames 0 and 1, both at full chance (red 255).
    const auto wak = test::make_archive({{"data/anim.png", test::png_file(2, 1, {0xFFFF0000u, 0xFFFF0100u})}});
    t.wak = wak.get();
    const int c = add_emitter(entity, {{"image_animation_file", "data/anim.png"}, {"image_animation_loop", "0"}});
    EXPECT_EQ(emit_at(0), 2u);  // frames 0 to 1
    // The image is centred on the entity: 2 wide and 1 high puts its first pixel at 100 - 1 = 99
    // and 50 - 0.5 = 49.5.
    EXPECT_FLOAT_EQ(list->requests[0].x, 99.0f);
    EXPECT_FLOAT_EQ(list->requests[0].y, 49.5f);
    EXPECT_EQ(field(c, "_kr_img_t"), "1.000000");
    EXPECT_EQ(emit_at(1), 1u);  // frame 1; the animation is past its length
    // A negative time marks the animation as over, and the two later frames show that it does not
    // start again.
    EXPECT_EQ(field(c, "_kr_img_t"), "-1.000000");
    EXPECT_EQ(emit_at(2), 0u);
    EXPECT_EQ(emit_at(3), 0u);

    const int e = world.create_entity("");
    const int missing = add_emitter(e, {{"image_animation_file", "data/none.png"}, {"image_animation_loop", "0"}});
    EXPECT_EQ(emit_at(0, e, e), 0u);
    // A file that can't be read gets the same mark on its first frame, so it counts as finished
    // from then on.
    EXPECT_EQ(field(missing, "_kr_img_t"), "-1.000000");
}

TEST_F(ParticleEmitter, ImageOnlySkipsPlainEmitters) {
    add_emitter(entity);
    t.frame = 0;
    // Called directly because emit_at() passes false for the last argument, the one that limits a
    // call to image emitters.
    update_particle_emitter(t, entity, entity, true);
    EXPECT_EQ(list->count, 0u);
}

TEST_F(ParticleEmitter, EnabledInHandRunsOnlyWhileHeld) {
    const int holder = world.create_entity("");
    const int item = world.create_entity("");
    world.add_component(item, "ItemComponent", {});
    const int c = add_emitter(item);
    // The tag sits on the emitter component, not on the item, so it governs this component alone.
    world.add_component_tag(c, "enabled_in_hand");
    int held = 0;
    // Captures held by reference, so the assignment further down changes the answer without a new
    // callback.
    t.component_active = [&](int component) { return item_component_active(world, component, held); };

    EXPECT_EQ(emit_at(0, item, item), 0u);  // lying in the world
    world.add_child(holder, item);
    // Being a child of the holder is not enough; the item must also be the one held.
    EXPECT_EQ(emit_at(1, holder, item), 0u);  // in the inventory
    held = item;
    EXPECT_EQ(emit_at(2, holder, item), 1u);
}

}  // namespace
}  // namespace kr
