// SpawnActionItem, SpawnStash and LoadEntityToStash: the composed texts seen
// through recording Lua stand-ins of the spell functions, and the stash's
// cards switched off in the world.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "game_items_host.h"

namespace kr {
namespace {

// Spawns spell cards, singly and into stashes, and checks both the calls made on the way and the
// entities that result. StashWorld runs kStandIns when it is built, so the spawning functions
// reach recording versions of GetRandomAction and CreateItemActionEntity, which fill the Lua table
// kr_log and load this card. log then shows the seeds and positions, and card_sprites_enabled
// shows the state of the two sprites, world sprite first. Expected sprite lists rely on that
// order, so the sprites must not be swapped here.
const char* const kCard =
    "<Entity name=\"kr_card\"><ItemComponent/>"
    "<SpriteComponent _tags=\"enabled_in_world\"/><SpriteComponent _tags=\"enabled_in_hand\"/></Entity>";

// GetRandomAction and CreateItemActionEntity record their arguments; the card
// is a real entity.
const char* const kStandIns = R"(
kr_log = {}
function GetRandomAction(x, y, level, offset)
    kr_log[#kr_log + 1] = table.concat({x, y, level, offset}, ",")
    return "KR_SPARK"
end
function CreateItemActionEntity(action, x, y)
    kr_log[#kr_log + 1] = string.format("%.9g %.9g", x, y)
    return EntityLoad("data/kr_card.xml", x, y)
end
)";

struct StashWorld {
    test::ItemsHost w{{{"data/kr_card.xml", kCard}}};
    StashWorld() { w.run(kStandIns); }
    // Entries appear in call order: a seed line joined by commas from GetRandomAction, then a
    // position with a space from CreateItemActionEntity.
    std::string log() { return w.show("table.concat(kr_log, ' | ')"); }
    std::vector<bool> card_sprites_enabled(int card) {
        std::vector<bool> out;
        // The last argument has to let disabled components through; otherwise a switched-off
        // sprite would be left out of the list instead of showing as false.
        for (int c : w.rt->get_components(card, "SpriteComponent", "", true))
            out.push_back(w.rt->is_component_enabled(c));
        return out;
    }
};

TEST(LuaGameApiStash, ActionItemTextsCarryTruncatedSeedsAndFixedPointPositions) {
    for (auto [call, expected] : {std::tuple{"SpawnActionItem(100.7, -20.7, 3)", "100,-20,3,0 | 100.7 -20.7"},
                                  {"SpawnActionItem(1.23456789, -0.5, 2.9)", "1,0,2,0 | 1.234568 -0.5"},
                                  {"SpawnActionItem('7', nil, 'x')", "7,0,0,0 | 7 0"},
                                  {"SpawnActionItem(3e9, 1, 1)", "-2147483648,1,1,0 | 3e+09 1"},
                                  {"SpawnActionItem(0/0, 1, 1)", ""},
                                  {"SpawnActionItem(1, math.huge, 1)", ""}}) {
        StashWorld s;
        s.w.run(call);
        EXPECT_EQ(s.log(), expected) << call;
    }
}

TEST(LuaGameApiStash, StashCardsDrawFromShiftedSeedsAndAreOffInTheWorld) {
    StashWorld s;
    const int stash = std::stoi(s.w.show("SpawnStash(100.7, -20.7, 1, 3)"));
    // Card number i, counted from 0, draws with x + i and offset i, so the third uses 102 and 2.
    // The position handed on stays the same for all three.
    EXPECT_EQ(s.log(), "100,-20,1,0 | 100.7 -20.7 | 101,-20,1,1 | 100.7 -20.7 | 102,-20,1,2 | 100.7 -20.7");
    EXPECT_EQ(s.w.rt->get_name(stash), "");
    double x, y, r, sx, sy;
    ASSERT_TRUE(s.w.rt->get_transform(stash, x, y, r, sx, sy));
    EXPECT_EQ(std::tuple(x, y, r, sx, sy), std::tuple(100.7, -20.7, 0.0, 1.0, 1.0));
    const std::vector<int> cards = s.w.rt->get_children(stash);
    ASSERT_EQ(cards.size(), 3u);
    // The first sprite has the enabled_in_world tag and is off; the one tagged enabled_in_hand is
    // untouched.
    for (int card : cards) EXPECT_EQ(s.card_sprites_enabled(card), (std::vector<bool>{false, true}));

    s.w.run("kr_log = {} SpawnActionItem(5, 5, 1)");
    // Takes the last key of the ordered entity map, which is the newest entity as long as ids
    // grow. Nothing may be created between the spawn and this line.
    const int loose = s.w.rt->entities.rbegin()->first;
    EXPECT_EQ(s.w.rt->get_parent(loose), 0);
    // A card outside a stash keeps both sprites on, so the switching off belongs to the stash and
    // not to the card.
    EXPECT_EQ(s.card_sprites_enabled(loose), (std::vector<bool>{true, true}));
}

TEST(LuaGameApiStash, EmptyStashesAndTextsThatFail) {
    for (const char* call :
         {"SpawnStash(1, 2, 1, 0)", "SpawnStash(1, 2, 1, -4)", "SpawnStash()", "SpawnStash(0/0, 2, 1, 3)"}) {
        // Each call gets a new world, so an empty log proves that this very call drew no card. The
        // stash entity exists even so, also when NaN as x stops the three cards asked for.
        StashWorld s;
        const int stash = std::stoi(s.w.show(call));
        EXPECT_GT(stash, 0) << call;
        EXPECT_EQ(s.log(), "") << call;
        EXPECT_TRUE(s.w.rt->get_children(stash).empty());
    }
    StashWorld s;
    // An error raised while drawing a card must not escape: SpawnStash still returns the id of its
    // stash.
    s.w.run("GetRandomAction = function() error('GetRandomAction: global \\'actions\\' is not loaded') end");
    EXPECT_GT(std::stoi(s.w.show("SpawnStash(1, 2, 1, 2)")), 0);
    EXPECT_EQ(s.w.show("SpawnStash(1, 2, 1, 2)", &s.w.bare), "0");
}

// A count no table can hold makes as many cards as the entity table has
// slots, with one line for the call; counts that are no number or none
// that a 32-bit int holds make none.
TEST(ApiBounds, StashCardsStopAtTheEntityTableSlots) {
    struct Case {
        const char* count;
        size_t cards;
        const char* line;
    };
    // The cap is reported only when it cuts something, so exactly 4096 prints nothing. 2^31 - 1
    // still fits an int and is capped, whereas 1e308 turns into the negative minimum and makes no
    // card.
    for (const Case& c : {Case{"1e8", 4096, "SpawnStash: 100000000 cards asked for, 4096 made\n"},
                          Case{"2^31 - 1", 4096, "SpawnStash: 2147483647 cards asked for, 4096 made\n"},
                          Case{"1e308", 0, ""},  // past the int range: the minimum, as every count argument
                          Case{"0/0", 0, ""}, Case{"-1e8", 0, ""}, Case{"4096", 4096, ""}}) {
        StashWorld s;
        s.w.run("CreateItemActionEntity = function(a, x, y) return EntityLoad('data/kr_card.xml', x, y) end");
        // Capture is opened and closed once per case, and the text is compared whole, so any other
        // output to stderr during the spawn fails the test.
        testing::internal::CaptureStderr();
        const int stash = std::stoi(s.w.show(std::string("SpawnStash(1, 2, 1, ") + c.count + ")"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << c.count;
        EXPECT_EQ(s.w.rt->get_children(stash).size(), c.cards) << c.count;
    }
}

TEST(LuaGameApiStash, LoadedEntitiesJoinTheStashSwitchedOffInTheWorld) {
    StashWorld s;
    // Without a count the stash is empty, so the single child found later can only be the loaded
    // card. Its position of (5, 6) is taken from the stash.
    const int stash = std::stoi(s.w.show("SpawnStash(5, 6)"));
    s.w.run("LoadEntityToStash('data/kr_card.xml', " + std::to_string(stash) + ")");
    const std::vector<int> held = s.w.rt->get_children(stash);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(s.card_sprites_enabled(held[0]), (std::vector<bool>{false, true}));
    double x, y, r, sx, sy;
    s.w.rt->get_transform(held[0], x, y, r, sx, sy);
    EXPECT_EQ(std::pair(x, y), std::pair(5.0, 6.0));

    // Comparing the entity count shows that a file that cannot be loaded leaves no half-made
    // entity behind.
    const size_t before = s.w.rt->entities.size();
    s.w.run("LoadEntityToStash('data/none.xml', " + std::to_string(stash) + ")");
    EXPECT_EQ(s.w.rt->entities.size(), before);
    s.w.run("LoadEntityToStash('data/kr_card.xml', 424242)");  // no such stash: loaded at (0, 0)
    const int orphan = s.w.rt->entities.rbegin()->first;
    s.w.rt->get_transform(orphan, x, y, r, sx, sy);
    EXPECT_EQ(std::pair(x, y), std::pair(0.0, 0.0));
}

}  // namespace
}  // namespace kr
