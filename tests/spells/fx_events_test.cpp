// The host's effect writers: fx events into the ring, particle requests into
// partReq (packed, capped at 1,024), the engine API's two particle functions
// and the effect integer generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "data/material_table.h"
#include "spells/effect_random.h"
#include "spells/fx_events.h"
#include "spells/game_particles.h"
#include "spells/particle_requests.h"

namespace kr {
namespace {

// Feeds known calls to the effect writers and checks the exact bits that come out: ring offsets,
// packed colours, flag words and list counts. The ring tests send push_fx_event through a
// recording writer, so each write is seen as an offset and a decoded event. The particle tests go
// through the fixture's targets, which tie together the request list, a three-material table and a
// seeded generator, and then read the list. SetUp runs anew for each test, so the list starts at
// 0.
struct WrittenRecord {
    uint64_t offset = 0;
    FxEvent event;
};

// The writer keeps a reference to out, so the vector must outlive it. The bytes are copied at
// once, so the source pointer needs to hold only for the length of the call.
FxEventWriter recording_writer(std::vector<WrittenRecord>& out) {
    FxEventWriter w;
    w.write_fx_state = [&out](uint64_t offset, const void* bytes, size_t size) {
        WrittenRecord r{offset, {}};
        EXPECT_EQ(size, sizeof(FxEvent));
        std::memcpy(&r.event, bytes, sizeof(FxEvent));
        out.push_back(r);
    };
    return w;
}

class FxEvents : public ::testing::Test {
protected:
    void SetUp() override {
        // Water has a graphics colour that differs from its wang colour and rock has only the
        // latter, which lets the tests tell which one a request took.
        materials.load(R"(<Materials>
            <CellData name="air" wang_color="ff000000" />
            <CellData name="water" cell_type="liquid" wang_color="ff2f5bd8"><Graphics color="ff3366cc" /></CellData>
            <CellData name="rock" cell_type="solid" wang_color="ff808080" />
        </Materials>)");
        list = std::make_unique<ParticleRequests>();
        list->count = 0;
        targets = {list.get(), &materials, &rng};
    }
    MaterialTable materials;
    std::unique_ptr<ParticleRequests> list;
    std::mt19937 rng{99};
    ParticleTargets targets;
};

uint32_t slot_of(uint64_t offset) { return uint32_t((offset - kFxRingOffset) / sizeof(FxEvent)); }

TEST_F(FxEvents, SharedCounterVisitsEverySlotBeforeRepeating) {
    std::vector<WrittenRecord> out;
    FxEventWriter w = recording_writer(out);
    // One push more than the ring holds. 7919 is odd and so shares no factor with 16,384: steps of
    // that size modulo the ring reach every slot before slot 0 comes round again.
    for (uint32_t i = 0; i < kFxRingRecords + 1; ++i) push_fx_event(w, 1, 2, 0, 0, 10, 0, 0, false, false);
    ASSERT_EQ(out.size(), kFxRingRecords + 1);
    EXPECT_EQ(slot_of(out[0].offset), 0u);
    EXPECT_EQ(slot_of(out[1].offset), 7919u);
    EXPECT_EQ(slot_of(out[kFxRingRecords].offset), 0u);  // the 16,385th overwrites the first
    std::vector<bool> seen(kFxRingRecords);
    for (uint32_t i = 0; i < kFxRingRecords; ++i) {
        EXPECT_EQ(out[i].offset % sizeof(FxEvent), kFxRingOffset % sizeof(FxEvent));
        seen[slot_of(out[i].offset)] = true;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), int(kFxRingRecords));
    // The twin-death spill's own counter starts three slots on.
    EXPECT_EQ(fx_ring_record_offset(fx_ring_slot(0, kFxSpillRingFirstSlot)), kFxRingOffset + 3 * sizeof(FxEvent));
}

TEST_F(FxEvents, RecordHoldsLifeTwiceAndTheFlagsAboveTheColour) {
    std::vector<WrittenRecord> out;
    FxEventWriter w = recording_writer(out);
    // The colour's own top byte, 0xAB, gives way to the flags: the first bool sets bit 24 and the
    // second bit 25, so 0xAB123456 becomes 0x01123456.
    push_fx_event(w, 10.5, -3.25, 0.5, -1, 40, 0.02f, 0xAB123456u, true, false);
    push_fx_event(w, 0, 0, 0, 0, 1, 0, 0x00FFFFFFu, false, true);
    ASSERT_EQ(out.size(), 2u);
    const FxEvent& a = out[0].event;
    EXPECT_FLOAT_EQ(a.x, 10.5f);
    EXPECT_FLOAT_EQ(a.y, -3.25f);
    EXPECT_FLOAT_EQ(a.vx, 0.5f);
    EXPECT_FLOAT_EQ(a.vy, -1.0f);
    EXPECT_FLOAT_EQ(a.life, 40.0f);
    EXPECT_FLOAT_EQ(a.life_at_birth, 40.0f);
    EXPECT_FLOAT_EQ(a.gravity, 0.02f);
    EXPECT_EQ(a.colour, 0x01123456u);
    EXPECT_EQ(out[1].event.colour, 0x02FFFFFFu);
    for (const WrittenRecord& r : out)
        EXPECT_EQ(r.event.material_word | r.event.kind | r.event.material_plus_one | r.event.kernel_word, 0u);
}

TEST_F(FxEvents, EffectRandIntKeepsDegenerateRangesAndAdvances) {
    EffectIntRandom fresh;
    // The range 0 to 32767 has 32,768 values, so reducing a draw to it leaves the raw draw
    // visible.
    EXPECT_EQ(effect_rand_int(fresh, 0, 32767), 11703);  // first draw from 194,225

    EffectIntRandom r;
    // A range of one value and an inverted one both answer their first argument, yet each uses up
    // a draw. Skipping the draw would shift the results that follow.
    EXPECT_EQ(effect_rand_int(r, 3, 3), 3);
    EXPECT_EQ(effect_rand_int(r, 5, 1), 5);
    EXPECT_EQ(effect_rand_int(r, 0, 32767), 17492);  // the third draw: both calls above advanced it

    EffectIntRandom again;
    effect_rand_int(again, 0, 0);
    // Both ends count, so 10 to 19 has ten values: the second draw, 438, gives 10 + 8 = 18.
    EXPECT_EQ(effect_rand_int(again, 10, 19), 10 + 438 % 10);
}

TEST_F(FxEvents, PackedRequestsCarryKindBitAndFlags) {
    struct Case {
        ParticleLaunch launch;
        uint32_t colour, flags;
    };
    ParticleLaunch emitted;
    emitted.kind = particle_kind::emitted;
    emitted.colour = 0xFF102030;
    ParticleLaunch cosmetic;
    cosmetic.kind = particle_kind::cosmetic;
    cosmetic.colour = 0x80405060;
    // Four fields are turned away from their defaults, one for each of the low four flag bits.
    // Alpha is stored as 255 - alpha from bit 8 on, so 0x80 gives 127 and an opaque particle gives
    // 0.
    cosmetic.collides = false;
    cosmetic.forced = false;
    cosmetic.glows = true;
    cosmetic.fades = false;
    cosmetic.alpha = 0x80;
    ParticleLaunch bright = cosmetic;
    bright.alpha = 1000;  // counts as 255
    const Case cases[] = {
        {emitted, 0x04102030u, 0u},
        {cosmetic, 0x01405060u, 1u | 2u | 4u | 8u | (127u << 8)},
        {bright, 0x01405060u, 1u | 2u | 4u | 8u},
    };
    for (const Case& c : cases) {
        const ParticleRequest r = pack_particle_request(c.launch);
        EXPECT_EQ(r.colour, c.colour);
        EXPECT_EQ(r.flags, c.flags);
        EXPECT_EQ(r.kind, c.launch.kind);
    }
}

TEST_F(FxEvents, RequestsStopAtTheCapOrWithoutAList) {
    auto list = std::make_unique<ParticleRequests>();
    // This list hides the fixture's. One place is free: the first push takes index
    // kParticleRequestsMax - 1 and the second is dropped with the count left alone.
    list->count = kParticleRequestsMax - 1;
    ParticleLaunch s;
    s.x = 7;
    push_particle_request(list.get(), s);
    push_particle_request(list.get(), s);
    EXPECT_EQ(list->count, kParticleRequestsMax);
    EXPECT_FLOAT_EQ(list->requests[kParticleRequestsMax - 1].x, 7.0f);
    push_particle_request(nullptr, s);  // not mapped: dropped
}

TEST_F(FxEvents, MaterialParticlesFillTheListAtMost) {
    // Velocities are given per second and stored per tick of 1/60 s: 30 becomes 0.5 and -60
    // becomes -1. Gravity is divided by 60 twice, hence 100 / 3600.
    game_create_particle(targets, "water", 100, 50, 5000, 30, -60, false, false, false);
    ASSERT_EQ(list->count, kParticleRequestsMax);
    const ParticleRequest& r = list->requests[0];
    EXPECT_FLOAT_EQ(r.x, 100.0f);
    EXPECT_FLOAT_EQ(r.vx, 0.5f);
    EXPECT_FLOAT_EQ(r.vy, -1.0f);
    EXPECT_FLOAT_EQ(r.lifetime, 600.0f);
    EXPECT_FLOAT_EQ(r.gravity, 100.0f / 3600.0f);
    EXPECT_EQ(r.colour, 0x3366CCu | 0x1000000u);
    EXPECT_EQ(r.kind, particle_kind::material);
    EXPECT_EQ(r.material, materials.find("water")->index);
    EXPECT_EQ(r.flags, 0u);
}

TEST_F(FxEvents, VisualFlagAndSpreadStayWithinTheVelocity) {
    game_create_particle(targets, "rock", 0, 0, 200, -60, 120, true, false, true);
    ASSERT_EQ(list->count, 200u);
    bool spread = false;
    for (uint32_t i = 0; i < list->count; ++i) {
        const ParticleRequest& r = list->requests[i];
        EXPECT_EQ(r.kind, particle_kind::visual);
        EXPECT_EQ(r.colour, 0x01808080u);  // the wang colour: rock has no graphics colour
        EXPECT_LE(std::abs(r.vx), 1.0f);
        EXPECT_LE(std::abs(r.vy), 2.0f);
        spread = spread || r.vx != list->requests[0].vx;
    }
    EXPECT_TRUE(spread);
}

TEST_F(FxEvents, UnknownMaterialOrNoCountCreatesNothing) {
    game_create_particle(targets, "lava", 0, 0, 10, 0, 0, false, false, false);
    game_create_particle(targets, "water", 0, 0, 0, 0, 0, false, false, false);
    // A negative count must end here and not turn into a huge unsigned one.
    game_create_particle(targets, "water", 0, 0, -3, 0, 0, false, false, false);
    EXPECT_EQ(list->count, 0u);
}

TEST_F(FxEvents, CosmeticColourLifetimeAndFlags) {
    // Lifetimes are in seconds, so 2 to 2 gives 120 ticks, and a gravity of 360 gives 360 / 3600 =
    // 0.1. The first bool clears not_forced and the second no_cell_collision.
    game_create_cosmetic_particle(targets, "water", 5, 6, 1, 0, 0, 0, 2, 2, true, true, false, 0, 360);
    game_create_cosmetic_particle(targets, "unknown", 5, 6, 1, 0, 0, 0, 1, 3, false, false, false, 0, 0);
    game_create_cosmetic_particle(targets, "rock", 5, 6, 1, 0, 0, 0xFF00FF00u, 0, 0, true, false, false, 0, 0);
    ASSERT_EQ(list->count, 3u);
    const ParticleRequest& own = list->requests[0];
    EXPECT_EQ(own.colour, 0x3366CCu | 0x1000000u);  // colour 0: the material's
    EXPECT_EQ(own.kind, particle_kind::cosmetic);
    EXPECT_FLOAT_EQ(own.lifetime, 120.0f);
    EXPECT_FLOAT_EQ(own.gravity, 0.1f);
    EXPECT_EQ(own.flags, 0u);
    const ParticleRequest& unknown = list->requests[1];
    // Unlike game_create_particle, an unknown name still makes a particle here, white and with
    // material 0.
    EXPECT_EQ(unknown.colour, 0x1FFFFFFu);
    EXPECT_EQ(unknown.material, 0);
    EXPECT_GE(unknown.lifetime, 60.0f);
    EXPECT_LT(unknown.lifetime, 180.0f);
    EXPECT_EQ(unknown.flags, particle_flag::not_forced | particle_flag::no_cell_collision);
    EXPECT_EQ(list->requests[2].colour, 0x100FF00u);
    EXPECT_EQ(list->requests[2].flags, particle_flag::no_cell_collision);
}

TEST_F(FxEvents, MaterialColourOfIndex) {
    EXPECT_EQ(material_colour_of_index(&materials, materials.find("water")->index), 0x3366CCu);
    EXPECT_EQ(material_colour_of_index(&materials, materials.find("rock")->index), 0x808080u);
    EXPECT_EQ(material_colour_of_index(&materials, -1), 0xFFFFFFu);
    // One past the last index falls back to white, just like -1 and a missing table.
    EXPECT_EQ(material_colour_of_index(&materials, int(materials.size())), 0xFFFFFFu);
    EXPECT_EQ(material_colour_of_index(nullptr, 0), 0xFFFFFFu);
}

}  // namespace
}  // namespace kr
