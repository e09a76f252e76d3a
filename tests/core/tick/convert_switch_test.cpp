// KR_CONVERT, the test hook after the worms: its text, and the conversion at
// its tick through the entity world.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/testing/convert_hook.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"

namespace kr {
namespace {

// Conversions are observed through the entity world's callback: a parsed switch is run against a
// small material table, and each call that gets through leaves its pair of material indexes in a
// list. The callback has to be set before the switch runs, and an empty list means that nothing
// was converted.
struct ConvertWorld {
    MaterialTable materials;
    EntityRuntime world{nullptr, nullptr};
    std::vector<std::pair<int, int>> conversions;
    ConvertWorld() {
        materials.load(R"(<Materials>
            <CellData name="air" wang_color="ff000000" />
            <CellData name="sand" cell_type="liquid" liquid_sand="1" wang_color="ffc0a060" />
            <CellData name="water" cell_type="liquid" wang_color="ff2f5bd8" />
        </Materials>)");
        world.callbacks.convert_material_everywhere = [this](int from, int to) { conversions.emplace_back(from, to); };
    }
};

TEST(WormPass, KrConvertTurnsSandIntoWaterAtTick40) {
    const std::optional<ConvertSwitch> s = parse_convert_switch("40:sand:water");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->tick, 40);
    EXPECT_EQ(s->from, "sand");
    EXPECT_EQ(s->to, "water");
    ConvertWorld w;
    // The switch is offered 60 ticks in a row, and the single pair expected below shows that it
    // acts at tick 40 and not again afterwards.
    for (int tick = 0; tick < 60; ++tick) run_convert_switch(*s, tick, w.world, w.materials);
    EXPECT_EQ(w.conversions,
              (std::vector<std::pair<int, int>>{{w.materials.find("sand")->index, w.materials.find("water")->index}}));
}

TEST(WormPass, KrConvertOfAnUnknownNameDoesNothing) {
    // The first text has an unknown target and the second an unknown source; either one is enough
    // to stop the conversion.
    for (const char* text : {"40:sand:gold", "40:granite:water"}) {
        ConvertWorld w;
        testing::internal::CaptureStderr();
        run_convert_switch(*parse_convert_switch(text), 40, w.world, w.materials);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(w.conversions.empty()) << text;
        EXPECT_NE(err.find("KR_CONVERT: no material"), std::string::npos) << err;
    }
    // Texts with missing parts or a tick that is no number give no switch at all, whereas unknown
    // material names parse and are noticed only when the switch runs.
    for (const char* text : {"", "40", "40:sand", "x:sand:water"}) EXPECT_FALSE(parse_convert_switch(text)) << text;
}

}  // namespace
}  // namespace kr
