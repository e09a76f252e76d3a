// The test switches that give entities scripts, run scripts in the entity
// world's Lua host, load test effects and list the stubbed engine API.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "core/loop/entity_world_state.h"
#include "core/loop/frame_state.h"
#include "core/testing/test_switch_plan.h"
#include "core/testing/test_switches.h"
#include "entities/entity_runtime.h"
#include "entities/entity_state.h"
#include "entities/read_back_record.h"
#include "gpu/ctrl_record.h"
#include "lua/api_registry.h"
#include "lua/lua_host.h"
#include "platform/program_folder.h"

namespace kr {

namespace {

// Attaches scripts to entities, runs script files directly and loads test effects, mostly at a
// fixed tick so that a run can be repeated. The attaching switches go through add_script, which
// leaves the script waiting for its event, while lua_file_switch and run_perk_test execute a file
// at once in the entity world's Lua host. Where a switch needs a group of creatures,
// slot_entities_where picks them by their read-back records. Errors raised inside the world gather
// in its script_errors list, which take_script_errors turns into text and empties.
constexpr size_t kScriptErrorChars = 300;

int tick_of(const TickContext& t) { return t.frame.clock.tick; }

// A LuaComponent with one script field that neither runs when added nor on a period.
void add_script(EntityRuntime& world, int entity, const std::string& field, const std::string& script) {
    const std::map<std::string, std::string> fields = {
        {field, script}, {"execute_on_added", "0"}, {"execute_every_n_frame", "-1"}};
    world.add_component(entity, "LuaComponent", fields);
}

// The slots from 1 whose read-back record passes the test and that have an entity.
template <typename Test>
std::vector<int> slot_entities_where(const TickContext& t, Test test) {
    std::vector<int> out;
    const std::vector<int>& ids = t.entities.slot_entities;
    // Slot 0 is the player's and is left out; callers that want the player use world.player.
    for (uint32_t slot = 1; slot < ids.size(); ++slot) {
        const EntityState* rec = read_back_record(t.reads, slot);
        // The first slot without a record ends the search, so entities in later slots are not
        // looked at.
        if (!rec) break;
        // An id of 0 marks a slot with no entity.
        if (ids[slot] != 0 && test(*rec)) out.push_back(ids[slot]);
    }
    return out;
}

bool read_text_file(const std::filesystem::path& path, std::string& out) {
    // Binary mode keeps the bytes as they are, with no line-end conversion on Windows. An empty
    // file counts as read and gives an empty text.
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

std::string run_perk_test(LuaHost& lua, const std::filesystem::path& script, const std::string& perks, int player) {
    std::string text;
    // The file is read first, so a missing script leaves the globals untouched.
    if (!read_text_file(script, text)) return "cannot read " + script.string();
    // Pushed with its length, the list may hold quotes or zero bytes without being cut or parsed
    // as Lua. lua_setglobal pops the value again, so the stack ends as it began.
    lua_pushlstring(lua.L, perks.data(), perks.size());
    lua_setglobal(lua.L, "PERKS_WANT");
    lua_pushnumber(lua.L, player);
    lua_setglobal(lua.L, "PLAYER_ID");
    std::string error;
    if (lua.run_string(text, "perks", &error)) return {};
    // An empty result means success to the caller, so a failure without a text needs one.
    return error.empty() ? std::string("unknown error") : error;
}

std::string take_script_errors(EntityRuntime& world) {
    std::string out;
    for (const std::string& e : world.script_errors) out += "script error: " + e.substr(0, kScriptErrorChars) + "\n";
    // Cleared after the loop, which still refers to the strings in the list.
    world.clear_script_errors();
    return out;
}

void throw_script_switch(TickContext& t, const TestSwitchPlan& p) {
    if (!p.throw_script || tick_of(t) != 10) return;
    EntityRuntime& world = *t.entities.world;
    // Loops over a copy, so a change to the inventory list while components are added cannot
    // invalidate the loop.
    for (const int item : std::vector<int>(world.inventory_list))
        add_script(world, item, "script_throw_item", *p.throw_script);
}

void interact_script_switch(TickContext& t, const TestSwitchPlan& p) {
    if (!p.interact_script || tick_of(t) != 5) return;
    EntityRuntime& world = *t.entities.world;
    const int id = world.create_entity("test_interactable");
    // Placed on the player's position of this tick; it does not follow the player afterwards.
    world.set_transform(id, t.ctrl[kCtrlPlayerX], t.ctrl[kCtrlPlayerY], 0, 1, 1);
    world.add_component(id, "InteractableComponent", {{"radius", "20"}, {"ui_text", "test text"}});
    add_script(world, id, "script_interacting", *p.interact_script);
}

void player_shot_switch(TickContext& t, const TestSwitchPlan& p) {
    if (!p.player_shot || tick_of(t) != 10) return;
    EntityRuntime& world = *t.entities.world;
    // A player id of 0 means there is no player.
    if (world.player != 0) add_script(world, world.player, "script_shot", *p.player_shot);
}

void shot_script_switch(TickContext& t, const TestSwitchPlan& p) {
    if (!p.shot_script || tick_of(t) != 20) return;
    // The ids are gathered before any script is added, so the count printed below is also correct
    // when it is 0.
    const std::vector<int> shooters = slot_entities_where(t, [](const EntityState& r) { return r.rg.x >= 0; });
    for (const int id : shooters) add_script(*t.entities.world, id, "script_shot", *p.shot_script);
    std::printf("KR_SHOTSCRIPT: %d shooters%c", int(shooters.size()), '\n');
}

void lua_file_switch(TickContext& t, const TestSwitchPlan& p) {
    if (!p.lua_file || !t.entities.lua) return;
    bool due = false;
    // A tick listed twice still runs the file once: 10, 10, 50 gives one run at 10 and one at 50.
    // The file is read anew at each of them.
    for (const int n : p.lua_ticks) due = due || n == tick_of(t);
    if (!due) return;
    std::string text, error;
    if (!read_text_file(*p.lua_file, text))
        error = "cannot read " + *p.lua_file;
    else if (t.entities.lua->run_string(text, "test", &error))
        return;
    std::printf("lua: %s\n", error.c_str());
}

void perks_switch(TickContext& t, const TestSwitchPlan& p) {
    if (!p.perks || tick_of(t) != 10 || !t.entities.lua) return;
    EntityRuntime& world = *t.entities.world;
    // Found from the program's folder, so the working directory does not matter.
    const std::filesystem::path script = program_folder() / "tools" / "perk_test.lua";
    const std::string error = run_perk_test(*t.entities.lua, script, *p.perks, world.player);
    if (!error.empty()) std::printf("perk script: %s\n", error.c_str());
    if (const EntityState* player = read_back_record(t.reads, 0))
        std::printf("player walk %.3f max %.3f jump %.3f gravity %.4f swim %.2f %.2f\n", player->mv.x, player->mv.y,
                    player->mv.z, player->mv.w, player->ex5.x, player->ex5.y);
    // Takes all errors gathered so far, including those from before the perk script, and empties
    // the list so that they are not printed again.
    std::fputs(take_script_errors(world).c_str(), stdout);
}

void stub_list_switch(TickContext& t) {
    if (t.entities.lua) print_api_reports(*t.entities.lua, tick_of(t));
}

void test_fx_switch(TickContext& t, const TestSwitchPlan& p) {
    if (!p.test_fx || tick_of(t) != 100) return;
    EntityRuntime& world = *t.entities.world;
    std::vector<int> parents;
    if (p.test_fx_on_player) {
        if (world.player != 0) parents.push_back(world.player);
    } else {
        parents = slot_entities_where(t, [](const EntityState& r) {
            return r.st.x == int32_t(EntityKind::walker) || r.st.x == int32_t(EntityKind::flyer);
        });
    }
    // The parents were collected beforehand, because loading children adds entities while the loop
    // runs.
    for (const int parent : parents) world.load_entity_as_child(parent, *p.test_fx);
}

}  // namespace kr
