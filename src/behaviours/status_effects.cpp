/*
 * Turns liquid on an entity's pixels and swallowed material into amounts per status, and starts or
 * ends child entities whose game effects carry those statuses. The rows come from a Lua script at
 * construction, and each material's properties are parsed when first asked for. update_stains
 * fades and refreshes the coverage and rebuilds the stain amounts; sync_game_effects reads the
 * amounts it left, drains ingestion and compares the result with the effects already there. Both
 * work on the per-entity record in states, which state_of creates on first use, while the queries
 * at the end only look it up.
 */
#include "behaviours/status_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <unordered_map>

#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "lua/api_args.h"
#include "lua/lua_host.h"

namespace kr {

namespace {

constexpr const char* kStatusList = "data/scripts/status_effects/status_list.lua";
constexpr const char* kStatusEnv = "status_effects";
constexpr const char* kGameEffect = "GameEffectComponent";
// A material whose mean coverage falls below this is dropped; 0.002 equals one fully wet pixel in
// 500.
constexpr float kLeastCoverage = 0.002f;
// Ingestion drains by this much at each sync, so an amount of 1 lasts about 60 syncs.
constexpr float kIngestionPerSync = 1.0f / 60.0f;

// Follows Lua's idea of truth: a missing field is false, but the number 0 is true.
bool truth_field(lua_State* L, int table, const char* name) {
    lua_getfield(L, table, name);
    const bool out = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return out;
}

// Accepts real Lua numbers only; a missing field or a number written as a string gives 0.
float number_field(lua_State* L, int table, const char* name) {
    lua_getfield(L, table, name);
    const float out = lua_type(L, -1) == LUA_TNUMBER ? float(lua_tonumber(L, -1)) : 0.0f;
    lua_pop(L, 1);
    return out;
}

// Ends an effect: "frames" becomes "1" when empty or, read as unsigned, above 1 (an endless -1 too).
void end_effect(ComponentRecord& effect) {
    std::string& frames = effect.fields["frames"];
    // The unsigned cast is what catches -1, which becomes 4294967295; "0" and "1" stay as they
    // are.
    if (frames.empty() || uint32_t(std::strtoll(frames.c_str(), nullptr, 10)) > 1) frames = "1";
}

}  // namespace

std::vector<std::string> split_on_any(std::string_view text, std::string_view delimiters) {
    std::vector<std::string> out;
    size_t start = 0;
    // Runs one step past the end so that the last piece is closed like the others. For "a,,b" the
    // second comma finds i equal to start, so no empty piece is added.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && delimiters.find(text[i]) == std::string_view::npos) continue;
        if (i > start) out.emplace_back(text.substr(start, i - start));
        start = i + 1;
    }
    return out;
}

StatusEffects::StatusEffects(const MaterialTable& materials, LuaHost* lua, EntityRuntime& world)
    : materials_(materials), world_(world) {
    if (lua) load_definitions(*lua);
}

void StatusEffects::load_definitions(LuaHost& lua) {
    // An environment of its own, so the list leaves no globals behind.
    const std::string saved = lua.env;
    lua.env = kStatusEnv;
    std::string error;
    if (lua.run_file(kStatusList, &error)) {
        lua_State* L = lua.L;
        push_env(L, lua);
        lua_getfield(L, -1, "status_effects");
        if (lua_istable(L, -1)) {
            const int list = lua_gettop(L);
            const int n = int(lua_objlen(L, list));
            for (int i = 1; i <= n; ++i) {
                lua_rawgeti(L, list, i);
                if (lua_istable(L, -1)) {
                    const int row = lua_gettop(L);
                    StatusEffectDef d;
                    d.id = table_field_text(L, row, "id");
                    d.effect_entity = table_field_text(L, row, "effect_entity");
                    d.ui_name = table_field_text(L, row, "ui_name");
                    d.ui_icon = table_field_text(L, row, "ui_icon");
                    d.ui_description = table_field_text(L, row, "ui_description");
                    d.protects_from_fire = truth_field(L, row, "protects_from_fire");
                    d.is_harmful = truth_field(L, row, "is_harmful");
                    d.effect_permanent = truth_field(L, row, "effect_permanent");
                    d.remove_cells_that_cause_when_activated =
                        truth_field(L, row, "remove_cells_that_cause_when_activated");
                    d.min_threshold_normalized = number_field(L, row, "min_threshold_normalized");
                    // Rows without an id are skipped, since every lookup goes by id.
                    if (!d.id.empty()) defs.push_back(std::move(d));
                }
                lua_pop(L, 1);
            }
        }
        // Removes the status_effects value, whatever its type, and the environment table pushed
        // before it.
        lua_pop(L, 2);
    }
    // Reached when the script fails too, so the host gets its former environment back either way.
    // The rows hold their own strings by now and don't need the Lua tables.
    lua.drop_env(kStatusEnv);
    lua.env = saved;
}

