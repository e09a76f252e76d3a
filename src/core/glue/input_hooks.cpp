/*
 * Lets scripts query keys, mouse buttons and the inventory flag. The closures refer to the frame's
 * own state, so each call sees its current values and the frame must outlive them.
 */
#include "core/glue/input_hooks.h"

#include "core/loop/frame_state.h"
#include "entities/entity_host_hooks.h"

namespace kr {

void attach_input_hooks(FrameState& frame, EntityHostHooks& hooks) {
    const KeyState& keys = frame.keys;
    hooks.key_state = [&keys](int key, int mode) { return key_state(keys, key, mode); };
    hooks.mouse_button_state = [&keys](int button, int mode) { return mouse_button_state(keys, button, mode); };
    hooks.is_inventory_open = [&control = frame.control] { return control.inventory_open; };
}

}  // namespace kr
