// The fx kernels on lavapipe, recorded as the simulation records them:
// particle requests into the effect-particle ring (particle_req), the ring
// moved and drawn (fx_particles), material particles turned into cells
// through claims that do not depend on thread timing, and effect-animation
// instances and sprite particles drawn (fx_anims).
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "gpu/flare_record.h"
#include "gpu/fx_control.h"
#include "gpu/hand_pool.h"
#include "projectile_draw_support.h"
#include "spells/fx_tables.h"
#include "spells/particle_requests.h"

namespace kr {
namespace {

constexpr int kViewX = -400, kViewY = 1200;  // window cell (x, y) is world cell (x + kViewX, y + kViewY)

constexpr const char* kMaterials = R"(
    <CellData name="air" />
    <CellData name="water" cell_type="liquid" wang_color="ff2f5bd8" />
    <CellData name="sand" cell_type="liquid" liquid_sand="1" wang_color="ffd6ba78" />
    <CellData name="rock" cell_type="solid" wang_color="ff808080" />)";

uint32_t layer_word(uint32_t rgb, uint32_t opacity, bool glowing = false) {
    return opacity << 26 | (glowing ? 1u << 25 : 0u) | 1u << 24 | (rgb & 0xFFFFFFu);
}

class FxWorld : public test::ProjectileWorld {
public:
    FxWorld() : ProjectileWorld(kMaterials) {
        pc.view_x = kViewX;
        pc.view_y = kViewY;
        speed = 0;  // the cells stand still: what the particles leave stays where they left it
        g.zero_now(g.work63, 0, g.work63.size);
        g.zero_now(g.fxCtl, 0, g.fxCtl.size);
        requests()->count = 0;
    }

    ParticleRequests* requests() { return static_cast<ParticleRequests*>(mapped.partReqPtr); }

    // A request at window cell (x, y) + (0.5, 0.5).
    void request(int x, int y, const ParticleLaunch& base) {
        ParticleLaunch s = base;
        s.x = x + kViewX + 0.5;
        s.y = y + kViewY + 0.5;
        push_particle_request(requests(), s);
    }

    // n ticks, the first with the queued requests, the rest with none (the
    // engine empties the list after every frame's fence).
    void ticks(int n) {
        run_ticks(1);
        requests()->count = 0;
        if (n > 1) run_ticks(n - 1);
    }