// The loop does not stop at a match, so rows of one id should rise in threshold. With thresholds
// 0, 0.25 and 0.5, an amount of 0.3 gives the second row. The first row is taken whatever its
// threshold, so a result does not prove that the threshold was reached.
const StatusEffectDef* StatusEffects::find_def(const std::string& id, float normalized) const {
    const StatusEffectDef* found = nullptr;
    for (const StatusEffectDef& d : defs) {
        if (d.id != id) continue;
        if (!found || normalized >= d.min_threshold_normalized) found = &d;
    }
    return found;
}

const MaterialStatuses& StatusEffects::material_statuses(int material) {
    static const MaterialStatuses kNone;
    // Resizing can move the cache, so a reference from an earlier call must not be kept across
    // growth of the material table.
    if (material_cache_.size() < materials_.size()) material_cache_.resize(materials_.size());
    if (material < 0 || size_t(material) >= materials_.size()) return kNone;
    MaterialStatuses& ms = material_cache_[size_t(material)];
    if (ms.parsed) return ms;
    ms.parsed = true;
    const MaterialDef& m = materials_.materials[size_t(material)];
    ms.liquid_stains = std::atoi(m.prop_text("liquid_stains", "0").c_str());
    ms.stain_threshold = float(std::atof(m.prop_text("liquid_sprite_stains_status_threshold", "0.01").c_str()));
    ms.shaken_drop_chance = float(std::atof(m.prop_text("liquid_sprite_stain_shaken_drop_chance", "1").c_str()));
    if (ms.liquid_stains != 0) {
        ms.stain_statuses = split_on_any(m.prop_text("status_effects", ""), ",; ");
        // Adds the ids of the second property to those of the first, without repeating one. Only
        // the text before a colon counts here, so "A:1;B" gives A and B.
        for (const std::string& piece : split_on_any(m.prop_text("status.stains", ""), ";")) {
            const std::string id = piece.substr(0, piece.find(':'));
            if (std::find(ms.stain_statuses.begin(), ms.stain_statuses.end(), id) == ms.stain_statuses.end())
                ms.stain_statuses.push_back(id);
        }
    }
    for (const std::string& piece : split_on_any(m.prop_text("status.ingestion", ""), ";")) {
        const size_t colon = piece.find(':');
        // An ingestion piece needs a factor: "A:0.5" gives A with 0.5, and a bare "A" is passed
        // over.
        if (colon == std::string::npos) continue;
        ms.ingestion_statuses.emplace_back(piece.substr(0, colon), float(std::atof(piece.c_str() + colon + 1)));
    }
    return ms;
}

// Repeated ids in the material add up. An amount of 4 with factor 0.5 adds 2, which takes about
// 120 syncs to drain.
void StatusEffects::add_ingestion(int entity, int material, double amount) {
    EntityStatusState& st = state_of(entity);
    for (const auto& [id, factor] : material_statuses(material).ingestion_statuses)
        st.ingestion[id] += float(amount) * factor;
}

