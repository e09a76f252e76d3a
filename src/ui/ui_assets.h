#pragma once
// The pictures and fonts of the game's data that the HUD draws every frame,
// loaded once at start-up and kept for the run; empty until the HUD draws any.
namespace kr {

struct UiAssets {};

}  // namespace kr
