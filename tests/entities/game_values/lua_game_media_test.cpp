// Music through recording hooks, post-effect parameters, sprite animations
// and herd ids in the entity world.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "game_values_host.h"

namespace kr {
namespace {

using LuaGameApiMusic = test::GameValuesHost;

// Runs Lua calls on a host with an entity world and checks where their effects land: music in
// recording hooks, post-effect parameters in maps on the runtime, animations and herd ids in
// component fields. The hook lambdas hold references to locals of the test, so they may be called
// only while that test body runs. Each test also makes calls on a host without a world.
TEST_F(LuaGameApiMusic, MusicCallsReachTheHooks) {
    std::vector<std::tuple<std::string, bool, double, double>> events;
    std::vector<std::string> cues;
    std::vector<double> fades;
    rt->hooks.play_music_event = [&](const std::string& e, bool flag, double x, double y) {
        events.emplace_back(e, flag, x, y);
    };
    rt->hooks.trigger_music_cue = [&](const std::string& cue) { cues.push_back(cue); };
    rt->hooks.fade_out_music = [&](double seconds) { fades.push_back(seconds); };
    // Covers the argument rules in one run. A missing or nil flag becomes true, and 0 also counts
    // as true, as in Lua. The string '4' converts to 4, while 'a' gives 0, and the number 5
    // arrives as the name "5".
    exec(
        "GameTriggerMusicEvent('music/cave/01') GameTriggerMusicEvent('event:/x', false, 3, '4') "
        "GameTriggerMusicEvent('y', nil, 'a') GameTriggerMusicEvent(5, 0) "
        "GameTriggerMusicCue('boss') GameTriggerMusicCue() "
        "GameTriggerMusicFadeOutAndDequeueAll() GameTriggerMusicFadeOutAndDequeueAll(2.5) "
        "GameTriggerMusicFadeOutAndDequeueAll('x')");
    using Event = std::tuple<std::string, bool, double, double>;
    EXPECT_EQ(events,
              (std::vector<Event>{
                  {"music/cave/01", true, 0, 0}, {"event:/x", false, 3, 4}, {"y", true, 0, 0}, {"5", true, 0, 0}}));
    EXPECT_EQ(cues, (std::vector<std::string>{"boss", ""}));
    // The fade length is 1 second both when it is missing and when 'x' cannot be read as a number;
    // only 2.5 comes through as given.
    EXPECT_EQ(fades, (std::vector<double>{1.0, 2.5, 1.0}));

    // Without the hooks, or without a world, nothing happens and nothing is returned.
    rt->hooks = EntityHostHooks{};
    for (const char* call :
         {"GameTriggerMusicEvent('a')", "GameTriggerMusicCue('b')", "GameTriggerMusicFadeOutAndDequeueAll()"}) {
        EXPECT_EQ(run(call), "") << call;
        EXPECT_EQ(test::lua_results(worldless, call), "") << call;
    }
}

TEST_F(LuaGameApiMusic, PostEffectParametersAndTextures) {
    // The second 'tint' call replaces all four values: '0.5' converts, 'x' gives 0, and the
    // missing fourth value is 0 rather than the earlier 4. Unsetting 'none', which was never set,
    // must do no harm.
    exec(
        "GameSetPostFxParameter('tint', 1, 2, 3, 4) GameSetPostFxParameter('tint', 0.1, '0.5', 'x') "
        "GameSetPostFxParameter('glow', 9, 9, 9, 9) GameUnsetPostFxParameter('glow') GameUnsetPostFxParameter('none') "
        "GameSetPostFxTextureParameter('noise', 'data/noise.png') GameSetPostFxTextureParameter('noise', 'b.png') "
        "GameSetPostFxTextureParameter('gone', 'c.png') GameUnsetPostFxTextureParameter('gone')");
    // Comparing the whole map proves that 'glow' is gone, not left behind with zeros. Values are
    // kept as floats, hence 0.1f.
    EXPECT_EQ(rt->post_fx_params, (std::map<std::string, std::vector<float>>{{"tint", {0.1f, 0.5f, 0.0f, 0.0f}}}));
    EXPECT_EQ(rt->post_fx_textures, (std::map<std::string, std::string>{{"noise", "b.png"}}));
    test::lua_exec(worldless, "GameSetPostFxParameter('tint', 1, 2, 3, 4) GameUnsetPostFxParameter('tint')");
}

TEST_F(LuaGameApiMusic, AnimationsAndHerds) {
    const int e = rt->create_entity("");
    // The three sprites separate the cases: a has an animation to replace, b was given none and
    // must still receive one, and off is disabled and must stay untouched.
    const int a = rt->create_component(e, "SpriteComponent", {{"rect_animation", "stand"}});
    const int b = rt->create_component(e, "SpriteComponent", {});
    const int off = rt->create_component(e, "SpriteComponent", {{"rect_animation", "stand"}, {"_enabled", "0"}});
    const int g1 = rt->create_component(e, "GenomeDataComponent", {{"herd_id", "3"}});
    // Unlike the disabled sprite, this disabled genome component is still written by
    // GenomeSetHerdId.
    const int g2 = rt->create_component(e, "GenomeDataComponent", {{"_enabled", "0"}});
    const std::string id = std::to_string(e);

    exec("GamePlayAnimation(" + id + ", 'walk', 1, 'stand', 0) GenomeSetHerdId(" + id + ", 'player')");
    EXPECT_EQ(field(a, "rect_animation"), "walk");
    EXPECT_EQ(field(b, "rect_animation"), "walk");
    EXPECT_EQ(field(off, "rect_animation"), "stand");
    EXPECT_EQ(field(g1, "herd_id"), "player");  // the name text, unconverted
    EXPECT_EQ(field(g2, "herd_id"), "player");

    // With the engine's animation hook the hook alone runs, with every argument.
    std::vector<std::tuple<int, std::string, int, std::string, int>> played;
    rt->hooks.play_animation = [&](int entity, const std::string& name, int priority, const std::string& next,
                                   int extra) { played.emplace_back(entity, name, priority, next, extra); };
    exec("GamePlayAnimation(" + id + ", 'jump', 2.7, 'walk', '4')");
    // Stops the test here if the hook was not called exactly once, since the next line indexes
    // played[0].
    ASSERT_EQ(played.size(), 1u);
    // The priority 2.7 is cut to 2 and the string '4' becomes the integer 4.
    EXPECT_EQ(played[0], std::make_tuple(e, std::string("jump"), 2, std::string("walk"), 4));
    // Still 'walk' from the earlier call: with the hook set, 'jump' is not written to the
    // component.
    EXPECT_EQ(field(a, "rect_animation"), "walk");
    test::lua_exec(worldless, "GamePlayAnimation(" + id + ", 'x') GenomeSetHerdId(" + id + ", 'y')");
}

}  // namespace
}  // namespace kr
