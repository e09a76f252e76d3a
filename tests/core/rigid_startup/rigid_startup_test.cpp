// Rigid bodies at start-up: the physics material records and the two modes.
#include <gtest/gtest.h>

#include <vector>

#include "bodies/physics_state.h"
#include "core/startup/material_phys_table.h"
#include "core/startup/startup_rigid.h"
#include "data/material_table.h"
#include "gpu/gpu_buffers.h"
#include "physics/phys_system.h"
#include "physics/rigid_body_table.h"

namespace kr {
namespace {

// Rock alone sets friction and restitution; the other entries leave both out and so show the
// defaults of 0.3 and 0.2.
constexpr const char* kMaterials = R"(<Materials>
  <CellData name="air" />
  <CellData name="rock" cell_type="solid" solid_friction="0.9" solid_restitution="0.5" />
  <CellData name="sand" cell_type="liquid" liquid_sand="1" liquid_sand_never_box2d="1" />
  <CellData name="packed_sand" cell_type="liquid" liquid_sand="1" liquid_static="1" liquid_sticks_to_ceiling="1" />
  <CellData name="water" cell_type="liquid" />
  <CellData name="steam" cell_type="gas" />
</Materials>)";

MaterialTable materials() {
    MaterialTable t;
    t.load(kMaterials);
    return t;
}

TEST(RigidStartup, MaterialRecordsFollowCellTypeAndFlowFlags) {
    const MaterialTable t = materials();
    const std::vector<phys::MaterialPhys> table = material_phys_table(t);
    ASSERT_EQ(table.size(), t.size());
    struct Case {
        const char* name;
        int collides, powder, liquid, never_collider, sticks;
        float friction, restitution;
    };
    // Sand and packed_sand are both liquid cells with liquid_sand, but the packed one, which adds
    // liquid_static, has powder 0 while collides stays 1. Water has no liquid_sand and gets liquid
    // without collides. Air names no cell type and ends with the same flags as steam, all 0.
    const Case cases[] = {
        {"air", 0, 0, 0, 0, 0, 0.3f, 0.2f},   {"rock", 1, 0, 0, 0, 0, 0.9f, 0.5f},
        {"sand", 1, 1, 0, 1, 0, 0.3f, 0.2f},  {"packed_sand", 1, 0, 0, 0, 1, 0.3f, 0.2f},
        {"water", 0, 0, 1, 0, 0, 0.3f, 0.2f}, {"steam", 0, 0, 0, 0, 0, 0.3f, 0.2f},
    };
    for (const Case& c : cases) {
        // Records are reached through the material's own index, so the table has to keep the order
        // of the MaterialTable. A name added to the cases must also stand in kMaterials, because
        // the result of find is dereferenced here.
        const phys::MaterialPhys& p = table[size_t(t.find(c.name)->index)];
        EXPECT_EQ(p.collides, c.collides) << c.name;
        EXPECT_EQ(p.powder, c.powder) << c.name;
        EXPECT_EQ(p.liquid, c.liquid) << c.name;
        EXPECT_EQ(p.never_collider, c.never_collider) << c.name;
        EXPECT_EQ(p.sticks_to_ceiling, c.sticks) << c.name;
        EXPECT_FLOAT_EQ(p.friction, c.friction) << c.name;
        EXPECT_FLOAT_EQ(p.restitution, c.restitution) << c.name;
    }
}

TEST(RigidStartup, OnlyTheCpuModeGivesThePhysicsMaterialsAndAttachesTheTable) {
    const MaterialTable t = materials();
    // The 0xAB fill makes the count nonzero before the first pass, so the 0 expected later has to
    // be written by start_rigid_bodies.
    std::vector<uint8_t> host(kRigidHostBytes, 0xAB), shapes(kRigidShapesBytes, 0);
    MappedBuffers mapped;
    mapped.rigidHostPtr = host.data();
    mapped.rigidShapesPtr = shapes.data();
    for (const bool gpu_rigid : {false, true}) {
        PhysicsState physics;
        start_rigid_bodies(physics, mapped, t, gpu_rigid);
        ASSERT_TRUE(physics.table && physics.system);
        EXPECT_EQ(physics.gpu_rigid, gpu_rigid);
        // The count sits at the first byte of the mapped host buffer, so the table works on that
        // memory directly and the buffer must outlive it.
        EXPECT_EQ(static_cast<void*>(physics.table->count), static_cast<void*>(host.data()));
        EXPECT_EQ(*physics.table->count, 0);
        // The system exists in both modes; with gpu_rigid the table just gets no pointer to it and
        // its material list stays empty.
        EXPECT_EQ(physics.table->phys, gpu_rigid ? nullptr : physics.system.get());
        EXPECT_EQ(physics.system->materials.size(), gpu_rigid ? 0u : t.size());
    }
}

}  // namespace
}  // namespace kr
