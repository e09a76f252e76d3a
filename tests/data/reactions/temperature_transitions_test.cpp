#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/material_table.h"
#include "data/temperature_transitions.h"

namespace kr {
namespace {

TEST(ReactionTemperature, FreezeMeltWordsAndReverseLinks) {
    MaterialTable t;
    t.load(R"(<Materials>
      <CellData name="air" cold_freezes_to_material="snow" />
      <CellData name="ice" />
      <CellData name="water" cold_freezes_to_material="ice" cold_freezes_chance_rev="50"
                warmth_melts_to_material="steam" />
      <CellData name="steam" cold_freezes_to_material="water" cold_freezes_to_dont_do_reverse_reaction="1" />
      <CellData name="snow" cold_freezes_to_material="ice" cold_freezes_chance_rev="99999"
                warmth_melts_to_material="air" />
      <CellData name="sand_static" cell_type="liquid" liquid_static="1" liquid_sand="1"
                warmth_melts_to_material="water" warmth_melts_chance_rev="-5" />
      <CellData name="odd" cold_freezes_to_material="unknown" />
    </Materials>)");
    t.add_loose_variants();  // 7: sand_static#loose
    const std::vector<uint32_t> words = build_temperature_transitions(t);
    const std::vector<uint32_t> expected = {
        0x00640005, 0x00640000,  // air freezes to snow; the link into snow is replaced by snow's own word
        0x00640000, 0x00640005,  // ice melts back into snow, the last material that froze into it
        0x00320002, 0x00640004,  // water: ice at chance 50, melts to steam
        0x00640003, 0x00640000,  // steam freezes to water without a reverse link
        0x7FFF0002, 0x00640000,  // snow: chance clamped; material 0 is never a target
        0x00640000, 0x00000003,  // sand_static melts to water at chance 0
        0x00640000, 0x00640000,  // odd: unknown target
        0x00640000, 0x00000003,  // the loose variant copies sand_static
    };
    ASSERT_EQ(t.size(), 8u);
    EXPECT_EQ(words, expected);
}

}  // namespace
}  // namespace kr
