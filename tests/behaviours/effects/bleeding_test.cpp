// Bleeding, leaking and gore: the gore of the frame, the bleed profiles and their place in the policies,
// the blood particles of a hit and the leak of a liquid-filled body.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "behaviours/bleeding.h"
#include "data/material_table.h"
#include "entities/entity_runtime.h"
#include "gpu/projectile_table.h"
#include "gpu_slots_fixture.h"
#include "spells/particle_requests.h"
#include "spells/projectile_kind.h"

namespace kr {
namespace {

using test::record_of_kind;

constexpr int kBlood = 1, kSpray = 2;

MaterialTable bleed_materials() {
    MaterialTable t;
    t.materials.resize(3);
    t.materials[0].name = "air";
    t.materials[kBlood].name = "blood_fading";
    t.materials[kBlood].graphics_color = 0xE0112233;
    t.materials[kSpray].name = "spark";
    t.materials[kSpray].wang_color = 0xFF445566;
    for (int i = 0; i < 3; ++i) {
        t.materials[size_t(i)].index = i;
        t.by_name[t.materials[size_t(i)].name] = i;
    }
    return t;
}

struct Bleeding : testing::Test, test::SlotsFixture {
    MaterialTable materials = bleed_materials();
    GoreState gore;
    std::mt19937 rng{7};
    std::unique_ptr<ParticleRequests> list = std::make_unique<ParticleRequests>();
    BleedTarget target{slots, materials, gore, rng, [this] { return list.get(); }, {}};

    // Slot 0 holds the player, with a damage model of its own.
    Bleeding() {
        list->count = 0;
        const int player = add_entity(record_of_kind(EntityKind::player, 100, 100));
        world.set_player(player);
        world.add_component(player, "DamageModelComponent", {{"blood_material", "spark"}});
    }

