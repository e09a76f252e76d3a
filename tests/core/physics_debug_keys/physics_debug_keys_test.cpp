// The physics debug keys from the window procedure to the physics state's
// flags and the dump decision of the frame.
#include <gtest/gtest.h>

#include <vector>

#include "bodies/physics_state.h"
#include "core/loop/window_input.h"
#include "core/stages/physics_debug_keys.h"
#include "platform/virtual_keys.h"

namespace kr {
namespace {

// One key-down event, with F3's state at that moment; repeat marks an auto-repeat.
struct Press {
    int key;
    bool f3_held;
    bool repeat = false;
};

TEST(PhysicsDumpKeys, KeysOfAFrameSetTheFlagsAndTheDump) {
    // The two flags start as debug and overlay; dump_frame asks for a dump without any key.
    struct Case {
        const char* name;
        bool debug, overlay;  // before
        std::vector<Press> presses;
        bool dump_frame;
        bool want_debug, want_overlay, want_dump;
    };
    // F3 alone toggles the view. F3 + C toggles the overlay but leaves the view on both ways, and
    // a dump turns the view on as well, whether a key or the frame asked for it.
    const Case cases[] = {
        {"F3 turns the view on", false, false, {{vk::F3, false}}, false, true, false, false},
        {"F3 turns it off again", true, true, {{vk::F3, false}}, false, false, true, false},
        {"an auto-repeat of F3 is no press", false, false, {{vk::F3, false, true}}, false, false, false, false},
        {"F3 + C: overlay and view on", false, false, {{'C', true}}, false, true, true, false},
        {"F3 + C again: overlay off, view stays", true, true, {{'C', true}}, false, true, false, false},
        {"F3 + L: a dump with the view", false, false, {{'L', true}}, false, true, false, true},
        {"a repeated L asks for no dump", false, false, {{'L', true, true}}, false, false, false, false},
        {"L without F3 is no dump", false, false, {{'L', false}}, false, false, false, false},
        {"the dump frame alone", false, true, {}, true, true, true, true},
        {"no key, no dump frame", true, true, {}, false, true, true, false},
    };
    for (const Case& c : cases) {
        WindowInput in;
        PhysicsState p;
        p.debug_view = c.debug;
        p.collider_overlay = c.overlay;
        for (const Press& press : c.presses) {
            WindowProcContext context;
            context.f3_held = press.f3_held;
            WindowEvent e;
            e.kind = WindowEventKind::KeyDown;
            e.key = press.key;
            e.repeat = press.repeat;
            // The window procedure is not given p, so the press waits in the input until
            // take_physics_debug_keys applies it.
            main_window_proc(in, context, e);
        }
        // The dump decision is the return value, while the view and the overlay change in p.
        EXPECT_EQ(take_physics_debug_keys(in, p, c.dump_frame), c.want_dump) << c.name;
        EXPECT_EQ(p.debug_view, c.want_debug) << c.name;
        EXPECT_EQ(p.collider_overlay, c.want_overlay) << c.name;
        // Taken once: the next frame sees no request.
        EXPECT_FALSE(take_physics_debug_keys(in, p, false)) << c.name;
        // A toggle applied a second time would flip the flags back, so they are compared again
        // after the second call.
        EXPECT_EQ(p.debug_view, c.want_debug) << c.name;
        EXPECT_EQ(p.collider_overlay, c.want_overlay) << c.name;
    }
}

}  // namespace
}  // namespace kr
