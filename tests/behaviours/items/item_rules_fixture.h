/*
 * Builds a complete world for the pick-up rules from a few in-memory entity files, so a test can
 * spawn items, call a rule and inspect the result. The archive feeds the Lua host and the entity
 * world, and the rules then work on the fixture's own player, pick-up, control and creature state,
 * which tests change between calls. Released items go through the real release routine, while
 * sounds are only recorded as text.
 */
#pragma once
// The item rules over a small archive: an entity world with its Lua host as
// the translation source, a player with an inventory, a recording sound slot
// and the release routine without GPU slots.
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "behaviours/item_pick_up_rules.h"
#include "behaviours/player_control.h"
#include "behaviours/player_inventory.h"
#include "behaviours/player_state.h"
#include "entities/entity_position.h"
#include "entities/entity_test_support.h"
#include "lua/lua_host.h"

namespace kr::test {

// Map merge keeps entries already present, so extra can add files but cannot replace one of the
// four item files under the same path.
inline std::map<std::string, std::string> item_files(std::map<std::string, std::string> extra = {}) {
    std::map<std::string, std::string> files = {
        {"data/e/wand.xml", R"(<Entity><ItemComponent/><AbilityComponent use_gun_script="1"/></Entity>)"},
        {"data/e/card.xml", R"(<Entity><ItemComponent/><ItemActionComponent action_id="SPARK"/></Entity>)"},
        {"data/e/flask.xml", R"(<Entity><ItemComponent item_name="$item_flask"/><MaterialInventoryComponent/></Entity>)"},
        {"data/e/coin.xml", R"(<Entity><ItemComponent/></Entity>)"},
    };
    files.merge(extra);
    return files;
}

// Members are initialised in the order they are declared: the archive must precede the Lua host
// and world that read it, and the rules come last because they refer to the rest. The callbacks
// capture this, so an instance must stay where it was built.
struct ItemRulesWorld {
    explicit ItemRulesWorld(std::map<std::string, std::string> extra = {}) : wak(make_archive(item_files(extra))) {
        player_id = world->create_entity("player");
        world->set_player(player_id);
        world->find_entity(player_id)->x = 100;
        world->find_entity(player_id)->y = 200;
        player.inventory = std::make_unique<PlayerInventory>(*world, nullptr);
    }

    int spawn(const std::string& name) { return world->spawn_from_xml("data/e/" + name + ".xml", 0, 0, 0, false, nullptr); }
    // The item needs an ItemComponent, enabled or not, because front() on an empty list is
    // undefined.
    std::string item_field(int item, const char* field) {
        return world->component_text_or(world->get_components(item, "ItemComponent", "", true).front(), field, "");
    }

    std::unique_ptr<Wak> wak;
    SeedState seed;
    LuaHost lua{*wak, &seed};
    std::unique_ptr<EntityRuntime> world = make_entity_runtime(*wak, lua);
    int player_id = 0;
    PlayerState player;
    PickUpState pick_up;
    PlayerControlState control;
    NpcHeldItems npc_items;
    std::mt19937 rng{99};
    std::map<int, float> spinning;
    // The null stands where the GPU slots would go, so a release here changes only the world and
    // the inventory.
    ReleaseItem release = [this](int item, double x, double y, double vx, double vy) {
        release_item_to_world({*world, nullptr, player, pick_up.logged_items, spinning}, item, x, y, vx, vy);
    };
    std::vector<std::string> sounds;
    ItemRules rules{.world = *world,
                    .player = player,
                    .pick_up = pick_up,
                    .control = control,
                    .npc_items = npc_items,
                    .rng = rng,
                    .release_item_to_world = release,
                    .player_position = [this] { return entity_world_position(*world, ReadBacks{}, player_id); },
                    .play_event = [this](const std::string& event, double x, double y, double volume) {
                        // Coordinates and volume are cut to whole numbers, so a volume of 0.5
                        // would be recorded as 0.
                        sounds.push_back(event + " " + std::to_string(int(x)) + " " + std::to_string(int(y)) + " " +
                                         std::to_string(int(volume)));
                    }};
};

}  // namespace kr::test