float StatusEffects::shake_factor(int material, int steps) {
    // The floor of 0.25 makes a stain fade even when the material's chance is 0. With a chance of
    // 1 each step keeps 0.9984, so 64 steps keep about 0.90.
    const float chance = std::max(0.25f, material_statuses(material).shaken_drop_chance);
    return std::pow(1.0f - chance * 0.0016f, float(steps));
}

void StatusEffects::update_stains(int entity, int frame, const std::vector<std::pair<int, int>>& pixels,
                                  const std::function<int(int x, int y)>& material_at, int whole_body) {
    EntityStatusState& st = state_of(entity);
    // A second call in the same frame still fades by one step, and a long gap counts as 64 at
    // most: from frame 100 to 400 is 64 steps, not 300.
    const int steps = std::clamp(frame - st.last_update_frame, 1, 64);
    st.last_update_frame = frame;
    const size_t n = pixels.size();
    st.pixel_count = n;

    for (auto& [material, values] : st.pixel_coverage) {
        // Values belong to pixels only by index, so they mean nothing once the count changes and
        // start again from zero. The level in material_levels survives this and fades on its own
        // below.
        if (values.size() != n) values.assign(n, 0.0f);
        const float f = shake_factor(material, steps);
        for (float& v : values) v *= f;
    }
    const auto stains = [this](int material) { return material > 0 && material_statuses(material).liquid_stains != 0; };
    // Without a material_at function no new contact is read, but the fading above still takes
    // place.
    for (size_t i = 0; i < n && material_at; ++i) {
        const int m = material_at(pixels[i].first, pixels[i].second);
        if (!stains(m)) continue;
        // A pixel holds one liquid at a time: touching a new one clears the others at that index
        // before the new one is set to 1.
        for (auto& [other, values] : st.pixel_coverage)
            if (other != m && values.size() > i) values[i] = 0;
        std::vector<float>& mine = st.pixel_coverage[m];
        if (mine.size() != n) mine.assign(n, 0.0f);
        mine[i] = 1;
    }
    // Comes after the single cells so that a material covering the whole body wins over whatever
    // they gave.
    if (stains(whole_body)) {
        for (auto& [other, values] : st.pixel_coverage)
            if (other != whole_body) std::fill(values.begin(), values.end(), 0.0f);
        st.pixel_coverage[whole_body].assign(n, 1.0f);
    }

    std::map<int, float> means;
    for (auto it = st.pixel_coverage.begin(); it != st.pixel_coverage.end();) {
        float sum = 0;
        for (float v : it->second) sum += v;
        const float mean = n == 0 ? 0.0f : sum / float(n);
        // With no pixels every coverage entry is dropped, and the mean above avoids a division by
        // zero.
        if (n == 0 || mean < kLeastCoverage) {
            it = st.pixel_coverage.erase(it);
            continue;
        }
        means[it->first] = mean;
        ++it;
    }
    // A material with no coverage left, for example one washed off by another liquid, keeps its
    // last level and fades from there instead of vanishing at once. Materials still covered take
    // their new mean in the loop that follows.
    for (auto it = st.material_levels.begin(); it != st.material_levels.end();) {
        if (means.count(it->first) == 0) {
            it->second *= shake_factor(it->first, steps);
            if (it->second < kLeastCoverage) {
                it = st.material_levels.erase(it);
                continue;
            }
        }
        ++it;
    }
    for (const auto& [material, mean] : means) st.material_levels[material] = mean;

    // Rebuilt from the levels on every update, so an amount changed elsewhere lasts only until the
    // next one.
    st.stains.clear();
    for (const auto& [material, level] : st.material_levels) {
        const MaterialStatuses& ms = material_statuses(material);
        if (!(level > ms.stain_threshold)) continue;
        for (const std::string& id : ms.stain_statuses) {
            // While a cooldown is above 0 the status gets no stain, and each material that would
            // cause it takes one off. Otherwise levels add up: two materials at 0.1 give 0.2,
            // enough to pass 0.15 together.
            int& cooldown = st.stain_cooldown[id];
            if (cooldown > 0)
                --cooldown;
            else
                st.stains[id] += level;
        }
    }
}

