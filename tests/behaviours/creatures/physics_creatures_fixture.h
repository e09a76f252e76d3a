#pragma once
// A window of the physics creatures' step owned by a test: a player record in
// slot 0, creatures whose bodies are 8 x 8 squares in a rigid-body table
// attached to a physics system of its own, an empty cell window at the origin,
// and the step's creature shots collected.
#include <map>
#include <random>
#include <string>
#include <vector>

#include "behaviours/creature_state.h"
#include "behaviours/path_grid.h"
#include "behaviours/physics_creature_step.h"
#include "gpu_slots_fixture.h"
#include "physics/phys_system.h"
#include "physics/rigid_body_table.h"
#include "physics/rigid_shape.h"

namespace kr::test {

using Fields = std::map<std::string, std::string>;

struct PhysicsCreaturesFixture : SlotsFixture {
    std::vector<uint32_t> host_words = std::vector<uint32_t>(kRigidHostBytes / 4);
    std::vector<uint32_t> shape_words = std::vector<uint32_t>(kRigidShapeWords);
    RigidBodyTable bodies;
    phys::PhysSystem physics;
    std::vector<uint32_t> cells = std::vector<uint32_t>(size_t(1024) * 576);
    CreatureState creatures;
    PathGrid grid;
    std::mt19937 rng{7};
    std::vector<PendingShot> shots;
    int tick = 1;

    PhysicsCreaturesFixture() {
        physics.switches = {};
        physics.set_materials(std::vector<phys::MaterialPhys>(2));
        bodies.bind(host_words.data(), shape_words.data());
        bodies.phys = &physics;
        add(record_of_kind(EntityKind::player, 500, 300));  // slot 0
        const int player = world.create_entity("player");
        world.set_player(player);
        slot_entities[0] = player;
        host[0].ex8.y = 1;
    }

    // A creature with a body of 8 x 8 pixels centred near (x, y), its PhysicsAIComponent of these fields and,
    // when given, an AnimalAIComponent.
    int creature(float x, float y, Fields pai = {}, const Fields* ai = nullptr) {
        EntityState e = record_of_kind(EntityKind::body, x, y);
        e.ai = {0, 0, 0, 0};
        const int id = add_entity(e);
        world.create_component(id, "PhysicsAIComponent", std::move(pai));
        if (ai) world.create_component(id, "AnimalAIComponent", *ai);
        const std::vector<uint32_t> px(64, 0xFF000000u);
        const int shape = bodies.add_shape(*make_rigid_shape(px.data(), 8, 8));
        body_of[id] = bodies.add_body(shape, slot(id), 4, 4, x, y);
        physics.create_pending();
        return id;
    }
    int slot(int id) { return world.find_entity(id)->gpu_slot; }
    Fields& pai(int id) {
        return world.find_component(world.get_components(id, "PhysicsAIComponent", "", true).front())->fields;
    }
    const phys::BodySlot& body(int id) { return physics.slots[size_t(body_of[id])]; }

    void step() {
        AiProbeView view;
        view.cells = cells.data();
        PhysicsCreatureContext c{.slots = slots,
                                 .creatures = creatures,
                                 .grid = grid,
                                 .view = view,
                                 .bodies = bodies,
                                 .physics = physics,
                                 .rng = rng,
                                 .tick = tick,
                                 .view_x = 0,
                                 .view_y = 0,
                                 .shots = &shots};
        physics.tick = uint32_t(tick);
        run_physics_creatures(c);
        ++tick;
    }
    // The force handed over on the last step, when there was one.
    bool forced(int id) { return body(id).ai_set && body(id).ai_tick == tick - 1; }

    std::map<int, int> body_of;
};

}  // namespace kr::test
