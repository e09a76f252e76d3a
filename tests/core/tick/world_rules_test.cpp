// The everything-to-gold rule: its four words written only when they change,
// and its edit every tick while it holds.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tick/world_rules.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"

namespace kr {
namespace {

// The position in the list becomes the index, so air is 0, gold 1 and, when asked for, gold_static
// 2.
MaterialTable gold_materials(bool with_static) {
    MaterialTable t;
    std::vector<std::string> names = {"air", "gold"};
    if (with_static) names.push_back("gold_static");
    for (size_t i = 0; i < names.size(); ++i) {
        MaterialDef m;
        m.name = names[i];
        m.index = int(i);
        t.materials.push_back(m);
        t.by_name[m.name] = m.index;
    }
    return t;
}

struct GoldRun {
    EntityRuntime world{nullptr, nullptr};
    // Handed to the rule on every tick and kept in between, so that words which have not changed
    // are not written again.
    GoldRuleWords written{};
    std::vector<GoldRuleWords> writes;
    std::vector<EditRecord> edits;

    // Takes the first WorldStateComponent, so the world state entity must already carry one;
    // front() on an empty list would be undefined.
    void rule(const char* value) {
        const int state = world.get_components(world.world_state_entity(), "WorldStateComponent", "", true).front();
        world.find_component(state)->fields["EVERYTHING_TO_GOLD"] = value;
    }
    void tick(const MaterialTable& materials) {
        // The edits hold the last tick alone, while the writes pile up over the whole run.
        edits.clear();
        apply_everything_to_gold(world, materials, written, edits,
                                 [this](const GoldRuleWords& w) { writes.push_back(w); });
    }
};

TEST(WorldRulesGold, WordsOnceAnEditEachTick) {
    const MaterialTable materials = gold_materials(true);
    GoldRun run;
    run.tick(materials);
    EXPECT_TRUE(run.writes.empty()) << "the words start as zeros";
    run.rule("1");
    run.tick(materials);
    run.tick(materials);
    // Two ticks with the rule on give a single write, yet the second tick, whose edits were
    // cleared first, still made its own edit.
    ASSERT_EQ(run.writes, (std::vector<GoldRuleWords>{{1, 1, 2, 0}}));
    ASSERT_EQ(run.edits.size(), 1u);
    EXPECT_EQ(run.edits[0].mode, 10.0f);
    EXPECT_EQ(run.edits[0].material, 1.0f);
    EXPECT_EQ(run.edits[0].rate, 2.0f);
    run.rule("0");
    run.tick(materials);
    run.tick(materials);
    EXPECT_EQ(run.writes, (std::vector<GoldRuleWords>{{1, 1, 2, 0}, {0, 0, 0, 0}})) << "the zero words once";
    EXPECT_TRUE(run.edits.empty());
}

// The rule is switched on here, but the table lacks gold_static, and that alone keeps both the
// words and the edit away.
TEST(WorldRulesGold, WithoutStaticGoldTheWordsStayZero) {
    const MaterialTable materials = gold_materials(false);
    GoldRun run;
    run.rule("1");
    run.tick(materials);
    EXPECT_TRUE(run.writes.empty());
    EXPECT_TRUE(run.edits.empty());
}

}  // namespace
}  // namespace kr
