#pragma once
// The host of the game's gun.lua: a Lua state of its own over the engine's
// entity world, the game's spell actions, and the equipped wand's fire and
// reload frames. One for the player, one for every creature that casts.
// Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lua/seed_state.h"
#include "spells/shot.h"

namespace kr {

class Wak;
class EntityRuntime;
class LuaHost;

struct ActionInfo {
    std::string id;
    std::string name;
    std::string description;
    std::string sprite;  // image path
    int32_t type = 0;
    double mana = 0;
    int32_t max_uses = -1;  // -1: unlimited
    bool never_unlimited = false;
};

struct WandCard {
    int32_t entity = 0;
    std::string action_id;
    bool permanently_attached = false;
};

class GunRuntime {
public:
    // Never throws for a script problem: see ready() and error().
    GunRuntime(const Wak& archive, EntityRuntime& world);
    ~GunRuntime();
    GunRuntime(const GunRuntime&) = delete;
    GunRuntime& operator=(const GunRuntime&) = delete;

    void set_world_seed(int32_t seed);
    bool ready() const { return ready_; }
    const std::string& error() const { return error_; }

    const ActionInfo* find_action(const std::string& id);
    std::vector<const ActionInfo*> action_list();

    int32_t equipped_wand() const { return equipped_wand_; }
    // Equips the wand (0 unequips); false when it cannot be equipped or its equip text failed.
    bool equip(int32_t wand);
    // True when a cast was attempted; the result then holds what happened, its error included.
    // Every cast seeds the gun state's generator from the world seed, the frame and the wand.
    bool fire(int32_t frame, ShotResult& result);
    // Moves the next-fire and reload-end frames one frame earlier where they lie after the frame.
    void hasten_one_frame(int32_t frame);

    double mana();
    double mana_max();
    int32_t frames_until_next_fire(int32_t frame) const;
    int32_t frames_until_reloaded(int32_t frame) const;
    int32_t next_fire_frame() const { return next_fire_frame_; }
    int32_t reload_end_frame() const { return reload_end_frame_; }

    std::vector<WandCard> wand_cards(int32_t wand);
    int32_t card_uses_remaining(int32_t card);
    int32_t card_slot_x(int32_t card);
    int32_t ability_component(int32_t entity);
    double ability_value(int32_t entity, const std::string& field, double fallback);

    LuaHost& lua() { return *lua_; }
    EntityRuntime& world() { return world_; }
    const std::vector<std::string>& field_names() const { return field_names_; }
    // The positions of the field names in name order, equal names in list order.
    const std::vector<size_t>& field_order() const { return field_order_; }
    // No name is listed twice.
    bool field_names_distinct() const { return field_names_distinct_; }

    // The state the gun functions of gun.lua build while fire() runs (lua_api_gun.cpp).
    struct OpenProjectile {
        Shot* shot = nullptr;  // the shot that holds the entry
        size_t index = 0;      // its position in that shot's projectiles
    };
    ShotResult* current_result = nullptr;
    std::vector<Shot*> payload_stack;
    std::vector<OpenProjectile> projectile_stack;

private:
    void load_actions();

    std::vector<std::string> field_names_;
    std::vector<size_t> field_order_;
    bool field_names_distinct_ = true;
    EntityRuntime& world_;
    SeedState seed_;
    std::unique_ptr<LuaHost> lua_;
    bool ready_ = false;
    std::string error_;
    int32_t equipped_wand_ = 0;
    int32_t next_fire_frame_ = 0;
    int32_t reload_end_frame_ = 0;
    std::map<std::string, ActionInfo> actions_;
    bool actions_loaded_ = false;
};

}  // namespace kr
