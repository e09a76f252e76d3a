#pragma once
// Host slots with an entity world whose script host records every script the
// damage and death steps run, and the context of the damage events over them.
#include <random>
#include <string>
#include <vector>

#include "behaviours/damage_events.h"
#include "behaviours/gpu_slots_fixture.h"
#include "entities/entity_test_support.h"

namespace kr::test {

struct DamageFixture {
    SlotsFixture s;
    RecordingScriptHost host;
    DamageEventState state;
    ScriptDamageNotes notes;
    DamageNumbers numbers;
    std::mt19937 rng{7};
    std::vector<int> ids;

    // The player on slot 0, without a damage model.
    DamageFixture() {
        s.world.lua = &host;
        host.attach_world(&s.world);
        s.frame = 100;
        s.slot_entities[0] = s.world.create_entity("player");
        s.world.set_player(s.slot_entities[0]);
        s.add(record_of_kind(EntityKind::player));
    }

    // A walker with a damage model (hp 10) on a new slot; its entity id.
    int creature(float hp = 10, const std::string& report = "1") {
        EntityState e = record_of_kind(EntityKind::walker, 50, 60);
        e.hp.x = hp;
        const int id = s.add_entity(e);
        s.world.add_component(id, "DamageModelComponent", {{"hp", "10"}, {"ui_report_damage", report}});
        ids.push_back(id);
        return id;
    }
    EntityState& record(int slot) { return s.host[size_t(slot)]; }

    void run(int ticks = 1) {
        for (int i = 0; i < ticks; ++i) {
            DamageEventContext c{s.slots, state, notes, numbers, rng};
            run_damage_events(c);
            ++s.frame;
        }
    }
    // The calls of a script function, in order.
    std::vector<ScriptCall> calls_of(const std::string& function) const {
        std::vector<ScriptCall> out;
        for (const ScriptCall& c : host.calls)
            if (c.function == function) out.push_back(c);
        return out;
    }
};

}  // namespace kr::test