    std::vector<FxEvent> ring() {
        const std::vector<uint32_t> words = read_words(g.fxState, (kFxRingOffset + kFxRingRecords * 48) / 4);
        std::vector<FxEvent> out(kFxRingRecords);
        std::memcpy(static_cast<void*>(out.data()), words.data() + kFxRingOffset / 4, out.size() * sizeof(FxEvent));
        return out;
    }
    size_t live_records() {
        size_t n = 0;
        for (const FxEvent& e : ring()) n += e.life > 0 ? 1 : 0;
        return n;
    }
};

ParticleLaunch cosmetic(uint32_t colour) {
    ParticleLaunch s;
    s.kind = particle_kind::cosmetic;
    s.colour = colour;
    s.lifetime = 60;
    s.fades = false;
    return s;
}

ParticleLaunch material_particle(const FxWorld& w, const char* name, bool forced) {
    ParticleLaunch s;
    s.kind = particle_kind::material;
    s.material = w.material(name);
    s.colour = 0x2F5BD8;
    s.lifetime = 600;
    s.gravity = 100.0f / 3600.0f;
    s.forced = forced;
    return s;
}

TEST(FxKernels, CosmeticRequestIsDrawnAtItsCell) {
    FxWorld w;
    w.request(100, 50, cosmetic(0x123456));
    ParticleLaunch glowing = cosmetic(0x654321);
    glowing.glows = true;
    glowing.alpha = 128;
    w.request(200, 60, glowing);
    w.run_frame();  // paused: drawn where they were made
    const std::vector<uint32_t> layer = w.sprite_layer0();
    EXPECT_EQ(layer[50 * FxWorld::W + 100], layer_word(0x123456, 63));
    EXPECT_EQ(layer[60 * FxWorld::W + 200], layer_word(0x654321, 32, true));
    size_t drawn = 0;
    for (uint32_t word : layer) drawn += word != 0 ? 1 : 0;
    EXPECT_EQ(drawn, 2u);
}

// Once the ring is empty fx_particles and particle_req run over closed gates;
// the next requests still reach the ring and are drawn.
TEST(FxKernels, GatesCloseWithTheLastParticleAndRequestsStillShow) {
    FxWorld w;
    ParticleLaunch brief = cosmetic(0x123456);
    brief.lifetime = 3;
    w.request(100, 50, brief);
    w.ticks(1);
    EXPECT_TRUE(w.fx_gate_open(FxGate::particles));
    w.ticks(5);
    EXPECT_EQ(w.live_records(), 0u);
    for (FxGate kind : {FxGate::spawn, FxGate::gather, FxGate::anims, FxGate::settle, FxGate::particles})
        EXPECT_FALSE(w.fx_gate_open(kind)) << int(kind);
    w.request(200, 60, cosmetic(0x654321));
    for (const char* when : {"the tick of its request", "the tick after"}) {
        w.ticks(1);
        EXPECT_EQ(w.sprite_layer0()[60 * FxWorld::W + 200], layer_word(0x654321, 63)) << when;
    }
}

TEST(FxKernels, WaterParticleDroppedOnRockBecomesOneWaterCell) {
    FxWorld w;
    w.fill(80, 300, 40, 4, "rock");
    w.upload();
    w.request(100, 250, material_particle(w, "water", true));
    w.ticks(150);
    w.read_back();
    EXPECT_EQ(w.count("water"), 1u);
    EXPECT_EQ(w.material_at(100, 299), uint32_t(w.material("water")));
    EXPECT_EQ(w.count("rock"), 160u);
    EXPECT_EQ(w.live_records(), 0u);
}

TEST(FxKernels, AllRequestsOfAFullListReachTheRing) {
    FxWorld w;
    for (uint32_t i = 0; i < kParticleRequestsMax; ++i)
        w.request(int(i % 512) * 2, 10 + int(i / 512) * 2, cosmetic(0xFF0000));
    ASSERT_EQ(w.requests()->count, kParticleRequestsMax);
    w.run_frame();
    size_t cosmetic_records = 0;
    for (const FxEvent& e : w.ring()) cosmetic_records += e.life > 0 && e.kind == 4 ? 1 : 0;
    EXPECT_EQ(cosmetic_records, kParticleRequestsMax);
    size_t drawn = 0;
    for (uint32_t word : w.sprite_layer0()) drawn += word != 0 ? 1 : 0;
    EXPECT_EQ(drawn, kParticleRequestsMax);
}

// Forty forced water particles and forty not-forced sand particles, each
// group made at one cell above a rock floor, with cosmetics falling beside.
struct CrowdRun {
    std::vector<uint32_t> cells, layer;
    size_t water = 0, sand = 0;
};

CrowdRun crowd_run() {
    FxWorld w;
    w.fill(0, 400, 1024, 4, "rock");
    w.upload();
    ParticleLaunch falling = cosmetic(0x00FF00);
    falling.gravity = 0.01f;
    for (int i = 0; i < 40; ++i) {
        w.request(300, 350, material_particle(w, "water", true));
        w.request(600, 350, material_particle(w, "sand", false));
        w.request(400 + i, 300, falling);
    }
    w.ticks(40);
    CrowdRun run;
    run.layer = w.sprite_layer0();
    w.ticks(100);
    w.read_back();
    run.cells = w.cells;
    run.water = w.count("water");
    run.sand = w.count("sand");
    return run;
}

TEST(FxKernels, ClaimsPlaceForcedParticlesDropTheOthersAndRepeat) {
    const CrowdRun a = crowd_run();
    EXPECT_EQ(a.water, 40u);  // stacked: each loser looks for room above the cell it lost
    EXPECT_EQ(a.sand, 1u);    // one cell, one winner; the others had no room
    const CrowdRun b = crowd_run();
    EXPECT_TRUE(a.cells == b.cells);
    EXPECT_TRUE(a.layer == b.layer);
}

TEST(FxKernels, EffectAnimationInstanceShowsItsFramesThenEnds) {
    FxWorld w;
    // Animation 5: a 2 x 2 picture of two frames, three ticks each, hotspot (1, 1).
    constexpr uint32_t kPool = 0xF0000;
    auto* pool = static_cast<uint32_t*>(w.mapped.fxTexPtr);
    for (uint32_t i = 0; i < 8; ++i) pool[kPool + i] = 0xFF000000u | (i + 1) * 0x10;
    auto* tables = static_cast<FxTables*>(w.mapped.fxTablesPtr);
    EffectAnimRecord& anim = tables->anims[5];
    const float hotspot = 1;
    anim.r[0].w[0] = kPool;
    anim.r[0].w[1] = anim.r[0].w[2] = 2;
    anim.r[0].w[3] = 2;
    anim.r[1].w[0] = 3;
    std::memcpy(&anim.r[3].w[2], &hotspot, 4);
    std::memcpy(&anim.r[3].w[3], &hotspot, 4);
    // One instance at world (kViewX + 50, kViewY + 20), started at this tick.
    const float at[2] = {kViewX + 50.0f, kViewY + 20.0f};
    const uint32_t instance[4] = {0, 0, 5, uint32_t(w.tick)};
    const uint32_t count = 1;
    w.upload_fx(w.g.fxCtl, 4 * 4, &count, 4);
    w.upload_fx(w.g.fxCtl, 8 * 4, instance, 16);
    w.upload_fx(w.g.fxCtl, 8 * 4, at, 8);

    const int start = w.tick;
    w.run_frame();
    std::vector<uint32_t> layer = w.sprite_layer0();
    EXPECT_EQ(layer[19 * FxWorld::W + 49], layer_word(0x10, 63));  // frame 0, top left
    EXPECT_EQ(layer[20 * FxWorld::W + 50], layer_word(0x40, 63));  // frame 0, bottom right
    w.tick = start + 3;
    w.run_frame();
    layer = w.sprite_layer0();
    EXPECT_EQ(layer[19 * FxWorld::W + 49], layer_word(0x50, 63));  // frame 1
    w.tick = start + 6;
    w.run_frame();
    layer = w.sprite_layer0();
    EXPECT_EQ(layer[19 * FxWorld::W + 49], 0u);
}

TEST(FxKernels, HandPoolDrawsTheArmAndAnNpcsHeldPicture) {
    FxWorld w;
    auto* pool = static_cast<uint32_t*>(w.mapped.fxTexPtr) + kFxPoolEngineBase;
    auto put_float = [&](uint32_t word, float v) { std::memcpy(&pool[word], &v, 4); };
    // The arm: 2 x 2 texels, pivot (0, 0) on the root 3 cells right of and 2 above the player.
    pool[hand_pool::arm_present] = 1;
    pool[hand_pool::arm_texels] = kFxPoolEngineBase + hand_pool::arm_texel_words;
    pool[hand_pool::arm_size] = pool[hand_pool::arm_size + 1] = 2;
    put_float(hand_pool::arm_root, 3);
    put_float(hand_pool::arm_root + 1, -2);
    for (uint32_t i = 0; i < 4; ++i) pool[hand_pool::arm_texel_words + i] = 0xFF000001u + i;
    // One NPC (slot 1) holding a 2 x 1 picture gripped at its left end, aiming right.
    NpcHandRecord npc;
    npc.slot_plus_one = 2;
    npc.picture = kFxPoolEngineBase + hand_pool::pictures;
    npc.width = 2;
    npc.height = 1;
    npc.grip_y = 0.5f;
    npc.facing_x4 = 4;
    npc.box_middle_y = -3;
    npc.aim_x = kViewX + 300.0f;
    npc.aim_y = kViewY + 97.5f;
    std::memcpy(&pool[hand_pool::npc_records], &npc, sizeof npc);
    pool[hand_pool::npc_count] = 1;
    pool[hand_pool::pictures] = 0xFF00A000u;
    pool[hand_pool::pictures + 1] = 0xFF00B000u;
    std::vector<EntityState> records(2);
    records[0].a = {kViewX + 100.0f, kViewY + 100.0f, 0, 0};
    records[1].a = {kViewX + 200.0f, kViewY + 100.5f, 0, 0};
    w.upload_records(records);

    w.run_frame();
    const std::vector<uint32_t> layer = w.sprite_layer0();
    auto at = [&](int x, int y) { return layer[size_t(y) * FxWorld::W + size_t(x)]; };
    EXPECT_EQ(at(103, 98), layer_word(0x000001, 63));
    EXPECT_EQ(at(104, 99), layer_word(0x000004, 63));
    EXPECT_EQ(at(204, 97), layer_word(0x00A000, 63));  // the grip at the hand: (200 + 4, 100.5 - 3)
    EXPECT_EQ(at(205, 97), layer_word(0x00B000, 63));
    EXPECT_EQ(at(203, 97), 0u);
}

// The player's held picture from the hand lanes of slot 0: a 3 x 1 picture gripped at its left end, at the
// hand without an arm (4 cells ahead at the box middle), turned to the aim.
TEST(HeldItems, FxHandDrawsTheHeldPictureAtTheHandTurnedToTheAim) {
    struct Case {
        int facing;
        float aim_dx, aim_dy, recoil;
        std::vector<std::pair<int, int>> cells;  // where texels 0, 1 and 2 land, from the hand cell
    };
    const Case cases[] = {
        {1, 50, 0, 0, {{0, 0}, {1, 0}, {2, 0}}},    // aimed right
        {1, 0, 50, 0, {{0, 0}, {0, 1}, {0, 2}}},    // turned down the aim
        {-1, -50, 0, 0, {{-1, 0}, {-2, 0}, {-3, 0}}},  // facing left, upright
        {1, 50, 0, 2, {{-2, 0}, {-1, 0}, {0, 0}}},  // set back 2 cells by the recoil
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "facing " << c.facing << " aim " << c.aim_dx << "," << c.aim_dy
                                        << " recoil " << c.recoil);
        FxWorld w;
        auto* pool = static_cast<uint32_t*>(w.mapped.fxTexPtr) + kFxPoolEngineBase;
        for (uint32_t i = 0; i < 3; ++i) pool[hand_pool::pictures + i] = 0xFF00C000u + i;
        std::vector<EntityState> records(1);
        EntityState& p = records[0];
        p.st.x = int32_t(EntityKind::player);
        p.st.y = c.facing;
        p.a = {kViewX + 100.25f, kViewY + 100.25f, 0, 0};  // no cell centre on a texel edge
        p.box = {-2, 2, -3, 3};  // the hand at the box middle, y + 0
        const float hand_x = p.a.x + 4.0f * float(c.facing);
        p.ex15 = {hand_x + c.aim_dx, p.a.y + c.aim_dy, 1, 0};
        p.ex17 = {float(kFxPoolEngineBase + hand_pool::pictures), 3, 1, 0};
        p.ex18 = {0, 0.5f, c.recoil, 0};
        w.upload_records(records);
        w.run_frame();
        const std::vector<uint32_t> layer = w.sprite_layer0();
        auto at = [&](int x, int y) { return layer[size_t(y) * FxWorld::W + size_t(x)]; };
        const int hx = 100 + 4 * c.facing, hy = 100;
        for (uint32_t i = 0; i < 3; ++i)
            EXPECT_EQ(at(hx + c.cells[i].first, hy + c.cells[i].second), layer_word(0x00C000u + i, 63)) << i;
        size_t drawn = 0;
        for (uint32_t word : layer) drawn += word != 0;
        EXPECT_EQ(drawn, 3u);
    }
}

