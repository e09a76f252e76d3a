// Keys, mouse buttons and the mouse position through recording hooks,
// invisibility from game effects, and the joystick answers.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "entities/lua_api_families.h"
#include "game_values_host.h"

namespace kr {
namespace {

// Answers input questions from hooks that also record them, so a test can check both the Lua
// result and the (code, mode) pair that reached the hook. The mode follows from the function
// called: 0 for down, 1 for just down, 2 for just up. Most answers are false, and only the
// recorded pair then shows that the right question was asked. The hooks capture this and live in
// the fixture's own runtime. Tests of invisibility and of constant answers use the same hosts but
// not the recordings.
struct LuaGameApiInput : test::GameValuesHost {
    std::vector<std::pair<int, int>> keys_asked, buttons_asked;  // (code, mode)

    LuaGameApiInput() {
        // Key 65 and button 1 are held; every question is recorded.
        rt->hooks.key_state = [this](int key, int mode) {
            // Recorded before answering, so that a false answer leaves its trace as well.
            keys_asked.push_back({key, mode});
            return key == 65 && mode == 0;
        };
        rt->hooks.mouse_button_state = [this](int button, int mode) {
            buttons_asked.push_back({button, mode});
            // True only for mode 1, so InputIsMouseButtonDown(1) is false here while
            // InputIsMouseButtonJustDown(1.5) is true.
            return button == 1 && mode == 1;
        };
    }
};

TEST_F(LuaGameApiInput, QueriesPassTheTruncatedCodeAndMode) {
    struct Case {
        const char* call;
        const char* result;
        std::pair<int, int> asked;
    };
    // Codes are cut to whole numbers (65.9 gives 65), numeric text is converted, and a missing or
    // non-numeric code becomes 0. Out-of-range codes such as 600 and -1 reach the hook unchanged,
    // so the hook has to cope with them. The extra 9 is ignored.
    const Case keys[] = {
        {"InputIsKeyDown()", "false", {0, 0}},        {"InputIsKeyDown(65.9)", "true", {65, 0}},
        {"InputIsKeyDown('65')", "true", {65, 0}},    {"InputIsKeyDown('a')", "false", {0, 0}},
        {"InputIsKeyDown(600)", "false", {600, 0}},   {"InputIsKeyDown(-1)", "false", {-1, 0}},
        {"InputIsKeyJustDown(65)", "false", {65, 1}}, {"InputIsKeyJustUp(65, 9)", "false", {65, 2}},
    };
    for (const Case& k : keys) {
        // Needed for the size check below, which demands exactly one question per call.
        keys_asked.clear();
        EXPECT_EQ(run(k.call), k.result) << k.call;
        ASSERT_EQ(keys_asked.size(), 1u) << k.call;
        EXPECT_EQ(keys_asked[0], k.asked) << k.call;
    }
    const Case buttons[] = {
        {"InputIsMouseButtonDown(1)", "false", {1, 0}},
        {"InputIsMouseButtonJustDown(1.5)", "true", {1, 1}},
        {"InputIsMouseButtonJustUp()", "false", {0, 2}},
    };
    for (const Case& k : buttons) {
        buttons_asked.clear();
        EXPECT_EQ(run(k.call), k.result) << k.call;
        ASSERT_EQ(buttons_asked.size(), 1u) << k.call;
        EXPECT_EQ(buttons_asked[0], k.asked) << k.call;
    }
}

TEST_F(LuaGameApiInput, MousePositionAndMissingHooks) {
    // No position hook is set yet, and two zeros must come back, not nil.
    EXPECT_EQ(run("InputGetMousePosOnScreen()"), "0 0");
    rt->hooks.mouse_screen_pos = [](double& x, double& y) { x = 12.5, y = 7; };
    EXPECT_EQ(run("InputGetMousePosOnScreen()"), "12.5 7");

    // Key 65 answers true while the hook is set, so false here can only come from its absence.
    rt->hooks.key_state = nullptr;
    EXPECT_EQ(run("InputIsKeyDown(65)"), "false");
    const char* worldless_calls =
        "InputIsKeyDown(65), InputIsKeyJustDown(65), InputIsKeyJustUp(65), "
        "InputIsMouseButtonDown(1), InputIsMouseButtonJustDown(1), "
        "InputIsMouseButtonJustUp(1), InputGetMousePosOnScreen()";
    EXPECT_EQ(test::lua_results(worldless, worldless_calls), "false false false false false false 0 0");
}

TEST_F(LuaGameApiInput, InvisibilityFromTheEntityOrAnEffectChild) {
    const int plain = rt->create_entity("");
    const int cloaked = rt->create_entity("");
    const int effect = rt->create_entity("");
    rt->create_component(effect, "GameEffectComponent", {{"effect", "INVISIBILITY"}});
    // The cloaked entity has no effect component of its own and is invisible only through this
    // child, while the effect entity qualifies by itself.
    rt->add_child(cloaked, effect);
    const int other = rt->create_entity("");
    // Another effect must not count: the value of the field decides, not the mere presence of the
    // component.
    rt->create_component(other, "GameEffectComponent", {{"effect", "BERSERK"}});
    EXPECT_EQ(run("IsInvisible(" + std::to_string(cloaked) + "), IsInvisible(" + std::to_string(effect) +
                  "), IsInvisible(" + std::to_string(plain) + "), IsInvisible(" + std::to_string(other) +
                  "), IsInvisible(987654), IsInvisible()"),
              "true true false false false false");
    // The id that answers true in the world answers false here, where no entity can be looked up.
    EXPECT_EQ(test::lua_results(worldless, "IsInvisible(" + std::to_string(cloaked) + ")"), "false");
}

TEST_F(LuaGameApiInput, ConstantAnswersUnderEveryName) {
    SeedState worker_seed;
    LuaHost worker{*wak, &worker_seed};  // a world-generation host: core, entity and mod families only
    // This host does not get the fixture's game tables, so the calls made on it must be answered
    // by the entity families alone. The joystick calls below therefore run on the other two hosts.
    bind_entity_families(worker, LuaHostKind::ChunkSpawn);
    struct Case {
        LuaHost* host;
        const char* call;
        const char* result;
    };
    const Case cases[] = {
        {&worker, "GameGetIsGamepadConnected(1)", "false"},
        {&worker, "GameIsModeFullyDeterministic()", "false"},
        {&worker, "GameGetIsTrailerModeEnabled()", "false"},
        {&worker, "DebugGetIsDevBuild()", "false"},
        {&worker, "GameIsBetaBuild()", "false"},
        {&worker, "GameIsDailyRun()", "false"},
        {&worker, "GameIsDailyRunOrDailyPracticeRun()", "false"},
        {&worker, "GameIsIntroPlaying()", "false"},
        {&worker, "StreamingGetIsConnected()", "false"},
        {&worker, "StreamingGetSettingsGhostsNamedAfterViewers()", "false"},
        {&worker, "PhysicsGetComponentVelocity(3, 4)", "0 0"},
        {&worker, "StreamingGetVotingCycleDurationFrames()", "0"},
        {&host, "InputIsJoystickButtonDown(0, 1)", "false"},
        {&host, "InputIsJoystickButtonJustDown(0, 1)", "false"},
        {&host, "InputIsJoystickConnected(0)", "false"},
        {&host, "InputGetJoystickAnalogButton(0, 1)", "0"},
        {&host, "InputGetJoystickAnalogStick(0, 1, 2)", "0 0"},  // exactly two results
        {&worldless, "InputGetJoystickAnalogStick()", "0 0"},
    };
    // lua_results writes out every returned value, so a function returning one value too many or
    // too few fails here as well.
    for (const Case& k : cases) EXPECT_EQ(test::lua_results(*k.host, k.call), k.result) << k.call;
    // Has to follow the loop, as it shows that none of the calls on worker was recorded as a stub.
    EXPECT_TRUE(worker.stub_calls.empty());
}

}  // namespace
}  // namespace kr
