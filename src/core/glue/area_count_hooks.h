#pragma once
// The engine's count of two materials' cells in a world box, over the cell
// window's read-back at its own origin and the world store's cells outside it.
namespace kr {

struct CoreCallbacks;
struct WindowView;
struct WorldStore;

void attach_area_count_hooks(const WindowView& window, const WorldStore& store, CoreCallbacks& callbacks);

}  // namespace kr