// Sprite particles: picture 7 is a 2 x 2 frame (one frame, hotspot at its
// centre) of four opaque texels. Record 0 is drawn in front at window cell
// (60, 30), record 1 behind the world over a rock edge at (80, 300).
std::vector<uint32_t> draw_sprite_particles() {
    FxWorld w;
    w.fill(80, 300, 40, 4, "rock");
    w.upload();
    constexpr uint32_t kPool = 0xF0000;
    auto* pool = static_cast<uint32_t*>(w.mapped.fxTexPtr);
    const uint32_t texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    std::memcpy(pool + kPool, texels, sizeof texels);
    auto* tables = static_cast<FxTables*>(w.mapped.fxTablesPtr);
    EffectAnimRecord& anim = tables->anims[7];
    const float hotspot = 1;
    anim.r[0].w[0] = kPool;
    anim.r[0].w[1] = anim.r[0].w[2] = 2;
    anim.r[0].w[3] = 1;
    anim.r[1].w[0] = 6;
    std::memcpy(&anim.r[3].w[2], &hotspot, 4);
    std::memcpy(&anim.r[3].w[3], &hotspot, 4);
    SpriteParticleRecord r[2];
    r[0].x = kViewX + 60.0f;
    r[0].y = kViewY + 30.0f;
    r[0].sprite = 7;
    r[0].scale_x = r[0].scale_y = 1;
    r[0].colour = 0xFF808080u;  // half the texels' brightness
    r[1] = r[0];
    r[1].x = kViewX + 80.0f;
    r[1].y = kViewY + 300.0f;
    r[1].scale_x = -1;
    r[1].colour = 0xFFFFFFFFu;
    w.upload_fx(w.g.fxState, kSpriteParticleTableOffset, r, sizeof r);
    w.run_frame();
    return w.sprite_layer0();
}

