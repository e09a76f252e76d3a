#pragma once
// A game folder of the tests' own, next to a folder outside it: the test
// archive with loose mods/ files written by each test, a host over it, and
// helpers that run a text as a mod's file or as the game's.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../scratch_folder.h"
#include "../text_file.h"
#include "data/wak.h"
#include "lua/lua_host.h"
#include "lua_test_game.h"

namespace kr::test {

struct HostileGame {
    ScratchFolder root{"kr_sandbox"};
    std::filesystem::path game = root / "game";
    std::filesystem::path outside = root / "outside";
    std::filesystem::path markers = root / "markers";
    std::unique_ptr<Wak> wak;
    SeedState seed{0, 0};
    std::unique_ptr<LuaHost> host;
    static int& files_written() {
        static int n = 0;
        return n;
    }

    HostileGame() {
        std::filesystem::create_directories(game / "mods");
        std::filesystem::create_directories(outside);
        std::filesystem::create_directories(markers);
        write_text_file(outside / "evil.lua", "KR_EVIL_RAN = true");
        write_text_file(outside / "secret.txt", "secret");
        wak = std::make_unique<Wak>(test_wak().path);
        wak->set_loose_root(game);
        host = std::make_unique<LuaHost>(*wak, &seed);
        run_ok(*host, "KR_MARK = '" + (markers / "").string() + "' KR_OUTSIDE = '" + outside.string() + "'");
    }

    // Writes a new file mods/<mod>/files/<name>_<n>.lua and runs it in the
    // mod's "init:" environment. The number is new in the process, whose
    // script caches outlive each game.
    bool run_mod_text(const std::string& mod, const std::string& name, const std::string& code,
                      std::string* error = nullptr) {
        const std::string path = "mods/" + mod + "/files/" + name + "_" + std::to_string(files_written()++) + ".lua";
        write_text_file(game / path, code);
        const std::string saved = host->env;
        host->env = "init:" + mod;
        std::string e;
        const bool ok = host->run_file(path, &e);
        host->env = saved;
        if (error) *error = e;
        return ok;
    }

    // The value of a name as the environment sees it, as text: a string or
    // number as Lua writes it, "true", "false", "nil", else the type's name.
    std::string seen(const std::string& env, const std::string& name) {
        const std::string saved = host->env;
        host->env = env;
        push_named_function(host->L, *host, name, false);
        host->env = saved;
        const char* s = lua_tostring(host->L, -1);
        std::string out = s                            ? s
                          : lua_isboolean(host->L, -1) ? (lua_toboolean(host->L, -1) ? "true" : "false")
                                                       : luaL_typename(host->L, -1);
        lua_pop(host->L, 1);
        return out;
    }

    size_t marker_count() const {
        size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(markers)) ++n;
        return n;
    }
};

}  // namespace kr::test
