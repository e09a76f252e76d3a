/*
 * Checks how key and mouse button states are derived from polled samples. A fake device hands its
 * held sets to the polling code through callbacks, and each poll stores a new sample in a state
 * object that later queries read. Down, pressed and released answers depend on the last two polls,
 * so the tests change the fake between polls and then query. The key map, the range limits and the
 * effect of losing the foreground are covered as well.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/stages/key_state.h"
#include "platform/virtual_keys.h"

namespace {

// A keyboard and mouse held as sets, in or out of the foreground.
struct FakeKeys {
    bool foreground = true;
    std::set<int> keys, buttons;

    // The callbacks capture this, so the fake must outlive the source and must not be moved; in
    // return, later changes to the sets show up at the next poll without building a new source.
    kr::KeySource source() {
        return {[this] { return foreground; }, [this](int vk) { return keys.count(vk) > 0; },
                [this](int button) { return buttons.count(button) > 0; }};
    }
};

TEST(PlayerControl, KeyMapJoinsGameKeysAndVirtualKeys) {
    struct Pair {
        int game_key, virtual_key;
    };
    for (const Pair p : {Pair{4, 65}, {29, 90}, {39, 48}, {58, 112}, {98, 96}, {80, 37}, {224, 162}, {230, 165}}) {
        EXPECT_EQ(kr::virtual_key_of_game_key(p.game_key), p.virtual_key) << p.game_key;
        EXPECT_EQ(kr::game_key_of_virtual_key(p.virtual_key), p.game_key) << p.virtual_key;
    }
    // Zero is the answer for "no mapping" in both directions, so 0 can never stand for a real key.
    for (const int unmapped : {0, 227, 231, 512}) EXPECT_EQ(kr::virtual_key_of_game_key(unmapped), 0) << unmapped;
    EXPECT_EQ(kr::game_key_of_virtual_key(kr::vk::Shift), 0);
}

TEST(PlayerControl, KeyAndButtonEdgesFollowTwoSamples) {
    FakeKeys fake;
    const kr::KeySource source = fake.source();
    kr::KeyState state;
    fake.keys = {'A'};
    fake.buttons = {1, 3};
    // The first poll has only an empty sample before it, so a held key counts as newly pressed:
    // 'A' is 65, which maps to game key 4.
    kr::poll_keys(state, source);
    EXPECT_TRUE(kr::key_state(state, 4, 0));
    EXPECT_TRUE(kr::key_state(state, 4, 1));
    EXPECT_FALSE(kr::key_state(state, 4, 2));
    EXPECT_TRUE(kr::mouse_button_state(state, 1, 1));
    EXPECT_TRUE(kr::mouse_button_state(state, 3, 0));
    EXPECT_FALSE(kr::mouse_button_state(state, 2, 0));

    fake.keys.clear();
    fake.buttons = {1};
    kr::poll_keys(state, source);
    EXPECT_FALSE(kr::key_state(state, 4, 0));
    EXPECT_FALSE(kr::key_state(state, 4, 1));
    EXPECT_TRUE(kr::key_state(state, 4, 2));
    EXPECT_TRUE(kr::key_state(state, 4, 7));  // every mode above 1 asks for the release
    EXPECT_TRUE(kr::mouse_button_state(state, 1, 0));
    EXPECT_FALSE(kr::mouse_button_state(state, 1, 1));
    EXPECT_TRUE(kr::mouse_button_state(state, 3, 2));

    for (const int outside : {-1, 512}) EXPECT_FALSE(kr::key_state(state, outside, 0)) << outside;
    for (const int outside : {-1, 8}) EXPECT_FALSE(kr::mouse_button_state(state, outside, 0)) << outside;
}

TEST(PlayerControl, BackgroundWindowReadsEveryKeyAndButtonUp) {
    FakeKeys fake;
    for (const kr::GameKeyPair& p : kr::kKeyMap) fake.keys.insert(p.virtual_key);
    fake.buttons = {1, 2, 3};
    const kr::KeySource source = fake.source();
    kr::KeyState state;
    kr::poll_keys(state, source);
    // Proves the keys did read as down before the focus went, otherwise the loop below would pass
    // on an empty state.
    ASSERT_TRUE(kr::key_state(state, 230, 0));
    fake.foreground = false;
    kr::poll_keys(state, source);
    for (int key = 0; key < kr::kGameKeys; ++key) EXPECT_FALSE(kr::key_state(state, key, 0)) << key;
    for (int button = 0; button < kr::kMouseButtons; ++button)
        EXPECT_FALSE(kr::mouse_button_state(state, button, 0)) << button;
    EXPECT_TRUE(kr::key_state(state, 4, 2));  // the key went up with the focus
}

// An automated run's scripted click counts in a window that never had the focus.
TEST(PlayerControl, ScriptedButtonsCountWithoutTheFocus) {
    FakeKeys fake;
    fake.foreground = false;
    fake.keys = {65};
    fake.buttons = {1};
    kr::KeySource source = fake.source();
    source.scripted_buttons = true;
    kr::KeyState state;
    kr::poll_keys(state, source);
    EXPECT_TRUE(kr::mouse_button_state(state, 1, 1));
    EXPECT_FALSE(kr::key_state(state, 4, 0));  // keys still need the focus
}

}  // namespace
