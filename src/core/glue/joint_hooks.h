#pragma once
// The scripts' joint removal (PhysicsRemoveJoints): the CPU physics bodies in
// a box lose their joints and nails, and so do the rigid-body records there.
namespace kr {

struct PhysicsState;
struct RuntimeCallbacks;
class RigidBodyTable;

// Every record whose position lies in [x0, x1] x [y0, y1] loses its nail and its joint partners; a box with
// x0 > x1 or y0 > y1 holds nothing.
void remove_record_joints_in_box(RigidBodyTable& table, double x0, double y0, double x1, double y1);

void attach_joint_hooks(PhysicsState& physics, RuntimeCallbacks& callbacks);

}  // namespace kr
