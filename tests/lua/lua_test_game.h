#pragma once
// The demo game's archive with the tests' own scripts, built once per process.
#include <string>

#include "data/wak.h"
#include "lua/lua_host.h"

namespace kr::test {

const Wak& test_wak();
// A scratch folder of this process.
const std::string& scratch_dir();

// A host over the test archive with its own generator record.
struct TestHost {
    explicit TestHost(int32_t world_seed = 0);
    SeedState seed;
    LuaHost host;
};

// Runs a text in _G; fails the test on error.
void run_ok(LuaHost& host, const std::string& code);
// Runs a text in _G and returns the error text (empty on success).
std::string run_error(LuaHost& host, const std::string& code);
double global_number(LuaHost& host, const char* name);
std::string global_string(LuaHost& host, const char* name);
bool global_is_nil(LuaHost& host, const char* name);

}  // namespace kr::test
