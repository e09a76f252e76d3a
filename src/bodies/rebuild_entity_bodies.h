#pragma once
// An entity whose scripts added physics image shapes or joints is made again:
// the added components are carried into its next GPU spawn, its bodies and
// GPU slots (the part slots first) are freed, and the spawn hook gives it a
// new slot with new bodies.
namespace kr {

class RigidBodyTable;
struct GpuSlots;

// body_log: KR_BODYLOG's line for the entity made again.
void rebuild_entity_bodies(GpuSlots& s, RigidBodyTable& table, bool body_log, int entity);

}  // namespace kr
