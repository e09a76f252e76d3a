// The loose-ground pass on a window of rock under a ceiling-shaking entity:
// cells loosened and cut through the pass's own services, their uploads, and
// the chunk's slot and body.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "behaviours/player_state.h"
#include "bodies/physics_state.h"
#include "core/glue/entity_slot_hooks.h"
#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/loop/view_state.h"
#include "core/loop/world_state.h"
#include "core/startup/run_options.h"
#include "core/tick/tick_passes.h"
#include "data/material_gpu.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "entities/gpu_entity_table.h"
#include "entities/gpu_slots.h"
#include "gpu/ctrl_record.h"
#include "gpu/gpu_buffers.h"
#include "gpu/gpu_context.h"
#include "physics/phys_system.h"
#include "physics/rigid_body_table.h"

namespace kr {
namespace {

constexpr int32_t kOriginX = 100, kOriginY = 200;  // world cell of the window's first word
constexpr uint32_t kRock = 0x50001;                // rock with shade 5
constexpr const char* kPicture = "data/props_gfx/chunk_test.png";

uint32_t& cell(std::vector<uint32_t>& cells, int32_t x, int32_t y) {
    return cells[size_t(y - kOriginY) * 1024 + size_t(x - kOriginX)];
}

// Air, rock (static, friction 0.6) and its loose variant (not static); rock in the window's rows 0 to 299;
// an entity under that ceiling whose LooseGroundComponent always loosens and always breaks a chunk, once.
struct Shaker {
    RunOptions options;
    EntityWorldState entities;
    PlayerState player;
    WorldState world;
    ViewState view;
    FrameState frame;
    PhysicsState physics;
    GpuContext g;
    MaterialTable materials;
    std::vector<uint32_t> records = std::vector<uint32_t>(3 * kMaterialRecordWords, 0);
    std::vector<uint32_t> cells = std::vector<uint32_t>(1024 * 576, 0);
    std::vector<float> ctrl = std::vector<float>(kCtrlWords, 0.0f);
    std::vector<EntityState> ents = std::vector<EntityState>(kEntitySlots);
    std::vector<uint8_t> host = std::vector<uint8_t>(kRigidHostBytes), shapes = std::vector<uint8_t>(kRigidShapesBytes);
    std::unique_ptr<MakeRigidContext> make_rigid;
    int component = 0;

    Shaker() {
        materials.materials.resize(3);
        const char* names[] = {"air", "rock", "rock#loose"};
        for (int i = 0; i < 3; ++i) {
            materials.materials[size_t(i)].name = names[i];
            materials.materials[size_t(i)].index = i;
        }
        materials.materials[1].props["solid_friction"] = "0.6";
        materials.loose_of = {-1, 2, -1};
        records[kMaterialRecordWords + 1] = kMatKindStatic;
        std::fill(cells.begin(), cells.begin() + 300 * 1024, kRock);

        g.cells.size = cells.size() * 4;
        g.cellsExt.size = cells.size() * 8;
        g.ents.size = kEntTableBytes;
        g.entInst.size = g.entTex.size = 1 << 24;
        for (GpuBuffer* b : {&g.cells, &g.cellsExt, &g.ents, &g.entInst, &g.entTex})
            b->buf = reinterpret_cast<VkBuffer>(uintptr_t{1});  // never used: batched writes only check the range
        frame.uploads.batching = true;
        frame.uploads.context = {&frame.uploads.batching, &g, &frame.uploads.pending};

        entities.world = std::make_unique<EntityRuntime>(nullptr, nullptr);
        entities.table = std::make_unique<GpuEntityTable>(nullptr);
        entities.table->ents.emplace_back();  // slot 0, the player's
        entities.slots = 1;
        entities.slot_entities.assign(kEntitySlots, 0);
        for (std::vector<uint8_t>& marks : entities.kill_marks) marks.assign(kEntitySlots, 1);
        entities.slot_hp.assign(kEntitySlots, 0);
        MappedBuffers mapped;
        mapped.entReadPtr = ents.data();
        mapped.ctrlPtr = ctrl.data();
        attach_entity_slot_hooks(entities, frame, mapped, physics.make_rigid);

        physics.table = std::make_unique<RigidBodyTable>();
        physics.table->bind(host.data(), shapes.data());
        physics.system = std::make_unique<phys::PhysSystem>();
        make_rigid = std::unique_ptr<MakeRigidContext>(new MakeRigidContext{*entities.gpu_slots,
                                                                            *physics.table,
                                                                            materials,
                                                                            physics.slot_origin,
                                                                            physics.body_solid_pixels,
                                                                            physics.body_tables,
                                                                            physics.make_rigid_state,
                                                                            {},
                                                                            {}});
        physics.make_rigid = make_rigid_function(*make_rigid);
        // A 4 x 4 collapse picture, already in the run's cache.
        physics.collapse_images[kPicture] = Image{4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu)};