void StatusEffects::sync_game_effects(std::span<const int> entities) {
    std::unordered_map<int, std::vector<int>> children;
    // Only entities with a state get an entry; the rest are skipped in both loops below.
    for (int entity : entities)
        if (states.count(entity)) children.try_emplace(entity);
    if (children.empty()) return;
    for (const auto& [id, e] : world_.entities)
        if (e.alive && e.parent != 0)
            if (const auto it = children.find(e.parent); it != children.end()) it->second.push_back(id);
    for (int entity : entities)
        if (const auto it = children.find(entity); it != children.end())
            sync_entity_game_effects(entity, it->second);
}

void StatusEffects::sync_entity_game_effects(int entity, std::vector<int> holders) {
    const auto found = states.find(entity);
    if (found == states.end()) return;
    EntityStatusState& st = found->second;

    // The ids are copied into a set of their own, so the main loop can erase from stains and
    // ingestion while it runs.
    std::set<std::string> ids;
    for (const auto& [id, amount] : st.stains) ids.insert(id);
    for (const auto& [id, amount] : st.ingestion) ids.insert(id);
    std::map<std::string, std::vector<int>> listed;
    for (int child : holders)
        for (int component : world_.get_components(child, kGameEffect, "", true)) {
            ComponentRecord* c = world_.find_component(component);
            if (!c) continue;
            const std::string& cause = c->fields["causing_status_effect"];
            if (cause.empty()) continue;
            // Brings in a status that may have left both maps, so that its effect can still be
            // ended.
            ids.insert(cause);
            listed[cause].push_back(component);
        }
    // The running effects on the entity and its children, as game_effects_of finds them, gathered once.
    if (world_.is_alive(entity)) holders.push_back(entity);
    std::set<std::string> running;
    for (int holder : holders)
        for (int component : world_.get_components(holder, kGameEffect, "", false))
            if (ComponentRecord* c = world_.find_component(component)) running.insert(c->fields["effect"]);
    const auto present = [&](const char* effect) { return running.count(effect) != 0; };
    // Read once before the loop: an effect started or ended in this pass changes these protections
    // only from the next pass.
    const bool radiation_proof = present("PROTECTION_RADIOACTIVITY");
    const bool iron_stomach = present("IRON_STOMACH");
    const bool poisoning_proof = present("PROTECTION_FOOD_POISONING");

    for (const std::string& id : ids) {
        if (id == "RADIOACTIVE" && radiation_proof) {
            st.stains.erase(id);
            st.ingestion.erase(id);
        }
        // Makes an entry of 0 for an id known only by its stain or its effect. The reference is
        // dead once the entry is erased further down, so later lines use the copies before and
        // after.
        float& amount = st.ingestion[id];
        const float before = amount;
        if (before > 0) {
            // Whether a status drains is read from its row for amount 0, so the answer stays the
            // same at each level. An unknown id drains.
            const StatusEffectDef* base = find_def(id, 0);
            if (!base || !base->effect_permanent) {
                amount -= kIngestionPerSync;
                if (amount <= 0) amount = 0;
            }
        }
        const auto stain_it = st.stains.find(id);
        const float stain = stain_it == st.stains.end() ? 0.0f : stain_it->second;
        const auto previous = st.previous_stains.find(id);
        // Must be read before the next line overwrites the old stain; it shows that a stain has
        // dropped below the active amount since the last sync.
        const bool was_stained = previous != st.previous_stains.end() && previous->second >= kActiveStainAmount;
        st.previous_stains[id] = stain;

        const float after = amount;
        // Thresholds are compared with the amount divided by 60, so an ingestion of 30 reaches a
        // threshold of 0.5. With a stain alone this is the row for 0.
        const StatusEffectDef* level = find_def(id, after / 60.0f);
        // The threshold is tested again because find_def falls back to the first row; the tiny
        // addition absorbs float rounding right at the limit. Iron stomach and the poisoning
        // protection block the ingested share only, and a strong enough stain still activates the
        // status.
        const bool ingested = after > 0 && level && after / 60.0f + 0.000001f >= level->min_threshold_normalized &&
                              (!level->is_harmful || !iron_stomach) && !(id == "FOOD_POISONING" && poisoning_proof);
        const bool active = stain >= kActiveStainAmount || ingested;
        // Nothing is going on now and nothing was before, so effects already there are left to
        // their own frame count.
        if (!(before > 0 || was_stained || stain >= kActiveStainAmount || after > 0)) continue;

        const std::string wanted = level ? level->effect_entity : std::string();
        bool running = false;
        const std::vector<int>& effects = listed[id];
        for (int component : effects) {
            ComponentRecord* c = world_.find_component(component);
            if (!c) continue;
            const auto tmpl = c->fields.find("status_template");
            // An effect is kept only if it came from the entity file of the current level. When
            // the amount crosses a threshold, the old level's effect is ended here and the new one
            // is loaded below in the same pass.
            if (active && !wanted.empty() && tmpl != c->fields.end() && tmpl->second == wanted)
                running = true;
            else
                end_effect(*c);
        }
        if (!active) {
            if (after <= 0 && stain <= 0 && effects.empty()) st.ingestion.erase(id);
            continue;
        }
        if (wanted.empty() || running) continue;
        // Coverage and levels of the causing materials have to go along with the stain, or the
        // next update_stains would build it up again from them.
        if (level->remove_cells_that_cause_when_activated) {
            st.stains.erase(id);
            st.ingestion.erase(id);
            for (auto it = st.material_levels.begin(); it != st.material_levels.end();) {
                const std::vector<std::string>& causes = material_statuses(it->first).stain_statuses;
                if (std::find(causes.begin(), causes.end(), id) == causes.end()) {
                    ++it;
                    continue;
                }
                st.pixel_coverage.erase(it->first);
                it = st.material_levels.erase(it);
            }
        }
        const int carrier = world_.load_entity_as_child(entity, wanted);
        if (carrier == 0) continue;
        for (int component : world_.get_components(carrier, kGameEffect, "", true))
            if (ComponentRecord* c = world_.find_component(component)) {
                // These two marks let the next pass find the effect and match it with its level;
                // without them it would load another carrier each time.
                c->fields["causing_status_effect"] = id;
                c->fields["status_template"] = wanted;
            }
    }
}

