#pragma once
// The rigid-body world drawn over the HUD for the physics debug view: a cross
// and an "RB" label per body in the colour of its state, every collider edge,
// the overlapping contacts and the legend.
namespace kr {

namespace phys {
class PhysSystem;
}
struct OverlayCanvas;
struct ViewState;

void draw_collider_overlay(OverlayCanvas& canvas, const phys::PhysSystem& physics, const ViewState& view);

}  // namespace kr