        EntityRuntime& w = *entities.world;
        const int id = w.create_entity("shaker");
        w.find_entity(id)->x = 600.5;
        w.find_entity(id)->y = 510.5;
        component = w.create_component(id, "LooseGroundComponent",
                                       {{"probability", "1"},
                                        {"max_angle", "0"},
                                        {"min_radius", "3"},
                                        {"max_radius", "3"},
                                        {"max_distance", "40"},
                                        {"chunk_probability", "1"},
                                        {"chunk_max_angle", "0"},
                                        {"chunk_count", "1"},
                                        {"collapse_images", kPicture},
                                        {"chunk_material", "1"}});
    }

    void run() {
        TickContext tick{options, nullptr, entities, player, world, view, frame, ctrl.data(), {}, &records};
        tick.reads.cells_read = true;
        tick.reads.cells = cells.data();
        tick.reads.cells_x = kOriginX;
        tick.reads.cells_y = kOriginY;
        tick.materials = &materials;
        tick.physics = &physics;
        tick.window_cells = cells.data();
        loose_ground_pass(tick);
    }

    // The bytes the frame queued for one buffer at one offset; empty when none.
    std::vector<uint8_t> queued(const GpuBuffer& dst, uint64_t offset) const {
        for (const PendingUpload& p : frame.uploads.pending)
            if (p.dst == &dst && p.offset == offset) return p.bytes;
        return {};
    }
};

TEST(LooseGroundPass, LoosensCutsAndMakesOneChunkBody) {
    Shaker s;
    s.run();

    // The blob straight up from the entity: the rock's lowest rows around (600, 499) loosen, shade kept.
    EXPECT_EQ(cell(s.cells, 600, 498), 0x50002u);
    EXPECT_EQ(cell(s.cells, 603, 499), kRock);  // offset +3 is never visited
    // The chunk is cut round the first rock above the blob, (600, 495): a 4 x 4 picture from (598, 493).
    EXPECT_EQ(cell(s.cells, 599, 494), 0u);
    EXPECT_EQ(cell(s.cells, 600, 496), 0x50002u);  // loosened ground is not cut
    EXPECT_EQ(cell(s.cells, 598, 492), 0u);        // dust above the picture
    EXPECT_EQ(cell(s.cells, 598, 491), kRock);

    // Each changed cell went to the GPU with its two companion words zeroed.
    const uint64_t loosened = uint64_t(498 - kOriginY) * 1024 + (600 - kOriginX);
    const uint64_t cut = uint64_t(494 - kOriginY) * 1024 + (599 - kOriginX);
    EXPECT_EQ(s.queued(s.g.cells, loosened * 4), (std::vector<uint8_t>{0x02, 0x00, 0x05, 0x00}));
    EXPECT_EQ(s.queued(s.g.cells, cut * 4), std::vector<uint8_t>(4, 0));
    EXPECT_EQ(s.queued(s.g.cellsExt, cut * 8), std::vector<uint8_t>(8, 0));

    // The chunk's slot: no entity, origin 1, falling debris, its marks cleared, its picture drawn.
    ASSERT_EQ(s.entities.table->ents.size(), 2u);
    const int slot = 1;
    EXPECT_EQ(s.entities.slots, 2u);
    EXPECT_EQ(s.entities.slot_entities[slot], 0);
    EXPECT_EQ(s.physics.slot_origin[slot], 1);
    EXPECT_EQ(s.physics.falling_debris[slot], 1);
    EXPECT_EQ(s.entities.kill_marks[0][slot] + s.entities.kill_marks[1][slot], 0);
    EXPECT_EQ(s.entities.table->named_pixels.count("chunk#0"), 1u);
    const SpriteInstance& image = s.entities.table->sprites.at(size_t(s.entities.table->sprite_index_of(slot)));
    EXPECT_EQ(image.stand.width, 4);
    EXPECT_EQ(image.x, 598);
    EXPECT_EQ(image.y, 493);
    EXPECT_EQ(s.physics.body_solid_pixels[slot], 15);  // the loosened cell stays out of the picture

    // Its body: a bullet with the chunk flag and the rock's friction.
    ASSERT_EQ(*s.physics.table->count, 1);
    const RigidBodyRecord& body = s.physics.table->record(0);
    EXPECT_EQ(body.owner, slot);
    EXPECT_NE(body.flags & rigid_flag::bullet, 0u);
    EXPECT_NE(body.flags & rigid_flag::chunk, 0u);
    EXPECT_FLOAT_EQ(body.friction, 0.6f);
    EXPECT_EQ(s.entities.world->component_number_or(s.component, "mChunkCount", -1), 1);

    // mChunkCount holds the limit of one chunk on the next tick.
    s.run();
    EXPECT_EQ(*s.physics.table->count, 1);
    EXPECT_EQ(s.entities.table->ents.size(), 2u);
}

}  // namespace
}  // namespace kr
