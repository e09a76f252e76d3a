// The native magic-shield run against the demo game's shield script in Lua.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "data/fnv_hash.h"
#include "data/wak.h"
#include "entities/entity_runtime.h"
#include "entities/lua_api_families.h"
#include "entities/magic_shield_digests.h"
#include "lua/lua_host.h"
#include "lua/script_loading.h"

namespace kr {
namespace {

std::filesystem::path demo_wak() { return std::filesystem::path(KR_TEST_GAME_DIR) / "data" / "data.wak"; }

// The demo game's archive with an entity world running its scripts in a host
// bound the way the engine binds the entity world's host.
struct ShieldWorld {
    Wak wak{demo_wak()};
    SeedState seed;
    LuaHost host{wak, &seed};
    std::unique_ptr<EntityRuntime> rt;

    ShieldWorld() {
        bind_entity_families(host, LuaHostKind::EntityRuntime);
        rt = make_entity_runtime(wak, host);
    }
    int entity_at(double x, double y) {
        const int e = rt->create_entity("");
        rt->set_transform(e, x, y, 0, 1, 1);
        return e;
    }
    // A shield part with its three storages and the LuaComponent that runs the script.
    int part(const std::string& angle, const std::string& rot, const std::string& owner) {
        const int e = entity_at(0, 0);
        rt->create_component(e, "VariableStorageComponent", {{"name", "angle"}, {"value_float", angle}});
        rt->create_component(e, "VariableStorageComponent", {{"name", "rot"}, {"value_int", rot}});
        rt->create_component(e, "VariableStorageComponent", {{"name", "owner"}, {"value_int", owner}});
        rt->create_component(e, "LuaComponent", {{"script_source_file", kMagicShieldScript}});
        return e;
    }
    bool run(int part) {
        const int lua = rt->get_components(part, "LuaComponent", "", true).at(0);
        return rt->run_script(part, lua, kMagicShieldScript, "", {});
    }
    std::string angle_text(int part) {
        const int c = rt->get_components(part, "VariableStorageComponent", "", true).at(0);
        return rt->find_component(c)->fields["value_float"];
    }
    std::string errors() const { return rt->script_errors.empty() ? "" : rt->script_errors.back(); }
};

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

std::string file_text(Wak& wak, const char* path) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(wak.read(path, bytes)) << path;
    return {bytes.begin(), bytes.end()};
}

TEST(EntityRuntimeShield, DigestsMatchTheDemoFiles) {
    Wak wak{demo_wak()};
    for (auto [path, expected] : {std::pair{kMagicShieldScript, kMagicShieldScriptDigest},
                                  std::pair{kMagicShieldUtilities, kMagicShieldUtilitiesDigest}}) {
        uint64_t h = kFnvOffsetBasis;
        for (char c : file_text(wak, path)) {
            if (c == '\r') continue;
            h = fnv1a64(&c, 1, h);
        }
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%016llxull", static_cast<unsigned long long>(h));
        EXPECT_EQ(h, expected) << path << " now hashes to " << hex;
    }
}

TEST(EntityRuntimeShield, FirstRunInLuaThenNative) {
    ShieldWorld w;
    const int owner = w.entity_at(100, 50);
    const int p = w.part("1.0", "2", std::to_string(owner));
    w.rt->set_transform(p, 0, 0, 0.5, 2, 3);
    ASSERT_TRUE(w.run(p)) << w.errors();
    EXPECT_EQ(w.rt->native_script_runs, 0);
    EXPECT_FLOAT_EQ(std::stof(w.angle_text(p)), 1.04f);

    // The same start once more, now natively.
    w.rt->set_component_value(w.rt->get_components(p, "VariableStorageComponent", "", true).at(0), "value_float",
                              LVal::string("1.0"));
    ASSERT_TRUE(w.run(p)) << w.errors();
    EXPECT_EQ(w.rt->native_script_runs, 1);
    EXPECT_FLOAT_EQ(std::stof(w.angle_text(p)), 1.04f);
    double x, y, r, sx, sy;
    ASSERT_TRUE(w.rt->get_transform(p, x, y, r, sx, sy));
    EXPECT_DOUBLE_EQ(x, 100 + 16 * std::cos(3.04));
    EXPECT_DOUBLE_EQ(y, 50 - 16 * std::sin(3.04));
    EXPECT_EQ(r, 0.5);
    EXPECT_EQ(sx, 2);
    EXPECT_EQ(sy, 3);

    // With owner 0 only the angle advances. The environment of the file has
    // run the script already, so this part's first run is native too.
    const int lone = w.part("0.5", "1", "0");
    ASSERT_TRUE(w.run(lone) && w.run(lone));
    EXPECT_EQ(w.rt->native_script_runs, 3);
    EXPECT_FLOAT_EQ(std::stof(w.angle_text(lone)), 0.54f);
    ASSERT_TRUE(w.rt->get_transform(lone, x, y, r, sx, sy));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

// Each case changes one thing after a part's first (Lua) run; the next run
// goes to Lua. The one after that is native again only for a copy that
// differs in carriage returns alone, and for the angle storage, whose
// value_float the Lua run wrote back.
TEST(EntityRuntimeShield, AnyDoubtGoesToLua) {
    struct Case {
        const char* name;
        std::function<void(ShieldWorld&, int part)> change;
        bool native_again;
    };
    auto override_with = [](ShieldWorld& w, const char* path, const std::function<std::string(std::string)>& edit) {
        w.wak.set_override(path, bytes_of(edit(file_text(w.wak, path))));
        mark_scripts_changed();
    };
    auto storage = [](ShieldWorld& w, int p, size_t i) {
        return w.rt->get_components(p, "VariableStorageComponent", "", true).at(i);
    };
    const std::vector<Case> cases = {
        {"CRLF copy",
         [&](ShieldWorld& w, int) {
             override_with(w, kMagicShieldScript, [](std::string s) {
                 std::string out;
                 for (char c : s) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
                 return out;
             });
         },
         true},
        {"a changed byte",
         [&](ShieldWorld& w, int) {
             override_with(w, kMagicShieldUtilities, [](std::string s) {
                 s[3] = s[3] == 'x' ? 'y' : 'x';  // inside the opening comment
                 return s;
             });
         },
         false},
        {"an append to utilities.lua",
         [](ShieldWorld&, int) { append_mod_lua_file(kMagicShieldUtilities, "data/scripts/lib/kr_util.lua"); }, false},
        {"an own EntitySetTransform",
         [](ShieldWorld& w, int) {
             std::string error;
             ASSERT_TRUE(
                 w.host.run_string("local set = EntitySetTransform\n"
                                   "EntitySetTransform = function(...) return set(...) end",
                                   "=mod", &error))
                 << error;
         },
         false},
        {"value_int \"x\"",
         [&](ShieldWorld& w, int p) { w.rt->set_component_value(storage(w, p, 1), "value_int", LVal::string("x")); },
         false},
        {"an angle storage without value_float",
         [&](ShieldWorld& w, int p) {
             const int angle = storage(w, p, 0);
             w.rt->find_component(angle)->fields.erase("value_float");
             w.rt->set_component_value(angle, "name", LVal::string("angle"));  // the part's entry is made anew
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShieldWorld w;
        const int owner = w.entity_at(10, 20);
        const int p = w.part("0", "1", std::to_string(owner));
        w.run(p);
        c.change(w, p);
        w.run(p);
        EXPECT_EQ(w.rt->native_script_runs, 0);
        w.run(p);
        EXPECT_EQ(w.rt->native_script_runs, c.native_again ? 1 : 0);
        set_mod_lua_file_appends(kMagicShieldUtilities, {});
        mark_scripts_changed();
    }
}

TEST(EntityRuntimeShield, APurgedOwnerEndsThePart) {
    ShieldWorld w;
    const int owner = w.entity_at(40, 40);
    const int p = w.part("0", "1", std::to_string(owner));
    w.rt->set_frame(10);
    ASSERT_TRUE(w.run(p) && w.run(p));
    w.rt->kill_entity(owner);
    double x, y, r, sx, sy;
    for (int frame = 11; frame <= 12; ++frame) {
        w.rt->set_frame(frame);
        w.rt->update();
        ASSERT_TRUE(w.run(p));
        ASSERT_TRUE(w.rt->get_transform(p, x, y, r, sx, sy));
        EXPECT_NEAR(std::hypot(x - 40, y - 40), 16, 1e-9) << "still circles the dead owner at " << frame;
        EXPECT_TRUE(w.rt->is_alive(p));
    }
    w.rt->set_frame(13);
    w.rt->update();  // the owner's record goes
    ASSERT_TRUE(w.run(p));
    EXPECT_FALSE(w.rt->is_alive(p));
    EXPECT_EQ(w.rt->native_script_runs, 4);
}

// Five parts around two moving owners for 100 runs each: one world runs them
// natively, the other in Lua (its math table is a look-alike, which the
// native path does not trust); every text and position agrees.
TEST(EntityRuntimeShield, NativeRunsEqualLuaRuns) {
    ShieldWorld native, lua;
    std::string error;
    ASSERT_TRUE(lua.host.run_string("math = setmetatable({}, {__index = math})", "=mod", &error)) << error;
    struct Start {
        const char* angle;
        const char* rot;
        int owner;  // 0, 1 or 2
    };
    const Start starts[] = {{"0", "1", 1}, {"1.5", "-3", 1}, {"0.25", "2", 2}, {"3", "0", 2}, {"2", "5", 0}};
    for (ShieldWorld* w : {&native, &lua}) {
        const int a = w->entity_at(100, 50), b = w->entity_at(-30, 70);
        for (const Start& s : starts)
            w->part(s.angle, s.rot, s.owner == 0 ? "0" : std::to_string(s.owner == 1 ? a : b));
    }
    const std::vector<int> ids = native.rt->entities_with_component("LuaComponent");
    ASSERT_EQ(ids, lua.rt->entities_with_component("LuaComponent"));
    for (int tick = 0; tick < 100; ++tick) {
        for (ShieldWorld* w : {&native, &lua}) {
            w->rt->set_transform(ids[0] - 2, 100 + tick * 0.75, 50 - tick * 0.5, 0, 1, 1);
            for (int p : ids) ASSERT_TRUE(w->run(p)) << w->errors();
        }
        for (int p : ids) {
            ASSERT_EQ(native.angle_text(p), lua.angle_text(p)) << "part " << p << ", tick " << tick;
            double nx, ny, lx, ly, r, sx, sy;
            native.rt->get_transform(p, nx, ny, r, sx, sy);
            lua.rt->get_transform(p, lx, ly, r, sx, sy);
            ASSERT_EQ(nx, lx) << "part " << p << ", tick " << tick;
            ASSERT_EQ(ny, ly) << "part " << p << ", tick " << tick;
        }
    }
    EXPECT_EQ(native.rt->native_script_runs, 5 * 100 - 1);  // the environment's first run is Lua's
    EXPECT_EQ(lua.rt->native_script_runs, 0);
}

}  // namespace
}  // namespace kr
