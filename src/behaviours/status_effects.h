#pragma once
// The game's status effects: the liquids on a creature's sprite pixels (stains)
// and what it swallowed (ingestion) turned into statuses, and the game-effect
// entities that carry those statuses kept in step with the amounts. The
// statuses come from data/scripts/status_effects/status_list.lua; which
// material stains or feeds which status comes from the material properties.
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "entities/status_state.h"

namespace kr {

class EntityRuntime;
class LuaHost;
class MaterialTable;

// One row of the script's table status_effects; rows sharing an id are the levels of one status.
struct StatusEffectDef {
    std::string id;
    std::string effect_entity;
    std::string ui_name, ui_icon, ui_description;
    bool protects_from_fire = false;
    bool is_harmful = false;
    bool effect_permanent = false;
    bool remove_cells_that_cause_when_activated = false;
    float min_threshold_normalized = 0;
};

// The status data of one material, parsed on first use.
struct MaterialStatuses {
    int liquid_stains = 0;  // a material stains only when this is not 0
    float stain_threshold = 0.01f;
    float shaken_drop_chance = 1;
    std::vector<std::string> stain_statuses;
    std::vector<std::pair<std::string, float>> ingestion_statuses;  // (status, factor), repeats kept
    bool parsed = false;
};

// A stain amount from which a status counts as active.
inline constexpr float kActiveStainAmount = 0.15f;

// The non-empty pieces of the text between the characters of the delimiter set, in order.
std::vector<std::string> split_on_any(std::string_view text, std::string_view delimiters);

class StatusEffects {
public:
    // Loads the rows from status_list.lua run in the host; a missing host or script, or a script that
    // leaves no table status_effects, gives no rows and prints nothing.
    StatusEffects(const MaterialTable& materials, LuaHost* lua, EntityRuntime& world);

    // The last row of the id whose threshold the amount reaches, else its first row; null for an unknown id.
    const StatusEffectDef* find_def(const std::string& id, float normalized) const;
    // The material's status data; an index outside the table gives an empty record.
    const MaterialStatuses& material_statuses(int material);

    void add_ingestion(int entity, int material, double amount);
    // pixels: the world cells of the sprite's opaque pixels; material_at: the material of a cell;
    // whole_body: a material that covers the whole entity this update, 0 for none.
    void update_stains(int entity, int frame, const std::vector<std::pair<int, int>>& pixels,
                       const std::function<int(int x, int y)>& material_at, int whole_body);
    // Starts, keeps and ends the status game effects of each entity in turn; nothing for an entity without a
    // state. The children of all of them are gathered in one walk of the world.
    void sync_game_effects(std::span<const int> entities);
    void sync_game_effects(int entity) { sync_game_effects(std::span<const int>(&entity, 1)); }

    float stain_amount(int entity, const std::string& id) const;
    // The row ids, each once in row order, stained at least 0.15 or with some ingestion.
    std::vector<std::string> active_statuses(int entity) const;
    // The ids with some ingestion, in id order.
    std::vector<std::string> ingested_statuses(int entity) const;
    // Drops the stain of the id and zeroes its ingestion; nothing for an entity without a state.
    void remove_status(int entity, const std::string& id);
    EntityStatusState& state_of(int entity);

    std::vector<StatusEffectDef> defs;
    std::map<int, EntityStatusState> states;

private:
    void load_definitions(LuaHost& lua);
    // (1 - max(0.25, drop chance) x 0.0016)^steps
    float shake_factor(int material, int steps);
    // holders: the entity's live children, in id order.
    void sync_entity_game_effects(int entity, std::vector<int> holders);

    const MaterialTable& materials_;
    EntityRuntime& world_;
    std::vector<MaterialStatuses> material_cache_;
};

}  // namespace kr