float StatusEffects::stain_amount(int entity, const std::string& id) const {
    const auto st = states.find(entity);
    if (st == states.end()) return 0;
    const auto it = st->second.stains.find(id);
    return it == st->second.stains.end() ? 0.0f : it->second;
}

std::vector<std::string> StatusEffects::active_statuses(int entity) const {
    std::vector<std::string> out;
    const auto st = states.find(entity);
    if (st == states.end()) return out;
    // Walks the rows, so an id without a row is not reported here, though ingested_statuses does
    // list it.
    for (const StatusEffectDef& d : defs) {
        if (std::find(out.begin(), out.end(), d.id) != out.end()) continue;
        const auto ing = st->second.ingestion.find(d.id);
        if (stain_amount(entity, d.id) >= kActiveStainAmount || (ing != st->second.ingestion.end() && ing->second > 0))
            out.push_back(d.id);
    }
    return out;
}

std::vector<std::string> StatusEffects::ingested_statuses(int entity) const {
    std::vector<std::string> out;
    const auto st = states.find(entity);
    if (st == states.end()) return out;
    for (const auto& [id, amount] : st->second.ingestion)
        if (amount > 0) out.push_back(id);
    return out;
}

void StatusEffects::remove_status(int entity, const std::string& id) {
    const auto st = states.find(entity);
    if (st == states.end()) return;
    st->second.stains.erase(id);
    // previous_stains is left alone, so the next sync can still see that an active stain is gone
    // and end its effects.
    st->second.ingestion[id] = 0;
}

// Creating the state is also what makes sync_game_effects take notice of the entity. The reference
// stays valid while other entities are added to the map.
EntityStatusState& StatusEffects::state_of(int entity) { return states[entity]; }

}  // namespace kr