    // A creature with a damage model of the given fields on a new slot at (100, 100).
    int creature(std::map<std::string, std::string> model = {}, EntityKind kind = EntityKind::walker) {
        EntityState e = record_of_kind(kind, 100, 100);
        e.hp.x = 10;
        const int id = add_entity(e);
        world.add_component(id, "DamageModelComponent", model);
        return id;
    }
    int slot_of(int entity) { return world.find_entity(entity)->gpu_slot; }
    void gore_effect(int n, const char* effect = "GLOBAL_GORE") {
        for (int i = 0; i < n; ++i)
            world.add_component(world.create_entity("effect"), "GameEffectComponent", {{"effect", effect}});
    }
    // A body holding a liquid that leaks on every hit, with an emitter.
    int leaking_body(std::map<std::string, std::string> inventory = {}) {
        const int id = creature({}, EntityKind::body);
        EntityState& e = host[size_t(slot_of(id))];
        e.ex7.y = 3;
        e.hp.x = 100;
        inventory.emplace("leak_on_damage_percent", "2");
        world.add_component(id, "MaterialInventoryComponent", inventory);
        world.add_component(id, "ParticleEmitterComponent", {{"is_trail", "1"}});
        return id;
    }
};

uint32_t written_material(const std::vector<uint8_t>& buffer, int slot) {
    uint32_t word;
    std::memcpy(&word, buffer.data() + 16 + 80 * slot, 4);
    return word;
}

TEST_F(Bleeding, GoreOfTheWorldAndOfGlobalGoreEffects) {
    const int ws = world.world_state_entity();
    world.add_component(ws, "WorldStateComponent", {{"gore_multiplier", "0.5"}});
    update_gore_state(gore, &world);
    EXPECT_EQ(gore.gore_word, 0);
    const int id = creature();
    bleed_on_damage(target, slot_of(id), 5, 100, 100, 1, 0, 1, 1, 1);
    EXPECT_EQ(list->count, 0u);  // gore word 0: no blood at all

    world.add_component(ws, "WorldStateComponent", {{"gore_multiplier", "3"}});  // the last one wins
    gore_effect(2);
    world.set_frame(10);
    update_gore_state(gore, &world);
    EXPECT_FLOAT_EQ(gore.gore, 12.0f);
    EXPECT_EQ(gore.in_force, 1);
    for (int effect : world.entities_with_component("GameEffectComponent")) world.kill_entity(effect);
    world.set_frame(11);
    update_gore_state(gore, &world);
    EXPECT_EQ(gore.gore_word, 12);  // kept the frame after
    world.set_frame(12);
    update_gore_state(gore, &world);
    EXPECT_EQ(gore.gore_word, 3);
    EXPECT_EQ(gore.in_force, 0);
    update_gore_state(gore, nullptr);
    EXPECT_EQ(gore.gore_word, 1);
}

TEST_F(Bleeding, ProfilesAndTheirPlaceInThePolicies) {
    const int plain = creature({{"blood_spray_material", "spark"}, {"blood_multiplier", "2"}});
    world.add_component(plain, "HitboxComponent", {{"aabb_min_x", "-3"}, {"aabb_max_y", ""}});
    world.find_entity(plain)->scale_x = 2;
    BleedProfile p = read_bleed_profile(materials, gore, world, plain);
    EXPECT_EQ(p.materials, uint32_t(kBlood + 1) | uint32_t(kSpray + 1) << 16);
    EXPECT_EQ(p.blood_colour, 0x112233u);
    EXPECT_EQ(p.spray_colour, 0x445566u);  // the wang colour where the graphics colour is 0
    EXPECT_EQ(p.flags, bleed_flag::damage_model | bleed_flag::hitbox);
    EXPECT_EQ(p.box_min_x, -3.0f);
    EXPECT_EQ(p.box_max_x, 5.0f);
    EXPECT_EQ(p.box_max_y, 0.0f);  // present but empty reads 0
    EXPECT_EQ(p.blood_multiplier, 2.0f);
    EXPECT_EQ(p.scale_x, 2.0f);

    const int body = leaking_body({{"leak_gently", "0"}});
    p = read_bleed_profile(materials, gore, world, body);
    EXPECT_EQ(p.flags, bleed_flag::damage_model | bleed_flag::emitter | bleed_flag::trail);
    EXPECT_EQ(p.box_min_x, 0.0f);  // no hit box: the start box
    EXPECT_EQ(p.leak_probability, 2.0f);
    EXPECT_EQ(p.min_damage_to_leak, 0.09f);

    // Gone or without a damage model: the start profile.
    const BleedProfile start;
    const int bare = world.create_entity("bare");
    for (int entity : {0, bare, 12345})
        EXPECT_EQ(std::memcmp(&start, &(p = read_bleed_profile(materials, gore, world, entity)), sizeof p), 0);

    // The frame's policies: slot s at 16 + 80 s; slot 0 is the player's.
    std::vector<uint8_t> buffer(kHitLiquidBytes, 0xAB);
    write_hit_liquid_policies(buffer.data(), live, hit_liquid_frame(materials, gore, &world, slot_entities), nullptr);
    int32_t header[2];
    std::memcpy(header, buffer.data(), sizeof header);
    EXPECT_EQ(header[0], 1);
    EXPECT_EQ(header[1], 0);
    const int in_slot[3] = {world.player, plain, body};
    for (int s = 0; s < 3; ++s) {
        BleedProfile written;
        std::memcpy(&written, buffer.data() + 16 + 80 * s, sizeof written);
        const BleedProfile wanted = read_bleed_profile(materials, gore, world, in_slot[s]);
        EXPECT_EQ(std::memcmp(&written, &wanted, sizeof written), 0) << s;
    }
    EXPECT_EQ(written_material(buffer, 0), uint32_t(kSpray + 1));
    EXPECT_EQ(buffer[16 + 80 * 3], 0xAB);  // slots past those in use are left alone
}

TEST_F(Bleeding, ParticlesOfAHit) {
    const int id = creature({{"blood_spray_material", "spark"}});
    const int slot = slot_of(id);
    bleed_on_damage(target, slot, 5, 100, 100, 1, 0, 1, 1, 1);
    ASSERT_GE(list->count, 20u);
    ASSERT_LE(list->count, 41u);
    const ParticleRequest& q = list->requests[0];
    EXPECT_EQ(q.material, kBlood);
    EXPECT_EQ(q.colour, 0x112233u | kParticleEmittedBit);
    EXPECT_EQ(q.kind, particle_kind::emitted);
    EXPECT_FLOAT_EQ(q.gravity, 1.0f / 36);
    EXPECT_EQ(q.flags, 0u);
    EXPECT_GE(q.lifetime, 70.0f);
    EXPECT_LE(q.lifetime, 110.0f);

    // The direction turns from particle to particle: replay the draws.
    std::mt19937 replay{7};
    const auto r = [&replay] { return float(replay() & 0x7FFF) / 32767.0f; };
    r();
    float dx = 1, dy = 0;
    for (uint32_t i = 0; i < 3; ++i) {
        const float ra = r(), rb = r(), rc = r();
        const float a = 1.2f * rb - 0.6f;
        const float tx = dx * std::cos(a) - dy * std::sin(a);
        dy = dx * std::sin(a) + dy * std::cos(a);
        dx = tx;
        const float rd = r();
        const float speed = (0.5f + 0.75f * ra) / 3;
        EXPECT_FLOAT_EQ(list->requests[i].vx, speed * dx) << i;
        EXPECT_FLOAT_EQ(list->requests[i].vy, speed * dy) << i;
        EXPECT_FLOAT_EQ(list->requests[i].x, 99 + 3 * rd) << i;
        EXPECT_FLOAT_EQ(list->requests[i].y, 99 + 3 * rc) << i;
    }

    // Under GLOBAL_GORE the spray material in its colour; without a spray material the blood.
    list->count = 0;
    gore_effect(1);
    bleed_on_damage(target, slot, 5, 100, 100, 1, 0, 1, 1, 1);
    ASSERT_GT(list->count, 0u);
    EXPECT_EQ(list->requests[0].material, kSpray);
    EXPECT_EQ(list->requests[0].colour & kParticleColourMask, 0x445566u);
    list->count = 0;
    bleed_on_damage(target, slot_of(creature()), 5, 100, 100, 1, 0, 1, 1, 1);
    EXPECT_EQ(list->requests[0].material, kBlood);

    // The list takes 1,024 requests at most.
    list->count = 1000;
    bleed_on_damage(target, slot, 5, 100, 100, 1, 0, 1, 1, 1);
    EXPECT_EQ(list->count, kParticleRequestsMax);
}

TEST_F(Bleeding, NoParticles) {
    const int unknown = creature({{"blood_material", "no_such_liquid"}});
    const int plain = creature();
    const int frozen = creature();
    world.add_child(frozen, world.create_entity("ice"));
    world.add_component(world.get_children(frozen)[0], "GameEffectComponent", {{"effect", "FROZEN"}});
    struct Case {
        int entity;
        float damage, count_scale;
        int bleed;
    };
    for (const Case& c : {Case{unknown, 5, 1, 1}, Case{plain, 0, 1, 1}, Case{plain, 5, 0, 1}, Case{plain, 5, 1, 0},
                          Case{frozen, 5, 1, 1}}) {
        bleed_on_damage(target, slot_of(c.entity), c.damage, 100, 100, 1, 0, c.bleed, c.count_scale, 1);
        EXPECT_EQ(list->count, 0u) << c.entity << " " << c.damage;
    }
    // Particles outside the cell window are dropped.
    target.window = [](int32_t& x, int32_t& y) { x = 500, y = 500; };
    bleed_on_damage(target, slot_of(plain), 5, 100, 100, 1, 0, 1, 1, 1);
    EXPECT_EQ(list->count, 0u);
}

TEST_F(Bleeding, LeaksOfALiquidFilledBody) {
    const int body = leaking_body();
    const int slot = slot_of(body);
    EntityState& e = host[size_t(slot)];
    // 300 px out, no hit box: the point becomes the centre, every speed 0.
    bleed_on_damage(target, slot, 5, 400, 100, 0, 0, 1, 1, 1);
    EXPECT_EQ(e.ex8.x, 0);
    EXPECT_EQ(e.ex8.y, 0);
    EXPECT_EQ(e.ex.x, 0.0f);
    EXPECT_EQ(e.ex.y, 0.0f);
    EXPECT_EQ(e.ex.z, 0.0f);
    EXPECT_EQ(e.ex.w, 0.0f);
    EXPECT_EQ(e.ex2.y, 2.0f);
    const std::vector<std::pair<uint64_t, size_t>> writes = ent_writes();
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0], (std::pair<uint64_t, size_t>{test::ent_byte(slot, 160), 16}));
    EXPECT_EQ(writes[1], (std::pair<uint64_t, size_t>{test::ent_byte(slot, 180), 4}));
    EXPECT_EQ(writes[2], (std::pair<uint64_t, size_t>{test::ent_byte(slot, 272), 8}));