TEST(SpriteParticles, RecordIsDrawnAtItsCellAndBehindTheWorldOnlyOnEmptyCells) {
    const std::vector<uint32_t> layer = draw_sprite_particles();
    constexpr int W = FxWorld::W;
    // In front: the four texels about the hotspot, tinted.
    EXPECT_EQ(layer[29 * W + 59], layer_word(0x800000, 63));
    EXPECT_EQ(layer[29 * W + 60], layer_word(0x008000, 63));
    EXPECT_EQ(layer[30 * W + 59], layer_word(0x000080, 63));
    EXPECT_EQ(layer[30 * W + 60], layer_word(0x808080, 63));
    EXPECT_EQ(layer[31 * W + 60], 0u);
    // Behind: the three texels over air show, the one over the rock's corner does not.
    EXPECT_EQ(layer[299 * W + 79], layer_word(0xFF0000, 63));
    EXPECT_EQ(layer[299 * W + 80], layer_word(0x00FF00, 63));
    EXPECT_EQ(layer[300 * W + 79], layer_word(0x0000FF, 63));
    EXPECT_EQ(layer[300 * W + 80], 0u);
    EXPECT_TRUE(layer == draw_sprite_particles()) << "two runs drew different layers";
}

}  // namespace
}  // namespace kr
