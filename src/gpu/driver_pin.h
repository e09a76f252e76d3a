#pragma once
// The leak checker and the Vulkan loader: the loader unloads the device's
// driver and its layers when the instance goes, and memory they still held in
// their globals (lavapipe keeps a buffer from its start-up) then reads as
// leaked, with no module left to name or suppress it by.

namespace kr {

// In a build with AddressSanitizer, keeps every library loaded by now (once the
// device exists: the driver and any layer among them) loaded until the process
// ends; elsewhere does nothing.
void keep_driver_loaded();

}  // namespace kr
