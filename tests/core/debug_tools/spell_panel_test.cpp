// The spell panel: its columns and pages, its labels, the typed filter, Esc,
// and the card spawn that never runs an id as code.
#include <gtest/gtest.h>

#include "debug_tools_fixture.h"

namespace kr::test {
namespace {

using SpellPanelTest = DebugToolsFixture;

std::vector<SpellEntry> entries(size_t n, const std::string& label = "x") {
    std::vector<SpellEntry> out;
    for (size_t i = 0; i < n; ++i) out.push_back({"ID" + std::to_string(i), label, nullptr, 0});
    return out;
}

bool has_text(const InfoPanel& p, const std::string& text) {
    for (const PanelText& t : p.texts)
        if (t.text == text) return true;
    return false;
}

TEST_F(SpellPanelTest, ColumnsPagesAndLabels) {
    struct Case {
        bool maker_open;
        int32_t left;
    } cases[] = {{false, (1280 - 4 * 224) / 2}, {true, 1280 - 3 * 224 - 20}};
    for (const Case& c : cases) {
        SpellPanelState st;
        InfoPanel panel;
        const SpellPanelView view{1280, 720, 2, 1, -1, -1, false, c.maker_open};
        build_spell_panel(st, entries(0), view, panel);
        EXPECT_EQ(panel.boxes.at(0).x, c.left - 12) << c.maker_open;
        EXPECT_TRUE(has_text(panel, "1 / 1"));  // no match: one empty page
        EXPECT_EQ(panel.lines.size(), 0u);
    }
    // Rows of (720 - 60 - 52) / 24 = 25, so 101 spells in four columns fill two pages; filled column by column.
    SpellPanelState st;
    st.page = 7;
    InfoPanel panel;
    const std::vector<SpellEntry> many = entries(101, std::string(30, 'a'));
    build_spell_panel(st, many, {1280, 720, 2, 1, -1, -1, false, false}, panel);
    EXPECT_EQ(st.pages, 2);
    EXPECT_EQ(st.page, 1);  // held to the last page
    ASSERT_EQ(panel.lines.size(), 1u);
    EXPECT_TRUE(has_text(panel, std::string(23, 'a') + "."));
    InfoPanel first;
    st.page = 0;
    build_spell_panel(st, many, {1280, 720, 2, 1, -1, -1, false, false}, first);
    EXPECT_EQ(first.lines[25].x, first.lines[0].x + 224);
    EXPECT_EQ(first.lines[1].y, first.lines[0].y + 24);
    // A label of 24 stays whole.
    InfoPanel whole;
    build_spell_panel(st, entries(1, std::string(24, 'b')), {1280, 720, 2, 1, -1, -1, false, false}, whole);
    EXPECT_TRUE(has_text(whole, std::string(24, 'b')));
}

TEST_F(SpellPanelTest, ACellClickGivesItsIdAndTheArrowsTurnPages) {
    SpellPanelState st;
    InfoPanel panel;
    const int32_t left = (1280 - 4 * 224) / 2;
    EXPECT_EQ(build_spell_panel(st, entries(60), {1280, 720, 2, 1, left + 230, 60 + 30, true, false}, panel),
              std::optional<std::string>("ID26"));
    // The forward arrow: the footer at 60 + 25 x 24 + 12, the centre at left + 448.
    const int32_t footer = 60 + 25 * 24 + 12, centre = left + 448;
    InfoPanel again;
    EXPECT_FALSE(build_spell_panel(st, entries(160), {1280, 720, 2, 1, centre + 50, footer, true, false}, again));
    EXPECT_EQ(st.page, 1);
}

TEST_F(SpellPanelTest, TheFilterEscAndTheSpawnOfACard) {
    input.debug_mode_request = true;
    run_frame();
    input.spells_panel_request = true;
    input.text_field_characters = "stale";
    run_frame();
    ASSERT_TRUE(st.spells.open);
    EXPECT_EQ(st.spells.filter, "");
    input.text_field_characters = "BO";
    run_frame();
    EXPECT_EQ(st.spells.filter, "bo");
    input.text_field_backspaces = 1;
    input.text_field_characters = "";
    run_frame();
    EXPECT_EQ(st.spells.filter, "b");
    // Esc closes the spell panel and is used up.
    input.panel_close_request = true;
    run_frame();
    EXPECT_FALSE(st.spells.open);
    EXPECT_FALSE(input.panel_close_request);
}

TEST_F(SpellPanelTest, AnIdWithAQuoteRunsNoCode) {
    lua_exec(lua, "function CreateItemActionEntity(id, x, y) spawned = id .. '@' .. x .. ',' .. y end");
    const std::string id = "X', 0, 0); pwned = 1; --";
    spawn_spell_card(lua, id, 3, 4);
    EXPECT_EQ(lua_text("spawned"), id + "@3,4");
    EXPECT_EQ(lua_text("pwned"), "nil");
    // A failure is printed, not thrown.
    lua_exec(lua, "function CreateItemActionEntity() error('no card') end");
    testing::internal::CaptureStdout();
    spawn_spell_card(lua, "BOLT", 0, 0);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("spell spawn: "), std::string::npos);
}

}  // namespace
}  // namespace kr::test