    // A near hit leaks out of the hit point; a frozen body still leaks.
    world.add_component(world.create_entity("cold"), "GameEffectComponent", {{"effect", "FROZEN"}});
    world.add_child(body, world.entities_with_component("GameEffectComponent").back());
    pending.clear();
    list->count = 0;
    bleed_on_damage(target, slot, 5, 110, 100, 0, 0, 1, 1, 1);
    EXPECT_EQ(e.ex8.x, 10000);
    EXPECT_GT(e.ex.x, 0.0f);
    EXPECT_EQ(ent_writes().size(), 3u);
    EXPECT_EQ(list->count, 0u);

    // Damage at or above the hit points starts no leak.
    pending.clear();
    bleed_on_damage(target, slot, 100, 110, 100, 0, 0, 1, 1, 1);
    EXPECT_TRUE(ent_writes().empty());
}

TEST_F(Bleeding, ProjectileHitsBleedAlongTheShot) {
    const int id = creature();
    const int slot = slot_of(id);
    FProj shot;
    shot.a.z = 2;
    shot.a.w = 0;
    ProjectileKind kind;
    kind.ragdoll_force_multiplier = 0;
    bleed_for_projectile_damage(target, slot, host[size_t(slot)], shot, kind, 5);
    ASSERT_GT(list->count, 0u);
    EXPECT_EQ(list->requests[0].vx, 0.0f);  // multiplier 0: direction 0
    EXPECT_EQ(list->requests[0].vy, 0.0f);

    list->count = 0;
    kind.ragdoll_force_multiplier = 0.005f;
    kind.blood_count_multiplier = 0;
    bleed_for_projectile_damage(target, slot, host[size_t(slot)], shot, kind, 5);
    EXPECT_EQ(list->count, 0u);  // a count multiplier of 0 bleeds nothing
    kind.blood_count_multiplier = 1;
    kind.ragdoll_fx = 0;
    bleed_for_projectile_damage(target, slot, host[size_t(slot)], shot, kind, 5);
    EXPECT_EQ(list->count, 0u);  // "NONE"
    kind.ragdoll_fx = 1;
    bleed_for_projectile_damage(target, slot, host[size_t(slot)], shot, kind, 5);
    ASSERT_GT(list->count, 0u);
    // Direction (2 x 60 x 0.005, 0) = (0.6, 0) at speed scale 1: turning keeps its length.
    const float length = std::hypot(list->requests[0].vx, list->requests[0].vy);
    EXPECT_GE(length, 0.6f * 0.5f / 3 - 1e-6f);
    EXPECT_LE(length, 0.6f * 1.25f / 3 + 1e-6f);
}

}  // namespace
}  // namespace kr
