// Projectile type packing: one type per kind, shared emitter blocks and effect
// animations, the packed words the kernels read, and the full tables.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "spells/projectile_types.h"
#include "spells/spells_switches.h"
#include "switch_guard.h"

namespace kr {
namespace {

// The tables and the pool must be declared before types, because members are built in order and
// types is constructed from both.
struct TypesFixture {
    std::unique_ptr<FxTables> tables = std::make_unique<FxTables>();
    std::vector<uint32_t> pool = std::vector<uint32_t>(kFxPoolWords);
    ProjectileTypes types{*tables, pool, true};

    // Kernels read a type as rows of four words, so word w sits in row w / 4, lane w % 4. Word 7
    // is t[1].w[3] and word 64 is t[16].w[0], which the type log prints as t1.w and t16.x.
    uint32_t word(int type, int w) const { return tables->types[type].t[w / 4].w[w % 4]; }
    float fword(int type, int w) const { return std::bit_cast<float>(word(type, w)); }
};

// The maximum is the minimum plus two, so a count of 5 must show up as 5 and 7 in the packed
// record.
EmitterSpec emitter(uint32_t colour, int count) {
    EmitterSpec e;
    e.colour = colour;
    e.count_min = count;
    e.count_max = count + 2;
    return e;
}

TEST(ProjectileTypes, OneKindOneIndexMappedBack) {
    TypesFixture f;
    ProjectileKind bolt, spark;
    bolt.file = "data/bolt.xml";
    bolt.hit_effects.push_back({"DAMAGE_BOOST", "", "", "WET", 3.0f});
    EXPECT_EQ(f.types.register_type(bolt), 0);
    EXPECT_EQ(f.types.register_type(spark), 1);
    // Copies the tables byte for byte, so the comparison below shows that registering a known kind
    // again writes nothing at all, not just that it returns the same index.
    const std::vector<std::byte> before(reinterpret_cast<std::byte*>(f.tables.get()),
                                        reinterpret_cast<std::byte*>(f.tables.get()) + kFxTablesBytes);
    EXPECT_EQ(f.types.register_type(bolt), 0);
    EXPECT_EQ(std::memcmp(before.data(), f.tables.get(), kFxTablesBytes), 0);
    EXPECT_EQ(f.types.type_count(), 2);
    EXPECT_EQ(f.types.type_of(spark), 1);
    EXPECT_EQ(f.types.kind_of_type(0), &bolt);
    EXPECT_EQ(f.types.kind_of_type(2), nullptr);
    EXPECT_EQ(f.types.kind_of_type(-1), nullptr);
    ASSERT_EQ(f.types.hit_effects_of_type(0).size(), 1u);
    // Type 7 was not registered. Asking for its effects gives an empty list, just as an unused or
    // negative index gives a null kind.
    EXPECT_TRUE(f.types.hit_effects_of_type(7).empty());
    // Hit effects set bit 9; a damage boost on WET gives status 1 and value 3.
    EXPECT_EQ(f.word(0, 7) & (1u << 9), 1u << 9);
    // Bits 24 to 26 hold the status and bits 27 to 30 the value, so the 3.0f of the effect arrives
    // as the integer 3.
    EXPECT_EQ((f.word(0, 7) >> 24) & 7, 1u);
    EXPECT_EQ((f.word(0, 7) >> 27) & 15, 3u);
}

TEST(ProjectileTypes, IdenticalEmitterListsShareOneBlock) {
    TypesFixture f;
    ProjectileKind a, b, c, none;
    a.emitters = {emitter(0xFF102030u, 4), emitter(0xFF405060u, 1)};
    b.emitters = a.emitters;
    c.emitters = {emitter(0xFF102030u, 5)};
    // Registration order decides where the blocks start: a takes emitters 0 and 1, b finds the
    // same list and reuses them, and c differs only in its count but still needs its own block at
    // 2. Word 14 is the start and word 15 the length. The kind without emitters has length 0,
    // which is what tells its start of 0 from that of a.
    const int ta = f.types.register_type(a), tb = f.types.register_type(b);
    const int tc = f.types.register_type(c), tn = f.types.register_type(none);
    EXPECT_EQ(f.word(ta, 14), 0u);
    EXPECT_EQ(f.word(ta, 15), 2u);
    EXPECT_EQ(f.word(tb, 14), 0u);
    EXPECT_EQ(f.word(tb, 15), 2u);
    EXPECT_EQ(f.word(tc, 14), 2u);
    EXPECT_EQ(f.word(tc, 15), 1u);
    EXPECT_EQ(f.word(tn, 14), 0u);
    EXPECT_EQ(f.word(tn, 15), 0u);
    EXPECT_EQ(f.tables->emitters[1].r[0].w[0], 0x405060u);  // glowing: no alpha
    EXPECT_EQ(f.tables->emitters[2].r[2].w[2], 5u);
    EXPECT_EQ(f.tables->emitters[2].r[2].w[3], 7u);
}

TEST(ProjectileTypes, PackedWords) {
    // Pins the stain switch, since the value expected in word 10 depends on it.
    test::SwitchGuard stains(spells_switches().no_stains, false);
    TypesFixture f;
    // Has to be set before the first registration, as names are turned into indices while a type
    // is packed. The -1 stands for an unknown name.
    f.types.material_index = [](const std::string& name) { return name == "air" ? 0 : name == "oil" ? 3 : -1; };
    ProjectileKind k;
    k.stains_enabled = true;
    k.stains_radius = 5000;
    k.max_durability_to_destroy = 8;
    k.collide_with_shooter_frames = -1;
    k.physics_explosion_power_max = 0.2f;
    k.on_death_emit_particle_type = "oil";
    k.on_death_emit_particle_count = 40000;
    ProjectileKind late = k;
    late.collide_with_shooter_frames = 300;
    late.on_death_emit_particle_type = "air";
    const int t = f.types.register_type(k), u = f.types.register_type(late);
    // Radius 5000 is cut and stored as 4001, multiplied by 4096 to leave the lower part for the
    // durability of 8. The sum, 16388104, is below 2^24, so a float still holds it exactly.
    EXPECT_EQ(f.fword(t, 10), 4001.0f * 4096 + 8);
    // A frame count of -1 is stored as 255, while 300 stops at 254, so a long but finite count
    // cannot be mistaken for the -1 case.
    EXPECT_EQ((f.word(t, 7) >> 16) & 0xFF, 255u);
    EXPECT_EQ((f.word(u, 7) >> 16) & 0xFF, 254u);
    EXPECT_EQ(f.word(t, 31) >> 16, 0x3266u);
    // The count of 40000 is held at 32767 in the upper half, and the lower half is the material
    // index plus one: oil, 3, becomes 4. Air has index 0 and leaves the whole word zero, despite
    // its count.
    EXPECT_EQ(f.word(t, 71), (32767u << 16) | 4u);
    EXPECT_EQ(f.word(u, 71), 0u);
    EXPECT_EQ(f.word(t, 11), 0xFFFFFFFFu);  // no cell material

    test::SwitchGuard off(spells_switches().no_stains, true);
    // A fresh copy is needed, because k already has a type and registering it again would not pack
    // it anew. With stains off only the durability remains in the word.
    ProjectileKind plain = k;
    EXPECT_EQ(f.fword(f.types.register_type(plain), 10), 8.0f);
}

TEST(ProjectileTypes, HalfPrecision) {
    struct Case {
        float value;
        uint16_t half;
    };
    // 0.2 is 1.6 * 2^-3: exponent 12 gives 0x3000 and 0.6 * 1024 rounds to 614, or 0x266, so the
    // result is 0x3266. Values too small become zero but keep their sign, and values too large
    // stop at the biggest finite half, 0x7BFF, instead of turning into infinity. The last case is
    // one step above 1.0.
    for (const Case c : {Case{0.2f, 0x3266}, Case{1.0f, 0x3C00}, Case{-2.0f, 0xC000}, Case{1e-8f, 0},
                         Case{-1e-8f, 0x8000}, Case{1e9f, 0x7BFF}, Case{-1e9f, 0xFBFF}, Case{1.0009766f, 0x3C01}})
        EXPECT_EQ(half_bits(c.value), c.half) << c.value;
}

TEST(ProjectileTypes, EffectAnimations) {
    TypesFixture f;
    ProjectileKind k;
    k.explodes = true;  // the animation shows nothing: no sprite, no sparks
    const int t = f.types.register_type(k);
    EXPECT_EQ(static_cast<int32_t>(f.word(t, 13)), -1);

    EffectAnim sparks;
    sparks.visible = true;
    sparks.sparks_enabled = true;
    sparks.sparks_count_min = 300;
    sparks.sparks_count_max = 20;
    // Differs only in camera shake, which takes no part in the comparison of records, so both
    // animations intern to slot 0.
    EffectAnim shaking = sparks;
    shaking.camera_shake = 4;
    EXPECT_EQ(f.types.intern_effect_anim(sparks), 0);
    EXPECT_EQ(f.types.intern_effect_anim(shaking), 0);
    const EffectAnimRecord& r = f.tables->anims[0];
    EXPECT_EQ(r.r[0].w[3], 1u);           // no sprite: one frame
    EXPECT_EQ(r.r[1].w[0], 6u);           // and six ticks
    EXPECT_EQ(r.r[2].w[0] & 0xFF, 255u);  // count clamped
    EXPECT_EQ(r.r[2].w[1], 255u);         // max(min(300, 255), 20)
    // Slot 0 is taken, so 63 different radii fill the table of 64. The next new animation gets -1,
    // the same value a type stores when it has no animation.
    for (int i = 1; i < 64; ++i) {
        EffectAnim other = sparks;
        other.radius = static_cast<float>(i);
        EXPECT_EQ(f.types.intern_effect_anim(other), i);
    }
    sparks.radius = 99;
    EXPECT_EQ(f.types.intern_effect_anim(sparks), -1);
}

TEST(ProjectileTypes, WordPoolAndSprites) {
    TypesFixture f;
    ProjectileKind k;
    k.sprite_pixels = {1, 2, 3, 4, 5, 6};
    k.sprite_width = 3;
    k.sprite_height = 2;
    // Word 20 is the offset of the pixels in the pool and word 21 the width. The first list lands
    // at offset 0, which is therefore a valid offset and no sign of a missing picture.
    const int t = f.types.register_type(k);
    EXPECT_EQ(f.word(t, 20), 0u);
    EXPECT_EQ(f.word(t, 21), 3u);
    EXPECT_EQ(f.word(t, 7) & (1u << 3), 1u << 3);  // not square
    EXPECT_EQ(f.pool[5], 6u);
    EXPECT_EQ(f.types.pool_words(k.sprite_pixels.data(), 1), 0);  // same list, same offset

    // Six words are in use, so this list fills the pool exactly up to kFxPoolEngineBase and leaves
    // no room for another one.
    const std::vector<uint32_t> big(kFxPoolEngineBase - 6, 7);
    EXPECT_EQ(f.types.pool_words(big.data(), big.size()), 6);
    // The copied pixels have the same contents but a new address, and the pool knows a list by its
    // address. So they count as a new list and do not fit. The zero width, not the zero offset,
    // marks the missing picture.
    ProjectileKind late = k;
    late.verlet_chain = true;
    late.verlet_sprites = {{{9}, 1, 1, 0, 0}, {{}, 0, 0, 0, 0}};
    const int u = f.types.register_type(late);
    EXPECT_EQ(f.word(u, 20), 0u);                    // pool full
    EXPECT_EQ(f.word(u, 21), 0u);                    // so no picture: drawn in its colour
    EXPECT_EQ(f.word(u, 64) >> 12, 1u | (1u << 1));  // verlet record 0
    const VerletRecord& v = f.tables->verlets[0];
    EXPECT_EQ(v.r[1].w[3], 2u);                        // word 7: two sprites
    EXPECT_EQ(static_cast<int32_t>(v.r[4].w[0]), -1);  // pool full
    EXPECT_EQ(static_cast<int32_t>(v.r[5].w[0]), -1);  // no picture
    // The size is still written, one side in each half, though the pixels found no place.
    EXPECT_EQ(v.r[4].w[1], (1u << 16) | 1u);
}

TEST(ProjectileTypes, GpuLuaSwitchedOff) {
    TypesFixture f;
    ProjectileKind periodic, twin;
    periodic.gpu_lua_mode = 2;
    twin.gpu_lua_mode = 2;
    twin.needs_cpu_twin = true;
    const int p = f.types.register_type(periodic), q = f.types.register_type(twin);
    // The mask keeps bit 0 and bits 20 to 28. A kind that runs on the GPU has bit 20 set and its
    // mode from bit 21 up; one that needs a CPU twin has bit 0 alone, even with the same mode.
    EXPECT_EQ(f.word(p, 45) & 0x1FF00001u, (1u << 20) | (2u << 21));
    EXPECT_EQ(f.word(q, 45) & 0x1FF00001u, 1u);
    // Rewrites types that are already packed and also affects later registrations, so both p and a
    // new kind end up with bit 0 alone.
    f.types.disable_gpu_lua();
    EXPECT_EQ(f.word(p, 45) & 0x1FF00001u, 1u);
    ProjectileKind later;
    later.gpu_lua_mode = 2;
    EXPECT_EQ(f.word(f.types.register_type(later), 45) & 0x1FF00001u, 1u);
}

TEST(ProjectileTypes, FullTableRefusesNewKinds) {
    TypesFixture f;
    // The kinds are all equal in content yet each gets its own index, because a type belongs to
    // the object and not to its values. The vector is sized once so that the addresses stay put.
    std::vector<ProjectileKind> kinds(kProjectileTypes + 1);
    for (uint32_t i = 0; i < kProjectileTypes; ++i) EXPECT_EQ(f.types.register_type(kinds[i]), static_cast<int>(i));
    const uint32_t first = f.word(0, 7);
    // A refused kind gets index 0, the same number as the first type. Only type_of, with its -1,
    // tells the two apart, and type 0 must keep its owner and its words.
    EXPECT_EQ(f.types.register_type(kinds.back()), 0);
    EXPECT_EQ(f.types.type_of(kinds.back()), -1);
    EXPECT_EQ(f.types.type_count(), static_cast<int>(kProjectileTypes));
    EXPECT_EQ(f.types.kind_of_type(0), &kinds[0]);
    EXPECT_EQ(f.word(0, 7), first);
    EXPECT_EQ(f.types.register_type(kinds[511]), 511);
}

TEST(ProjectileTypes, LogLines) {
    test::SwitchGuard types(spells_switches().type_log, true);
    test::SwitchGuard emitters(spells_switches().emit_log, true);
    TypesFixture f;
    ProjectileKind k;
    k.file = "data/spark.xml";
    k.bounces_left = 3;
    k.emitters = {emitter(0xFF102030u, 4)};
    // Capturing has to begin before the registration, since the lines are written while the type
    // is packed.
    testing::internal::CaptureStderr();
    f.types.register_type(k);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("emitter 0 of a type: colour ff102030 glow 1 count 4-6 life 10-10 r 0-0 away 0 attractor 0 "
                       "long 0\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("type 0 data/spark.xml: emitters 0..+1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("type 0 data/spark.xml: t1.w 00000001 t16.x 00000040 bounces 3 ocd 1 fire 0.000 slice 0.000\n"),
              std::string::npos)
        << log;
}

}  // namespace
}  // namespace kr
