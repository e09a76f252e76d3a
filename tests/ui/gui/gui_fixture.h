#pragma once
// An entity world's Lua host with the scripts' GUI bound, a mouse and buttons
// the test moves and presses, and the frame counter.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "entities/entity_runtime.h"
#include "entities/entity_test_support.h"
#include "entities/game_values/game_values_host.h"
#include "lua/lua_host.h"
#include "ui/gui_api_table.h"
#include "ui/script_gui.h"

namespace kr::test {

struct GuiFixture : ::testing::Test {
    std::unique_ptr<Wak> wak;
    SeedState seed;
    std::unique_ptr<LuaHost> host;
    std::unique_ptr<EntityRuntime> rt;
    double mouse_x = -1, mouse_y = -1;
    std::set<std::pair<int, int>> buttons;  // (button, mode) that answer true
    int gui = 0;                            // a fresh object of this test

    explicit GuiFixture(std::map<std::string, std::string> files = {}) {
        files.emplace("data/scripts/empty.lua", "");
        files.emplace("data/translations/common.csv", ",en,de,\nkr_hello,Hello there,Hallo,\n");
        wak = make_archive(files);
        host = std::make_unique<LuaHost>(*wak, &seed);
        rt = make_entity_runtime(*wak, *host);
        bind_api(*host, LuaHostKind::EntityRuntime, ApiFamily::Game, gui_api());
        rt->hooks.mouse_screen_pos = [this](double& x, double& y) {
            x = mouse_x;
            y = mouse_y;
        };
        rt->hooks.mouse_button_state = [this](int button, int mode) { return buttons.count({button, mode}) > 0; };
        gui = create_script_gui();
        exec("g = " + std::to_string(gui));
    }

    ScriptGui& object() { return script_gui_registry().objects.at(gui); }
    const std::vector<GuiDrawItem>& items() { return object().items; }

    std::string run(const std::string& calls) { return lua_results(*host, calls); }
    void exec(const std::string& statements) { lua_exec(*host, statements); }
    void press(int button) { buttons = {{button, 0}, {button, 1}}; }
};

}  // namespace kr::test
