/*
 * Checks that the projectile, particle and event records have the same layout in the kernels as on
 * the host. A test kernel writes known values through its own declarations, and the tests read
 * them back through the host's structs, so a field that has moved shows a neighbour's number.
 * written() runs that kernel once, on first use, and keeps the result for the tests that follow.
 * Many checks look at the last record of an array, where a wrong record size has added up to the
 * largest shift.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <vector>

#include "gpu/fx_control.h"
#include "gpu/fx_event_ring.h"
#include "gpu/projectile_events.h"
#include "gpu/projectile_table.h"
#include "spells/fx_tables.h"
#include "spells/particle_request.h"
#include "spells/spawn_records.h"
#include "table_fixture.h"

namespace kr {
namespace {

using test::demo_table;

// The projectile buffers after one run of the test kernel, the device-local
// ones copied out into a host buffer of the test.
struct WrittenRecords {
    // Copies of the two device-local buffers. The pointers below lead into the mapped memory of
    // the demo table instead, so they hold good only until that table is destroyed or remade.
    std::vector<uint8_t> state, control;
    const FxTables* tables = nullptr;
    const uint32_t* pool = nullptr;
    const SpawnBuffer* spawn = nullptr;
    const ProjectileEvents* events = nullptr;
    const ParticleRequests* particles = nullptr;

    const FxState& fx_state() const { return *reinterpret_cast<const FxState*>(state.data()); }
    // Takes a word index, not a byte offset, and copies the word out because the bytes carry no
    // type of their own.
    uint32_t control_word(uint32_t w) const {
        uint32_t v;
        std::memcpy(&v, control.data() + 4 * w, 4);
        return v;
    }
};

// The static local makes the run happen on the first call; later calls return the same records
// without touching the GPU.
WrittenRecords& written() {
    static WrittenRecords r = [] {
        test::DemoTable& t = demo_table();
        GpuContext& g = t.g;
        Kernel k = g.load_pipeline(test::test_kernel("projectile_records"), "projectile_records");
        g.write_kernel_sets(k, simulation_bindings(g), render_bindings(g));
        GpuBuffer out;
        // One host buffer takes both copies, the state first and the control words right behind
        // it.
        g.make_buffer(out, kFxStateBytes + kFxControlBytes, kUseDst, kMemHost);
        g.one_shot([&](VkCommandBuffer cb) {
            vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_COMPUTE, k.pipe);
            vkCmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_COMPUTE, k.layout, 0, 1, &k.dset, 0, nullptr);
            vkCmdDispatch(cb, 1, 1, 1);
            // The copies below read what the dispatch has written. Without this barrier they could
            // run before the shader's writes are finished and visible to them.
            VkMemoryBarrier written{VK_STRUCTURE_TYPE_MEMORY_BARRIER, nullptr, VK_ACCESS_SHADER_WRITE_BIT,
                                    VK_ACCESS_TRANSFER_READ_BIT};
            vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 1,
                                 &written, 0, nullptr, 0, nullptr);
            // The second region's target offset is kFxStateBytes, which the split into `state` and
            // `control` further down relies on.
            const VkBufferCopy state{0, 0, kFxStateBytes}, control{0, kFxStateBytes, kFxControlBytes};
            vkCmdCopyBuffer(cb, g.fxState.buf, out.buf, 1, &state);
            vkCmdCopyBuffer(cb, g.fxCtl.buf, out.buf, 1, &control);
            // Makes the copied bytes visible to the host, which reads them through the mapping
            // below.
            VkMemoryBarrier copied{VK_STRUCTURE_TYPE_MEMORY_BARRIER, nullptr, VK_ACCESS_TRANSFER_WRITE_BIT,
                                   VK_ACCESS_HOST_READ_BIT};
            vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &copied, 0,
                                 nullptr, 0, nullptr);
        });
        void* p = nullptr;
        vkMapMemory(g.dev, out.mem, 0, VK_WHOLE_SIZE, 0, &p);
        WrittenRecords w;
        const auto* bytes = static_cast<const uint8_t*>(p);
        // The bytes are copied into vectors because `out` is unmapped and destroyed before the
        // records are returned.
        w.state.assign(bytes, bytes + kFxStateBytes);
        w.control.assign(bytes + kFxStateBytes, bytes + kFxStateBytes + kFxControlBytes);
        vkUnmapMemory(g.dev, out.mem);
        g.destroy_buffer(out);
        g.destroy_kernel(k);
        // These buffers are already mapped by the table, so the kernel's output is read in place.
        w.tables = static_cast<const FxTables*>(t.mapped.fxTablesPtr);
        w.pool = static_cast<const uint32_t*>(t.mapped.fxTexPtr);
        w.spawn = static_cast<const SpawnBuffer*>(t.mapped.fxHostPtr);
        w.events = static_cast<const ProjectileEvents*>(t.mapped.fxXevPtr);
        w.particles = static_cast<const ParticleRequests*>(t.mapped.partReqPtr);
        return w;
    }();
    return r;
}

// The other tests index up to the last record, so the buffers must be exactly as large as the
// host's structs say.
TEST(ProjectileRecords, RecordsSpanTheirBuffers) {
    GpuContext& g = demo_table().g;
    EXPECT_EQ(g.fxTables.size, kFxTablesBytes);
    EXPECT_EQ(g.fxTex.size, kFxPoolBytes);
    EXPECT_EQ(g.fxHost.size, kSpawnBufferBytes);
    EXPECT_EQ(g.fxState.size, kFxStateBytes);
    EXPECT_EQ(g.fxXev.size, kProjectileEventsBytes);
    EXPECT_EQ(g.fxCtl.size, kFxControlBytes);
    EXPECT_EQ(g.partReq.size, kParticleRequestsBytes);
    EXPECT_EQ(g.fprojRead.size, kProjectileTableBytes);
}

// The kernel fills the last slot's lanes with 1..24 in lane order.
TEST(ProjectileRecords, ProjectileLanesMatch) {
    // Six groups of four lanes, a to f: b.y is the sixth lane and c.z the eleventh. Group d holds
    // integers, and its z lane carries the flag bits in place of 15.
    const WrittenRecords& w = written();
    const FProj& p = w.fx_state().fprojs[kProjectileSlots - 1];
    EXPECT_EQ(p.a.x, 1.0f);
    EXPECT_EQ(p.a.w, 4.0f);
    EXPECT_EQ(p.b.y, 6.0f);
    EXPECT_EQ(p.c.z, 11.0f);
    EXPECT_EQ(p.d.x, 13);
    EXPECT_EQ(p.d.z, fproj_flag::killed | fproj_flag::handed_over);
    EXPECT_EQ(p.d.w, 16);
    EXPECT_EQ(p.e.x, 17.0f);
    EXPECT_EQ(p.e.z, 19.0f);
    EXPECT_EQ(p.e.w, 20.0f);
    EXPECT_EQ(p.f.w, 24.0f);

    // Ties the lane constants to the same numbers, since code that reads a lane by offset does not
    // go through FProj.
    const struct {
        uint32_t lane;
        bool is_int;
    } named[] = {{fproj_lane::pos_x, false},
                 {fproj_lane::pos_y, false},
                 {fproj_lane::vel_x, false},
                 {fproj_lane::vel_y, false},
                 {fproj_lane::damage, false},
                 {fproj_lane::lifetime, false},
                 {fproj_lane::gravity, false},
                 {fproj_lane::air_friction, false},
                 {fproj_lane::explosion_radius, false},
                 {fproj_lane::explosion_damage, false},
                 {fproj_lane::age, false},
                 {fproj_lane::bounces, false},
                 {fproj_lane::type, true},
                 {fproj_lane::serial, true},
                 {fproj_lane::rotation, false},
                 {fproj_lane::shooter, false},
                 {fproj_lane::herd, false}};
    for (const auto& n : named) {
        uint32_t word;
        std::memcpy(&word, w.state.data() + fproj_state_offset(kProjectileSlots - 1, n.lane), 4);
        // Lane n holds n + 1, as a plain integer or as the bits of a float: a float lane 0 reads
        // 0x3f800000, which is 1.0.
        const uint32_t want = n.is_int ? n.lane + 1 : std::bit_cast<uint32_t>(float(n.lane + 1));
        EXPECT_EQ(word, want) << "lane " << n.lane;
        // The read-back holds the projectile table alone, so an offset into it is the state offset
        // less the table's start.
        EXPECT_EQ(fproj_state_offset(kProjectileSlots - 1, n.lane) - kProjectileTableOffset,
                  fproj_read_offset(kProjectileSlots - 1, n.lane));
    }
}

TEST(ProjectileRecords, RingAndFlaresMatch) {
    const WrittenRecords& w = written();
    // The fields are numbered from 1 in order, except that the eighth word holds a colour and the
    // tenth a kind.
    const FxEvent& e = w.fx_state().ring[kFxRingRecords - 1];
    EXPECT_EQ(e.x, 1.0f);
    EXPECT_EQ(e.y, 2.0f);
    EXPECT_EQ(e.vx, 3.0f);
    EXPECT_EQ(e.vy, 4.0f);
    EXPECT_EQ(e.life, 5.0f);
    EXPECT_EQ(e.life_at_birth, 6.0f);
    EXPECT_EQ(e.gravity, 7.0f);
    // Colour and flags share one word, so the two halves are checked apart: the mask keeps the
    // colour, and what is left must be exactly flag B.
    EXPECT_EQ(e.colour & kFxEventColourMask, 0x123456u);
    EXPECT_EQ(e.colour & ~kFxEventColourMask, kFxEventFlagB);
    EXPECT_EQ(e.material_word, 9u);
    EXPECT_EQ(e.kind, kFxEventWaitingKind);
    EXPECT_EQ(e.material_plus_one, 11u);
    EXPECT_EQ(e.kernel_word, 12u);
    EXPECT_EQ(w.fx_state().flares[0], 0xf1a4e000u);
    // With word 0 above, this marks both ends of the flares, so their start and their length are
    // both pinned.
    EXPECT_EQ(w.fx_state().flares[kFlareRecords * kFlareRecordWords - 1], 0xf1a4e001u);
    // The particle dump's read-back holds the ring right after the slots.
    EXPECT_EQ(kFxRingOffset - kProjectileTableOffset, kProjectileTableBytes);
}

TEST(ProjectileRecords, SpawnBufferMatches) {
    const SpawnBuffer& b = *written().spawn;
    // Requests come in two lists. The second is used here because its position also depends on the
    // length of the first.
    EXPECT_EQ(b.request_count[1], 7);
    const SpawnRequest& q = b.requests[1][kSpawnRequestsPerList - 1];
    EXPECT_EQ(q.x, 1.0f);
    EXPECT_EQ(q.y, 2.0f);
    EXPECT_EQ(q.launch_x, 3.0f);
    EXPECT_EQ(q.launch_y, 4.0f);
    EXPECT_EQ(q.shot, 5.0f);
    EXPECT_EQ(q.owner, 6.0f);
    // The one negative value among the lanes, which would not survive a field read as unsigned.
    EXPECT_EQ(q.seed, -7.0f);
    EXPECT_EQ(q.shooter, 8.0f);

    const ShotModifierRow& r = b.rows[kShotModifierRows - 1];
    // The members are listed in lane order, which pins a name to its place in the row: swapping
    // two fields of the struct swaps two numbers here.
    const float lanes[] = {r.first_spawn_record,
                           r.projectile_count,
                           r.damage_electricity_add,
                           r.damage_ice_add,
                           r.spread,
                           r.pattern,
                           r.speed_multiplier,
                           r.lifetime_add,
                           r.damage_projectile_add,
                           r.gravity,
                           r.bounces,
                           r.explosion_radius,
                           r.damage_explosion_add,
                           r.lightning_and_critical,
                           r.unused,
                           r.trail_and_friendly_fire};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(lanes[i], float(i + 1)) << "row lane " << i;

    const ProjectileSpawnRecord& s = b.spawns[kProjectileSpawnRecords - 1];
    // Fields narrower than a word share one with their neighbours, so neighbours get different
    // values and a swapped pair is noticed.
    EXPECT_EQ(s.type, 511);
    EXPECT_EQ(s.trigger_count, 2);
    EXPECT_EQ(s.zero[0], 0);
    EXPECT_EQ(s.zero[1], 0);
    EXPECT_EQ(s.triggers[0].kind, 1);
    EXPECT_EQ(s.triggers[0].frames, 60);
    EXPECT_EQ(s.triggers[0].row, 2047);
    EXPECT_EQ(s.triggers[0].row_child_speed, 2046);
    EXPECT_EQ(s.triggers[1].kind, 3);
    EXPECT_EQ(s.triggers[1].row, 12);
    // trigger_count is 2, so the third trigger is unused and carries -1 in both row fields. Zero
    // could not mark that, as it is a valid row index.
    EXPECT_EQ(s.triggers[2].row, -1);
    EXPECT_EQ(s.triggers[2].row_child_speed, -1);
    // The last word of the array, so whatever lies in front of it has the right size too.
    EXPECT_EQ(b.kernel_words[std::size(b.kernel_words) - 1], 0xabcdu);
}

TEST(ProjectileRecords, TablesEventsParticlesAndControlMatch) {
    const WrittenRecords& w = written();
    // Copies a row into a vector so that one comparison covers its four words.
    const auto row = [](const FxRow& r) { return std::vector<uint32_t>(r.w, r.w + 4); };
    // The numbers run on from table to table, 1 to 16, so a row found in the wrong table is
    // recognised by its values.
    EXPECT_EQ(row(w.tables->types[kProjectileTypes - 1].t[17]), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(row(w.tables->anims[kEffectAnimRecords - 1].r[3]), (std::vector<uint32_t>{5, 6, 7, 8}));
    EXPECT_EQ(row(w.tables->emitters[kEmitterRecords - 1].r[0]), (std::vector<uint32_t>{9, 10, 11, 12}));
    EXPECT_EQ(row(w.tables->verlets[kVerletRecords - 1].r[19]), (std::vector<uint32_t>{13, 14, 15, 16}));

    const ProjectileEvents& x = *w.events;
    EXPECT_EQ(x.count, 2u);
    EXPECT_EQ(x.events[0].x, 10.0f);
    EXPECT_EQ(x.events[0].y, 20.0f);
    EXPECT_EQ(x.events[0].z, xev_code::twin_needed);
    EXPECT_EQ(x.events[0].w, 5.0f);
    const ProjectileEvent& last = x.events[kProjectileEventsMax - 1];
    // The z lane can carry a number along with the code by counting down from it: here 3 below
    // body_impulse.
    EXPECT_EQ(last.z, xev_code::body_impulse - 3);
    // Two half floats packed into the bits of one float: 0x3e00 is 1.5 and 0xc000 is -2. The word
    // is compared as bits because its value as a float means nothing.
    EXPECT_EQ(std::bit_cast<uint32_t>(last.w), 0xc0003e00u);  // halves 1.5 (low) and -2 (high)

    const ParticleRequests& p = *w.particles;
    // The count is 1 although the last request is filled as well; the kernel sets the two
    // independently to pin both places.
    EXPECT_EQ(p.count, 1u);
    const ParticleRequest& q = p.requests[kParticleRequestsMax - 1];
    const float floats[] = {q.x, q.y, q.vx, q.vy, q.lifetime, q.gravity, q.airflow_force, q.airflow_scale};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(floats[i], float(i + 1)) << "request lane " << i;
    // The emitted bit lies above the 24 bits of the colour, so both can be read from the one word.
    EXPECT_EQ(q.colour, 0xabcdefu | kParticleEmittedBit);
    EXPECT_EQ(q.kind, particle_kind::emitted_cell);
    EXPECT_EQ(q.material, 42);
    // The low flag bits and the transparency, 55, share a word; the shift is what keeps them
    // apart.
    EXPECT_EQ(q.flags, particle_flag::glows | (55u << particle_flag::transparency_shift));

    EXPECT_EQ(w.control_word(kFxControlShakeWord), 1500u);
    // The last word of the control buffer, which sits at the very end of the copy made in
    // written().
    EXPECT_EQ(w.control_word(kFxControlWords - 1), 77u);
}

// The constants the kernels compile against equal the host's.
TEST(ProjectileRecords, KernelConstantsMatchTheHost) {
    // The constants come back through the effect pool, which is large enough for the list and
    // mapped on the host.
    const uint32_t* got = written().pool;
    const auto f = [](float v) { return std::bit_cast<uint32_t>(v); };
    // The order must match the one in which the projectile_records kernel stores its constants.
    // Float constants pass through f, so the whole list can be compared as words.
    const uint32_t want[] = {
        uint32_t(fproj_flag::killed),
        uint32_t(fproj_flag::handed_over),
        f(kProjectileUnlimitedLifetime),
        kFxEventFlagA,
        kFxEventFlagB,
        kFxEventHostKind,
        kFxEventWaitingKind,
        f(xev_code::hit_creature),
        f(xev_code::loaded_entities),
        f(xev_code::script_shot),
        f(xev_code::twin_needed),
        f(xev_code::twin_ended),
        f(xev_code::collision_spawn),
        f(xev_code::electricity),
        f(xev_code::bounce),
        f(xev_code::critical_hit),
        f(xev_code::body_impulse),
        f(xev_code::body_velocity),
        f(kXevExplosionBelow),
        f(kXevBodyPixelsFrom),
        kXevShooterBits,
        kXevTeamShift,
        kFxControlSpawnWord,
        kCastShotRows,
        kCastRingSpawnRecords,
        kSpawnTriggersMax,
        spawn_owner::team_mask,
        spawn_owner::explicit_owner,
        spawn_owner::herd_shift,
        spawn_owner::herd_mask,
        spawn_owner::caller_flag,
        shot_row_bits::lightning_unit,
        shot_row_bits::lightning_max,
        shot_row_bits::critical_max,
        shot_row_bits::friendly_fire,
        shot_row_bits::trail_material_shift,
        shot_row_bits::trail_material_mask,
        shot_row_bits::trail_amount_shift,
        shot_row_bits::trail_amount_max,
        uint32_t(kFxTablesBytes / 16),
        kFxPoolWords,
        kFxPoolEngineBase,
        uint32_t(particle_kind::emitted),
        uint32_t(particle_kind::visual),
        uint32_t(particle_kind::cosmetic),
        uint32_t(particle_kind::emitted_cell),
        uint32_t(particle_kind::material),
        kParticleColourMask,
        kParticleNotEmittedBit,
        kParticleEmittedBit,
        particle_flag::no_cell_collision,
        particle_flag::not_forced,
        particle_flag::glows,
        particle_flag::no_fade,
        particle_flag::transparency_shift,
    };
    // A mismatch is reported by its index, which has to be counted off in the list above.
    for (std::size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(got[i], want[i]) << "constant " << i;
}

}  // namespace
}  // namespace kr
