// The status hooks: the scripts' ingestion, removal and random stains reach the one status table.
#include <gtest/gtest.h>

#include <random>

#include "behaviours/status_effects.h"
#include "core/glue/status_hooks.h"
#include "data/material_table.h"
#include "entity_api/entity_api_fixture.h"

namespace kr {
namespace {

TEST(StatusEffectsHooks, ScriptsReachTheStatusTable) {
    test::ApiHost api;
    MaterialTable materials;
    // Row 0 stays without properties, row 1 only stains and row 2 only has ingestion effects, so
    // each script call below exercises one property.
    materials.materials.resize(3);
    materials.materials[1].props = {{"liquid_stains", "1"}};
    materials.materials[2].props = {{"status.ingestion", "WET:2;POISONED:0.5;"}};
    StatusEffects statuses(materials, nullptr, api.world);
    std::mt19937 rng(99);
    // The hooks go into the world that api runs its scripts against, which is how the Lua calls
    // reach this table.
    attach_status_hooks(statuses, rng, api.world.hooks);
    const int e = api.world.create_entity("drinker");
    const std::string id = std::to_string(e);

    api.run("EntityIngestMaterial(" + id + ", 2, 3)");
    // st is a reference into the table, so the effects of the later script calls show through it
    // without another lookup.
    EntityStatusState& st = statuses.state_of(e);
    // The amount 3 multiplies each effect's figure: 3 * 2 = 6 for WET and 3 * 0.5 = 1.5 for
    // POISONED.
    EXPECT_FLOAT_EQ(st.ingestion["WET"], 6.0f);
    EXPECT_FLOAT_EQ(st.ingestion["POISONED"], 1.5f);

    st.stains["WET"] = 1;
    api.run("EntityRemoveStainStatusEffect(" + id + ", 'WET', 4) EntityRemoveIngestionStatusEffect(" + id +
            ", 'POISONED')");
    // The stain's key must be gone, not merely zero, and the 4 passed to the call becomes its
    // cooldown.
    EXPECT_EQ(st.stains.count("WET"), 0u);
    EXPECT_EQ(st.ingestion["WET"], 0.0f);
    EXPECT_EQ(st.stain_cooldown["WET"], 4);
    EXPECT_EQ(st.ingestion["POISONED"], 0.0f);

    // Random stains write the same record the stain updates read.
    st.pixel_count = 10;
    api.run("EntityAddRandomStains(" + id + ", 1, 3)");
    ASSERT_EQ(st.pixel_coverage.count(1), 1u);
    float stained = 0;
    for (float c : st.pixel_coverage[1]) stained += c;
    EXPECT_GE(stained, 1);
    // The level is the summed coverage over the pixel count of 10 set above, whichever pixels the
    // generator picked.
    EXPECT_FLOAT_EQ(st.material_levels[1], stained / 10);
    EXPECT_EQ(statuses.states.size(), 1u);
    api.run("EntityAddRandomStains(" + id + ", 2, 3)");  // broth does not stain
    EXPECT_EQ(st.pixel_coverage.count(2), 0u);
}

}  // namespace
}  // namespace kr
