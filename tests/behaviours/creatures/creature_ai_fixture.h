#pragma once
// A small world for the creature AI's step: a player record in slot 0, walkers
// and flyers of our own with AnimalAIComponents, an empty cell window at the
// origin, and every service the step reaches collected for the checks.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "behaviours/creature_ai_step.h"
#include "behaviours/creature_state.h"
#include "behaviours/path_grid.h"
#include "data/material_table.h"
#include "gpu_slots_fixture.h"
#include "spells/particle_request.h"

namespace kr::test {

using Fields = std::map<std::string, std::string>;

struct AiFixture {
    SlotsFixture f;
    CreatureState creatures;
    PathGrid grid;
    MaterialDangerBytes danger;
    MaterialTable materials;
    std::vector<uint32_t> cells = std::vector<uint32_t>(size_t(kAiWindowWidth) * kAiWindowHeight);
    std::vector<uint32_t> projectiles;  // fprojRead; empty: none copied
    std::mt19937 rng{99};
    PlayEntityAnimation play = {};
    std::vector<std::string> played;  // animations played, in order
    std::vector<std::string> fired;   // animations whose events were fired
    std::map<std::string, SpriteAnimation> animations;  // every creature's sprite has these
    std::unique_ptr<ParticleRequests> particles = std::make_unique<ParticleRequests>();
    std::vector<EditRecord> cell_edits;
    std::vector<PendingShot> shots;
    int tick = 0;
    int view_x = 0;
    bool log = false;

    AiFixture() {
        play = [this](int, int, const std::string& name, int, bool) {
            played.push_back(name);
            return true;
        };
        particles->count = 0;
        f.add(record_of_kind(EntityKind::player, 500, 300));  // slot 0
    }

    // The player's entity on slot 0, mortal and with a genome of the rank.
    int player(float rank = 0) {
        const int id = f.world.create_entity("player");
        f.world.set_player(id);
        f.slot_entities[0] = id;
        f.host[0].ex8.y = 1;
        prey_like(id, rank);
        return id;
    }
    // Mortal with a genome: something the scan weighs.
    void prey_like(int id, float rank, bool predator = false) {
        f.world.add_tag(id, "mortal");
        f.world.create_component(id, "GenomeDataComponent",
                                 {{"food_chain_rank", std::to_string(rank)}, {"is_predator", predator ? "1" : "0"}});
    }

    // A creature of herd 1 (kind walker or flyer) with an AnimalAIComponent of these fields; its entity id.
    int creature(float x, float y, Fields ai = {}, EntityKind kind = EntityKind::walker) {
        EntityState e = record_of_kind(kind, x, y);
        e.ex8.y = 2;
        const int id = f.add_entity(e);
        f.world.create_component(id, "AnimalAIComponent", std::move(ai));
        return id;
    }
    // A creature that has found prey once, so that its hunting state stays when it has none now.
    int hunter(float x, float y, Fields ai = {}, EntityKind kind = EntityKind::walker) {
        const int id = creature(x, y, std::move(ai), kind);
        creatures.ai_states[id].found_prey = true;
        return id;
    }
    int slot_of(int entity) { return f.world.find_entity(entity)->gpu_slot; }
    EntityState& rec(int entity) { return f.host[size_t(slot_of(entity))]; }
    CreatureAiState& state(int entity) { return creatures.ai_states.at(entity); }
    std::string field(int entity, const std::string& name, const std::string& type = "AnimalAIComponent") {
        const int c = f.world.get_components(entity, type, "", true).front();
        return f.world.component_text_or(c, name, "");
    }

    CreatureAiContext context() {
        AiProbeView v;
        v.cells = cells.data();
        v.cells_x = view_x;
        v.cells_y = 0;
        v.material_records = material_records;
        return CreatureAiContext{
            .slots = f.slots,
            .creatures = creatures,
            .grid = grid,
            .danger = danger,
            .materials = materials,
            .view = v,
            .rng = rng,
            .play = play,
            .tick = tick,
            .view_x = view_x,
            .view_y = 0,
            .log = log,
            .projectiles = projectiles.empty() ? nullptr : reinterpret_cast<const uint8_t*>(projectiles.data()),
            .particles = particles.get(),
            .cell_edits = &cell_edits,
            .shots = &shots,
            .animation = [this](int, const std::string& name) -> const SpriteAnimation* {
                const auto it = animations.find(name);
                return it == animations.end() ? nullptr : &it->second;
            },
            .fire_events = [this](int, int, const std::string& name) { fired.push_back(name); },
        };
    }
    void step() {
        CreatureAiContext c = context();
        run_creature_ai(c);
        ++tick;
    }
    // A hit between two ticks: hit points down, the attacker's code in ex8.w.
    void hit(int entity, int attacker_slot, float burning = 0) {
        rec(entity).hp.x -= 0.1f;
        rec(entity).ex8.w = attacker_slot + 1;
        rec(entity).ex4.w = burning;
    }

    std::vector<uint32_t> material_records;  // as uploaded: 8 words a material, word 1 the flag word
};

}  // namespace kr::test
