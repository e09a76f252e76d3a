// kr_luarun binds what the engine binds on its host of each kind, so a script
// run through it sees the same names left on the stub.
#include <gtest/gtest.h>

#include <string>

#include "../core/program_run.h"
#include "lua/api_registry.h"

namespace {

TEST(KrLuarun, LeavesTheNamesTheEnginesHostOfTheKindLeaves) {
    const kr::test::ScratchFolder scratch("kr_luarun");
    const std::string archive = (fs::path(KR_TEST_GAME_DIR) / "data" / "data.wak").string();
    struct Case {
        const char* kind;
        kr::LuaHostKind host;
    };
    for (const Case& c : {Case{"entity", kr::LuaHostKind::EntityRuntime}, Case{"mod", kr::LuaHostKind::Mod},
                          Case{"gun", kr::LuaHostKind::Gun}, Case{"chunk", kr::LuaHostKind::ChunkSpawn},
                          Case{"area", kr::LuaHostKind::AreaBuild},
                          Case{"biome-modifier", kr::LuaHostKind::BiomeModifier},
                          Case{"biome-map", kr::LuaHostKind::BiomeMapScript}}) {
        const ProgramRun r = run_program({(fs::path(KR_TEST_BIN_DIR) / "kr_luarun").string(), archive,
                                          "data/scripts/init.lua", "--kind", c.kind},
                                         {}, scratch.path(), {{}, "", 60});
        EXPECT_EQ(r.exit_code, 0) << c.kind << r.out << r.err;
        EXPECT_NE(r.out.find("result: ok\n"), std::string::npos) << c.kind << r.out;
        const size_t left = kr::stub_names_when_complete(c.host).size();
        EXPECT_NE(r.out.find("unimplemented: " + std::to_string(left) + "\n"), std::string::npos)
            << c.kind << ": " << r.out;
    }
    EXPECT_EQ(kr::stub_names_when_complete(kr::LuaHostKind::EntityRuntime).size(), 58u);
}

}  // namespace
