// The player's wallet and the searches for items and interactables near the
// player, over a runtime whose scripts are recorded.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../entity_test_support.h"
#include "entities/entity_runtime.h"

namespace kr {
namespace {

struct SearchWorld {
    std::unique_ptr<Wak> wak = test::make_archive({});
    test::RecordingScriptHost scripts;
    EntityRuntime rt{wak.get(), &scripts};
    int player = 0;

    SearchWorld() {
        player = rt.create_entity("player");
        rt.set_player(player);
    }
    std::string field(int component, const char* name) { return rt.find_component(component)->fields[name]; }
};

TEST(ItemSearch, SpendingTakesFromTheFirstWalletAndNoWalletIsZero) {
    SearchWorld w;
    EXPECT_EQ(w.rt.player_money(), 0);
    w.rt.spend_player_money(45);  // nothing to write to
    EXPECT_TRUE(w.rt.get_components(w.player, "WalletComponent", "", true).empty());

    const int wallet = w.rt.create_component(w.player, "WalletComponent", {{"money", "120.9"}});
    const int second = w.rt.create_component(w.player, "WalletComponent", {{"money", "5"}});
    w.rt.set_component_enabled(wallet, false);  // any state counts
    EXPECT_EQ(w.rt.player_money(), 120);
    w.rt.spend_player_money(45);
    EXPECT_EQ(w.field(wallet, "money"), "75");
    EXPECT_EQ(w.field(wallet, "money_spent"), "45");
    EXPECT_EQ(w.field(second, "money"), "5");
    EXPECT_EQ(w.rt.player_money(), 75);
}

}  // namespace
}  // namespace kr
