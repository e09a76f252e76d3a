/*
 * Casts wands by running the game's gun.lua in a Lua host of its own. The constructor binds the
 * API, runs the script and wraps its actions, and sets ready_ only when all of that worked;
 * without it no wand can be equipped or fired. Equipping turns the wand's components into a Lua
 * chunk that fills the script's deck. Firing then calls the script's shot functions while
 * current_result and the two stacks refer to the caller's result. Mana is read from the ability
 * component before the cast and written back after it, and two frame thresholds hold back the next
 * cast.
 */
#include "spells/gun_runtime.h"

#include <lua.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <regex>
#include <string>
#include <utility>

#include "data/wak.h"
#include "entities/entity_runtime.h"
#include "entities/lua_api_families.h"
#include "lua/api_args.h"
#include "lua/api_registry.h"
#include "lua/game_script_calls.h"
#include "lua/lua_host.h"
#include "spells/gun_api_table.h"

namespace kr {

namespace {

constexpr const char* kGeneratedFile = "data/scripts/gun/gunaction_generated.lua";
constexpr const char* kGunFile = "data/scripts/gun/gun.lua";

// Wraps every action so that it reports its id before its own function runs.
constexpr const char* kActionWrapper =
    "for _, a in ipairs(actions) do local f, id = a.action, a.id; if type(f) == 'function' then a.action = "
    "function(...) KrActionEvaluated(id); return f(...) end end end";

// The parameter names of ConfigGunActionInfo_ReadToLua, blanks removed, empty pieces dropped.
std::vector<std::string> read_field_names(const Wak& archive) {
    std::vector<uint8_t> bytes;
    // An empty list stands for failure; the constructor turns it into its error text.
    if (!archive.read(kGeneratedFile, bytes)) return {};
    const std::string text(bytes.begin(), bytes.end());
    // Captures everything up to the first closing parenthesis. Static, so the pattern is compiled
    // only once.
    static const std::regex signature("function ConfigGunActionInfo_ReadToLua\\(([^)]*)\\)");
    std::smatch match;
    if (!std::regex_search(text, match, signature)) return {};
    std::vector<std::string> names;
    for (std::string piece : split_string(match[1].str(), ',')) {
        std::erase_if(piece, [](char ch) { return std::isspace(static_cast<unsigned char>(ch)) != 0; });
        if (!piece.empty()) names.push_back(std::move(piece));
    }
    return names;
}

// The leading decimal integer of a text, 0 when it has none; clamped to 32 bits.
int32_t leading_int(const std::string& text) {
    // Parsing stops at the first character that is not a digit, so "12.7" gives 12 and "-3x" gives
    // -3.
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    return int32_t(std::clamp<long long>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// frame + frames without leaving the 32-bit range.
int32_t frame_after(int32_t frame, int32_t frames) {
    // The sum is made in 64 bits because adding two 32-bit frames could overflow before the cap is
    // applied.
    return int32_t(std::min<int64_t>(int64_t(frame) + frames, std::numeric_limits<int32_t>::max()));
}

// Target 130 at frame 100 gives 30; a target already passed gives 0, not a negative count.
int32_t frames_until(int32_t target, int32_t frame) {
    return int32_t(std::clamp<int64_t>(int64_t(target) - frame, 0, std::numeric_limits<int32_t>::max()));
}

// A text as a Lua string literal in double quotes, read back as exactly one string.
std::string lua_string_literal(const std::string& text) {
    std::string out = "\"";
    for (char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (std::iscntrl(byte)) {
            char escape[8];
            // Lua reads up to three digits after the backslash, so the escape is padded to three.
            // A newline followed by "5" becomes \0105 and reads back correctly, while a short \105
            // would be taken as one character.
            std::snprintf(escape, sizeof escape, "\\%03u", unsigned(byte));
            out += escape;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// A real number as a default-formatted stream writes it; a value that is not
// finite is written as the fallback, since Lua reads "nan" or "inf" as a name.
std::string real_text(double v, double fallback) {
    char buf[32];
    // Keeps six significant digits: 0.1234567 is written as 0.123457.
    std::snprintf(buf, sizeof buf, "%g", std::isfinite(v) ? v : fallback);
    return buf;
}

// Pushes the field of the table at the index, without metamethods.
void push_raw_field(lua_State* L, int table, const char* name) {
    // The table index must be absolute or a pseudo-index: this push moves what a negative index
    // would refer to. The value stays on the stack for the caller to pop.
    lua_pushstring(L, name);
    lua_rawget(L, table);
}

// The text of a string or number field; "" otherwise.
std::string raw_text_field(lua_State* L, int table, const char* name) {
    push_raw_field(L, table, name);
    std::string out;
    // True for numbers too. The conversion changes only the copy on the stack, and the text is
    // copied out before the pop, after which Lua may free it.
    if (lua_isstring(L, -1)) {
        size_t len = 0;
        const char* s = lua_tolstring(L, -1, &len);
        out.assign(s, len);
    }
    lua_pop(L, 1);
    return out;
}

// The number field, or the fallback when it is not a number.
double raw_number_field(lua_State* L, int table, const char* name, double fallback) {
    push_raw_field(L, table, name);
    // Tests the exact type, so a numeric string such as "5" yields the fallback.
    const double v = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : fallback;
    lua_pop(L, 1);
    return v;
}

bool raw_truthy_field(lua_State* L, int table, const char* name) {
    push_raw_field(L, table, name);
    const bool v = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return v;
}

const std::string kSlotX = "inventory_slot.x";
const std::string kPermanentlyAttached = "permanently_attached";
const std::string kUsesRemaining = "uses_remaining";
const std::string kActionId = "action_id";
// Gives the lookups below something lasting to return by reference when there is no text. Their
// other results point into a component's fields and must be used before that field changes.
const std::string kEmpty;

// The field's own text of a component; "" when the component or the field is missing.
const std::string& own_text(EntityRuntime& world, int component, const std::string& field) {
    const ComponentRecord* c = world.find_component(component);
    if (!c) return kEmpty;
    auto it = c->fields.find(field);
    return it == c->fields.end() ? kEmpty : it->second;
}

// The field's own text in the first of the components that holds it non-empty; "" when none does.
const std::string& first_own_text(EntityRuntime& world, const std::vector<int>& components, const std::string& field) {
    for (int id : components)
        if (const std::string& text = own_text(world, id, field); !text.empty()) return text;
    return kEmpty;
}

// Whether any of the components holds the field as exactly "1".
bool any_own_flag(EntityRuntime& world, const std::vector<int>& components, const std::string& field) {
    for (int id : components)
        if (own_text(world, id, field) == "1") return true;
    return false;
}

}  // namespace

// The Lua host keeps a pointer to seed_, so later writes to that member reach it without another
// call. The order of the steps matters: the API is bound before gun.lua runs, and ready_ is set
// last, so an early return leaves the runtime unable to cast.
GunRuntime::GunRuntime(const Wak& archive, EntityRuntime& world)
    : world_(world), lua_(std::make_unique<LuaHost>(archive, &seed_)) {
    lua_->world = &world_;
    lua_->gun = this;
    field_names_ = read_field_names(archive);
    field_order_.resize(field_names_.size());
    // Sorts indices rather than names, so the parameter order in field_names_ is kept: names c, a,
    // b give the order 1, 2, 0.
    std::iota(field_order_.begin(), field_order_.end(), size_t(0));
    std::stable_sort(field_order_.begin(), field_order_.end(),
                     [&](size_t a, size_t b) { return field_names_[a] < field_names_[b]; });
    // After sorting, equal names are neighbours, so one pass over adjacent pairs finds a repeated
    // name.
    field_names_distinct_ = std::adjacent_find(field_order_.begin(), field_order_.end(), [&](size_t a, size_t b) {
                                return field_names_[a] == field_names_[b];
                            }) == field_order_.end();
    bind_entity_families(*lua_, LuaHostKind::Gun);
    bind_api(*lua_, LuaHostKind::Gun, ApiFamily::Gun, gun_api());
    if (field_names_.empty()) {
        error_ = "cannot read the RegisterGunAction field list";
        return;
    }
    if (!run_game_file(*lua_, kGunFile, &error_)) return;
    // Must follow gun.lua, because the wrapper walks the actions table as it stands at that
    // moment; an action added later would not report its id.
    if (!run_game_string(*lua_, kActionWrapper, "evaluated", &error_)) return;
    ready_ = true;
}

GunRuntime::~GunRuntime() = default;

void GunRuntime::set_world_seed(int32_t seed) { seed_.world_seed = seed; }

// Copies the script's actions table into actions_ on first use. The flag is set before reading, so
// a missing table leaves the map empty and is not tried again. The stack top is restored at the
// end.
void GunRuntime::load_actions() {
    if (!ready_ || actions_loaded_) return;
    actions_loaded_ = true;
    lua_State* L = lua_->L;
    const int top = lua_gettop(L);
    push_raw_field(L, LUA_GLOBALSINDEX, "actions");
    if (lua_istable(L, -1)) {
        const int table = lua_gettop(L);
        const int n = int(lua_objlen(L, table));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, table, i);
            const int row = lua_gettop(L);
            if (lua_istable(L, row)) {
                ActionInfo info;
                info.id = raw_text_field(L, row, "id");
                info.name = raw_text_field(L, row, "name");
                info.sprite = raw_text_field(L, row, "sprite");
                info.description = raw_text_field(L, row, "description");
                info.type = trunc_to_i32(raw_number_field(L, row, "type", 0));
                info.mana = raw_number_field(L, row, "mana", 0);
                info.max_uses = trunc_to_i32(raw_number_field(L, row, "max_uses", -1));
                info.never_unlimited = raw_truthy_field(L, row, "never_unlimited");
                // When two rows share an id, the later one replaces the earlier.
                actions_.insert_or_assign(info.id, std::move(info));
            }
            // Drops the row and keeps the table on top for the next index.
            lua_settop(L, table);
        }
    }
    lua_settop(L, top);
}

// Tries the id as written, then in upper case, so "bomb" also finds "BOMB". The pointer refers
// into actions_, which is filled once; null means neither spelling is known.
const ActionInfo* GunRuntime::find_action(const std::string& id) {
    load_actions();
    if (auto it = actions_.find(id); it != actions_.end()) return &it->second;
    std::string upper = id;
    for (char& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    if (auto it = actions_.find(upper); it != actions_.end()) return &it->second;
    return nullptr;
}

std::vector<const ActionInfo*> GunRuntime::action_list() {
    load_actions();
    std::vector<const ActionInfo*> out;
    out.reserve(actions_.size());
    for (const auto& [id, info] : actions_) out.push_back(&info);
    return out;
}

// Returns the first ability component, or 0 when the entity has none; callers take 0 as "not a
// wand".
int32_t GunRuntime::ability_component(int32_t entity) {
    const std::vector<int> ids = world_.get_components(entity, "AbilityComponent", "", true);
    return ids.empty() ? 0 : ids.front();
}

double GunRuntime::ability_value(int32_t entity, const std::string& field, double fallback) {
    const int32_t ability = ability_component(entity);
    if (ability == 0) return fallback;
    const LVal v = world_.get_component_value(ability, field, false);
    // Only non-empty text counts as a value. Text that is not a number passes this test and reads
    // as 0, not as the fallback.
    if (v.type != 3 || v.str_value.empty()) return fallback;
    return std::atof(v.str_value.c_str());
}

int32_t GunRuntime::card_slot_x(int32_t card) {
    return leading_int(first_own_text(world_, world_.get_components(card, "ItemComponent", "", true), kSlotX));
}

// Collects the wand's children that have an action component and a non-empty id, then orders them.
// Both equip and fire rely on this order for the deck and the permanent cards.
std::vector<WandCard> GunRuntime::wand_cards(int32_t wand) {
    struct Placed {
        int32_t slot;
        WandCard card;
    };
    std::vector<Placed> placed;
    std::vector<int> actions;
    std::vector<int> items;
    for (int child : world_.get_children(wand)) {
        world_.get_components(actions, child, "ItemActionComponent", "", true);
        if (actions.empty()) continue;
        WandCard card;
        card.entity = child;
        LVal id = world_.get_component_value(actions.front(), kActionId, false);
        if (id.type == 3) card.action_id = std::move(id.str_value);
        // Replaces the id with the spelling in the actions table, since the lookup also accepts
        // other letter case. An unknown id is kept as it is.
        if (const ActionInfo* info = find_action(card.action_id)) card.action_id = info->id;
        if (card.action_id.empty()) continue;
        world_.get_components(items, child, "ItemComponent", "", true);
        const LVal attached = world_.get_component_value(actions.front(), kPermanentlyAttached, false);
        // The flag may sit on the action component or on an item component; either is enough.
        card.permanently_attached =
            (attached.type == 3 && attached.str_value == "1") || any_own_flag(world_, items, kPermanentlyAttached);
        placed.push_back({leading_int(first_own_text(world_, items, kSlotX)), std::move(card)});
    }
    // Permanently attached cards first, then by slot, then by entity.
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        if (a.card.permanently_attached != b.card.permanently_attached) return a.card.permanently_attached;
        // The entity breaks ties between equal slots, because std::sort does not keep the order of
        // equal elements.
        return a.slot != b.slot ? a.slot < b.slot : a.card.entity < b.card.entity;
    });
    std::vector<WandCard> cards;
    cards.reserve(placed.size());
    for (Placed& p : placed) cards.push_back(std::move(p.card));
    return cards;
}

// Asks three sources in turn: the infinite spells perk, the card's own count, then the action's
// maximum. With a maximum of 3, a card holding "1" gives 1 and a card without a count gives 3. The
// result is -1 under the perk, or when no source has a number.
int32_t GunRuntime::card_uses_remaining(int32_t card) {
    const std::vector<int> actions = world_.get_components(card, "ItemActionComponent", "", true);
    if (actions.empty()) return -1;
    const ActionInfo* info = find_action(own_text(world_, actions.front(), kActionId));
    const std::vector<int> states = world_.get_components(world_.world_state_entity(), "WorldStateComponent", "", true);
    // The perk is passed over for actions marked never_unlimited and for ids the actions table
    // lacks; those go on to the card's own count.
    if (any_own_flag(world_, states, "perk_infinite_spells") && info && !info->never_unlimited) return -1;
    const std::string& uses =
        first_own_text(world_, world_.get_components(card, "ItemComponent", "", true), kUsesRemaining);
    if (!uses.empty()) return leading_int(uses);
    return info ? info->max_uses : -1;
}

// Builds one Lua chunk with the gun's settings and its deck and runs it. Wand 0 only clears the
// equipped wand. On failure the equipped wand and both thresholds keep their earlier values.
bool GunRuntime::equip(int32_t wand) {
    if (wand == 0) {
        equipped_wand_ = 0;
        return true;
    }
    if (!ready_ || !world_.is_alive(wand) || ability_component(wand) == 0) return false;
    auto whole = [&](const char* field, double fallback) {
        return std::to_string(trunc_to_i32(ability_value(wand, field, fallback)));
    };
    auto real = [&](const char* field, double fallback) {
        return real_text(ability_value(wand, field, fallback), fallback);
    };
    std::string text = "gun = {}; ConfigGun_Init(gun)\n";
    text += "gun.actions_per_round = " + whole("gun_config.actions_per_round", 1) + "\n";
    text += "gun.shuffle_deck_when_empty = ";
    text += ability_value(wand, "gun_config.shuffle_deck_when_empty", 0) != 0 ? "true\n" : "false\n";
    text += "gun.reload_time = " + whole("gun_config.reload_time", 40) + "\n";
    text += "gun.deck_capacity = " + whole("gun_config.deck_capacity", 2) + "\n";
    text += "state_from_game = {}; ConfigGunActionInfo_Init(state_from_game)\n";
    text += "state_from_game.fire_rate_wait = " + whole("gunaction_config.fire_rate_wait", 0) + "\n";
    text += "state_from_game.spread_degrees = " + real("gunaction_config.spread_degrees", 0) + "\n";
    text += "state_from_game.speed_multiplier = " + real("gunaction_config.speed_multiplier", 1) + "\n";
    text += "_clear_deck(false)\n";
    for (const WandCard& card : wand_cards(wand)) {
        // Permanent cards stay out of the deck; fire plays them by themselves on each cast.
        if (card.permanently_attached) continue;
        text += "_add_card_to_deck(" + lua_string_literal(card.action_id) + ", " + std::to_string(card.entity) + ", " +
                std::to_string(card_uses_remaining(card.entity)) + ", true)\n";
    }
    std::string error;
    if (!run_game_string(*lua_, text, "equip", &error)) {
        std::fprintf(stderr, "gun equip: %s\n", error.c_str());
        return false;
    }
    equipped_wand_ = wand;
    // A newly equipped wand starts with no wait and no reload left over from the one before.
    next_fire_frame_ = 0;
    reload_end_frame_ = 0;
    return true;
}

// False means no cast was started and the result is untouched. True means the result was replaced,
// even when the script failed; then result.error is set and neither the mana nor the thresholds
// change.
bool GunRuntime::fire(int32_t frame, ShotResult& result) {
    if (!ready_ || equipped_wand_ == 0 || !world_.is_alive(equipped_wand_)) return false;
    if (frame < next_fire_frame_ || frame < reload_end_frame_) return false;
    const int32_t wand = equipped_wand_;
    const int32_t ability = ability_component(wand);
    const double mana_before = ability_value(wand, "mana", 0);
    const std::vector<WandCard> cards = wand_cards(wand);

    // Room for a root entry a card is taken before the previous result is released: asked for after
    // it, the large block makes the allocator first merge the many small blocks just freed, which the
    // cast then allocates again one by one.
    ShotResult fresh;
    fresh.shot.projectiles.reserve(cards.size());
    result = std::move(fresh);
    result.card_count = int32_t(cards.size());
    current_result = &result;
    // The root payload is the shot inside the caller's result, so this must come after the move
    // above has put the fresh result in place.
    payload_stack.assign(1, &result.shot);
    projectile_stack.clear();

    // The generator is started afresh for every cast from the world seed, the frame and the wand: a
    // record that was never seeded sits at state 0, outside the generator's range, where every draw
    // is 1.0 and Random(1, n) gives n + 1. Scripts may still reseed it during the cast.
    procedural_seed(seed_.state, seed_.world_seed, double(frame), double(wand));

    LVal can_reload;
    can_reload.type = 1;
    can_reload.bool_value = true;
    std::string error;
    bool ok = call_game_function(*lua_, "_start_shot", {LVal::number(mana_before)}, &error);
    if (ok) {
        for (const WandCard& card : cards) {
            if (!card.permanently_attached) continue;
            // An error in one permanent card is dropped, and the cast goes on with the next card.
            std::string ignored;
            call_game_function(*lua_, "_play_permanent_card", {LVal::string(std::string(card.action_id))}, &ignored);
        }
        // The reload step runs only if the draw succeeded, and the first error is the one
        // reported.
        ok = call_game_function(*lua_, "_draw_actions_for_shot", {can_reload}, &error) &&
             call_game_function(*lua_, "_handle_reload", {}, &error);
    }

    // Cleared before the error return as well, since the result belongs to the caller and the
    // pointers must not outlive this call.
    current_result = nullptr;
    payload_stack.clear();
    projectile_stack.clear();

    if (!ok) {
        result.error = std::move(error);
        return true;
    }
    lua_State* L = lua_->L;
    push_raw_field(L, LUA_GLOBALSINDEX, "mana");
    // The script keeps the mana in a global while it casts; if that is no longer a number, the
    // value from before the cast is written back.
    result.mana = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : mana_before;
    lua_pop(L, 1);
    if (ability != 0) world_.set_component_value(ability, "mana", LVal::number(result.mana));
    // At least one frame must pass, so a wait of 0 or below still blocks a second cast in the same
    // frame.
    const int32_t wait = std::max(trunc_to_i32(result.shot.number("fire_rate_wait", 0)), 1);
    next_fire_frame_ = frame_after(frame, wait);
    if (result.reload_frames > 0) {
        reload_end_frame_ = frame_after(frame, result.reload_frames);
        // At frame 100, a wait of 10 and a reload of 40 first give 110, then raise it to 140.
        // Without a reload the old reload threshold stays, already reached.
        next_fire_frame_ = std::max(next_fire_frame_, reload_end_frame_);
    }
    return true;
}

// Brings each threshold that is still ahead one frame closer: at frame 100, 110 becomes 109. One
// already reached is left alone.
void GunRuntime::hasten_one_frame(int32_t frame) {
    if (next_fire_frame_ > frame) --next_fire_frame_;
    if (reload_end_frame_ > frame) --reload_end_frame_;
}

// Read from the component on each call, so mana recharged between casts shows up at once.
double GunRuntime::mana() { return equipped_wand_ == 0 ? 0 : ability_value(equipped_wand_, "mana", 0); }

double GunRuntime::mana_max() { return equipped_wand_ == 0 ? 0 : ability_value(equipped_wand_, "mana_max", 0); }

int32_t GunRuntime::frames_until_next_fire(int32_t frame) const { return frames_until(next_fire_frame_, frame); }

int32_t GunRuntime::frames_until_reloaded(int32_t frame) const { return frames_until(reload_end_frame_, frame); }

}  // namespace kr
