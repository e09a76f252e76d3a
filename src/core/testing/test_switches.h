#pragma once
// The single test switches of the tick, in the order test_switches_pass runs
// them. Each does nothing unless its switch is set and its tick has come; a
// switch whose service the engine lacks does nothing.
#include <filesystem>
#include <string>
#include <vector>

#include "core/tick/tick_context.h"

namespace kr {

struct TestSwitchPlan;
class LuaHost;
class EntityRuntime;

// test_switches_scripts.cpp: scripts added to entities and scripts run.
void throw_script_switch(TickContext& t, const TestSwitchPlan& p);     // KR_THROWSCRIPT
void interact_script_switch(TickContext& t, const TestSwitchPlan& p);  // KR_INTERACTSCRIPT
void player_shot_switch(TickContext& t, const TestSwitchPlan& p);      // KR_PLAYERSHOT
void shot_script_switch(TickContext& t, const TestSwitchPlan& p);      // KR_SHOTSCRIPT
void lua_file_switch(TickContext& t, const TestSwitchPlan& p);         // KR_LUA
void perks_switch(TickContext& t, const TestSwitchPlan& p);            // KR_PERKS
void stub_list_switch(TickContext& t);                                 // KR_STUBLIST, KR_MISSING
void test_fx_switch(TickContext& t, const TestSwitchPlan& p);          // KR_TESTFX

// test_switches_logs.cpp: lines about projectiles, the player, the wands and the rigid bodies.
void projectile_log_switch(TickContext& t, const TestSwitchPlan& p);  // KR_PROJLOG
void kill_player_switch(TickContext& t, const TestSwitchPlan& p);     // KR_KILLPLAYER
void energy_log_switch(TickContext& t, const TestSwitchPlan& p);      // KR_ENERGYLOG
void wand_debug_switch(TickContext& t, const TestSwitchPlan& p);      // KR_WANDDBG
// The rigid bodies' lines: KR_JOINTCOUNT, KR_BODYTRACK, KR_BODYLIST.
void body_switches(TickContext& t, const TestSwitchPlan& p);

// KR_PERKS's script: the perk list and the player id go in as the globals
// PERKS_WANT (string) and PLAYER_ID (number), never into the source; then the
// script file runs as chunk "perks". The error text, empty on success.
std::string run_perk_test(LuaHost& lua, const std::filesystem::path& script, const std::string& perks, int player);

// "script error: %s\n" per runtime script error (its first 300 characters), then the errors are cleared.
std::string take_script_errors(EntityRuntime& world);

}  // namespace kr
