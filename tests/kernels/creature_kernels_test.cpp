// The entities kernel moving creatures by their steering lane ex15 and its
// second pass, the attacks of the creatures the host does not steer, on
// lavapipe.
#include <cmath>
#include <cstring>
#include <vector>

#include "entity_world.h"
#include "gpu/projectile_events.h"

namespace kr::test {
namespace {

constexpr std::string_view kMaterials = R"(
  <CellData name="air" />
  <CellData name="rock" cell_type="solid" wang_color="ff808080" />
)";

constexpr float kFloorY = 400;  // the rock floor's top row

// Baseline record for the tests: both attacks are switched off here, so a creature attacks only
// where a test sets ex.z or rg itself.
EntityState record(EntityKind kind, float x, float y, int32_t flags = 0) {
    EntityState e;
    e.st.x = int32_t(kind);
    e.st.w = flags;
    e.a.x = x;
    e.a.y = y;
    e.ex.z = 0;    // no melee of the kernel
    e.rg.x = -1;  // no ranged attack
    return e;
}

// A walker standing on the floor (its box's bottom row just above it).
EntityState walker_on_floor(float x) { return record(EntityKind::walker, x, kFloorY - 3, ent_flag::grounded); }

// Packs a steering lane: target x, target y, mode and flags. Mode and flags are converted to float
// by value, not copied bit for bit. The tests use mode 1 to go to the point and mode 2 to stand,
// whatever the point says.
EntVec4 steer(float x, float y, int mode, int flags = 0) { return {x, y, float(mode), float(flags)}; }

// Slot 0 holds the player and add() appends the creatures behind it, so an index into records is
// also the entity's slot. Tests reach the player through records[0].
struct Scene {
    EntityWorld w{kMaterials};
    std::vector<EntityState> records;

    Scene() {
        w.fill(0, int(kFloorY), 1024, 20, "rock");
        w.upload();
        EntityState player = record(EntityKind::player, 900.5f, kFloorY - 3);
        player.ex8.y = 1;  // herd 0
        player.hp.x = 100;
        records.push_back(player);
        w.set_player_present(true);
    }
    int add(const EntityState& e) {
        records.push_back(e);
        return int(records.size()) - 1;
    }
    // Uploads the whole list, runs the ticks and replaces records with what the kernels left. A
    // second call therefore continues from the first one's state, and edits made to records in
    // between take effect.
    std::vector<EntityState> run(int ticks) {
        w.upload_records(records);
        w.run_entity_ticks(ticks);
        records = w.read_records();
        return records;
    }
    std::vector<ProjectileEvent> events() {
        // The buffer starts with a header of four words whose first is the event count; the
        // records follow at word 4, four words (16 bytes) each.
        const std::vector<uint32_t> words = w.read_words(w.g.fxXev, 4 + 4 * kProjectileEventsMax);
        std::vector<ProjectileEvent> out(words[0]);
        if (!out.empty()) std::memcpy(static_cast<void*>(out.data()), words.data() + 4, out.size() * 16);
        return out;
    }
};

TEST(CreatureKernels, AWalkerSteeredThirtyCellsLeftStopsAtThePointAndModeTwoStands) {
    Scene s;
    EntityState towards = walker_on_floor(500.5f);
    towards.ex15 = steer(470.5f, kFloorY - 3, 1);
    const int a = s.add(towards);
    EntityState standing = walker_on_floor(300.5f);
    // The point lies 100 cells away, so a walker that followed it despite mode 2 would fail the
    // exact position check.
    standing.ex15 = steer(200.5f, kFloorY - 3, 2);
    const int b = s.add(standing);
    const std::vector<EntityState> back = s.run(150);
    EXPECT_NEAR(back[size_t(a)].a.x, 470.5f, 2.0f);
    EXPECT_EQ(back[size_t(a)].a.z, 0.0f) << "it stopped";
    EXPECT_LT(back[size_t(a)].st.y, 0) << "it faced its way";
    EXPECT_EQ(back[size_t(b)].a.x, 300.5f);
}

TEST(CreatureKernels, AFlyerReachesAPointAboveIt) {
    Scene s;
    EntityState bat = record(EntityKind::flyer, 600.5f, 300, ent_flag::can_fly);
    // At 0.5 a tick the 10 cells across take at least 20 of the 240 ticks; the rest leaves time
    // for the climb of 60 and for settling on the point.
    bat.ex18.x = 0.5f;  // 30 px a second across
    bat.ex17.y = 6;     // speed change a second
    bat.ex15 = steer(610.5f, 240, 1, steer_flag::flying);
    const int a = s.add(bat);
    const std::vector<EntityState> back = s.run(240);
    EXPECT_NEAR(back[size_t(a)].a.x, 610.5f, 2.0f);
    EXPECT_NEAR(back[size_t(a)].a.y, 240.0f, 2.0f);
}

TEST(CreatureKernels, AJumpKeepsItsTakeOffVelocityToTheLanding) {
    Scene s;
    EntityState jumper = walker_on_floor(400.5f);
    jumper.a.z = 1.25f;
    jumper.a.w = -2.5f;
    // The target is the take-off point itself, so steering that still acted in the air would show
    // as a change of a.z.
    jumper.ex15 = steer(400.5f, kFloorY - 3, 2, steer_flag::in_jump);
    const int a = s.add(jumper);
    int air_ticks = 0;
    // One tick per run, so the landing tick can be told apart. The loop leaves before the velocity
    // check on that tick, since the velocity has to hold only in the air.
    for (int t = 0; t < 80; ++t) {
        const EntityState e = s.run(1)[size_t(a)];
        if (e.st.w & ent_flag::grounded) break;
        ++air_ticks;
        ASSERT_EQ(e.a.z, 1.25f) << "tick " << t;
    }
    EXPECT_GT(air_ticks, 10);
    // The landing tick moves the creature too, hence the + 1: with 20 ticks in the air it travels
    // 21 x 1.25 = 26.25 cells.
    EXPECT_NEAR(s.records[size_t(a)].a.x, 400.5f + 1.25f * float(air_ticks + 1), 1.5f);
}

TEST(CreatureKernels, ASpecialRecordTakesItsDamageButStaysPut) {
    Scene s;
    EntityState head = record(EntityKind::flyer, 500.5f, 100, ent_flag::special);
    head.hp.x = 5;
    // Pending damage counts in thousandths of a hit point: 1500 takes 1.5 from the 5, leaving 3.5.
    head.x.x = 1500;
    head.ex15 = steer(400, 100, 1, steer_flag::flying);
    const int a = s.add(head);
    const int b = s.add(record(EntityKind::walker, 520.5f, 100, ent_flag::special));
    const std::vector<EntityState> back = s.run(30);
    EXPECT_EQ(back[size_t(a)].a.x, 500.5f);
    EXPECT_EQ(back[size_t(a)].a.y, 100.0f);
    EXPECT_FLOAT_EQ(back[size_t(a)].hp.x, 3.5f);
    EXPECT_EQ(back[size_t(b)].a.y, 100.0f) << "it does not fall";
}

// Creatures at slots 1 and 31 strike on the same tick, (tick + slot) mod 30 = 0.
TEST(CreatureKernels, TwoUnsteeredCreaturesBesideThePlayerBothHitIt) {
    Scene s;
    s.records[0].a.x = 500.5f;
    s.records[0].hp.x = 1e6f;
    // Blank records fill the slots, because a creature's slot decides the tick it strikes on: 29 +
    // 1 = 30 and 29 + 31 = 60 are both multiples of 30.
    for (int slot = 1; slot <= 31; ++slot) s.add(EntityState{});
    for (int slot : {1, 31}) {
        EntityState& c = s.records[size_t(slot)];
        c = walker_on_floor(505.5f);
        c.ex.z = 1;
        c.ai.z = 12;
        c.ai.w = 0.25f;
        c.ex8.y = 3;
    }
    s.records[0].ex9.w = 2;  // the player's melee multiplier
    while (s.records.size() < 61) s.add(EntityState{});
    // 29 + 61 = 90 makes this slot due on the same tick, and it stands as near to the player as
    // the others, so only the herd holds it back.
    EntityState mate = walker_on_floor(495.5f);  // slot 61, of the player's herd: spares it
    mate.ex.z = 1;
    mate.ai = s.records[1].ai;
    mate.ex8.y = 1;
    s.add(mate);
    s.w.tick = 29;
    s.w.upload_records(s.records);
    // The move pass alone takes pending damage first, so read x.x after the
    // attack pass of tick 29 and before tick 30's move.
    s.w.run_entity_ticks(1);
    const std::vector<EntityState> back = s.w.read_records();
    EXPECT_EQ(back[0].x.x, 2 * 500) << "0.25 x 2 x 1000 from each";
    EXPECT_EQ(back[0].ex3.z & kDamageTypeMelee, kDamageTypeMelee);
    // The code holds the tick above bit 12 and the slot plus one below it: slot 31 gives 32.
    EXPECT_EQ(back[0].ex8.w, (29 << 12) | 32) << "the attacker code of the last slot that hit";
    EXPECT_EQ(s.w.ctrl_word(kCtrlAttackHits), 2u);
    EXPECT_EQ(back[1].x.z, 1);
    EXPECT_EQ(back[31].x.z, 1);
    EXPECT_EQ(back.back().x.z, 0);
}

TEST(CreatureKernels, ARangedCreatureRaisesOneCreatureAttackPair) {
    Scene s;
    EntityState archer = walker_on_floor(800.5f);
    archer.rg = {7, 20, 10, 200};
    archer.rg2.z = -4;
    archer.ai.x = 150;
    archer.ai.y = 100;
    archer.ex2.x = 3.5f;
    archer.ex8.y = 2;
    const int a = s.add(archer);
    EntityState too_far = archer;
    too_far.a.x = 300.5f;  // 600 cells away
    s.add(too_far);
    // Makes tick + slot equal 20, the second number of rg: the archer is in slot 1, so the tick is
    // 19.
    s.w.tick = 20 - a;
    s.run(1);
    // One shot fills two records in a row: launch point, code and type first, then angle, the
    // ex2.x value and the shooter.
    const std::vector<ProjectileEvent> ev = s.events();
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].x, 800.5f);
    EXPECT_FLOAT_EQ(ev[0].y, s.records[size_t(a)].a.y - 4) << "launched 4 above its position after the move";
    EXPECT_EQ(ev[0].z, xev_code::script_shot);
    EXPECT_EQ(ev[0].w, 8.0f) << "type + 1";
    // The player stands 100 cells to the right at the archer's height, and the launch point is 4
    // higher, so the angle points slightly down; y grows downwards.
    EXPECT_NEAR(ev[1].x, std::atan2(4.0f, 100.0f), 1e-5f) << "aimed at the player";
    EXPECT_EQ(ev[1].y, 3.5f);
    EXPECT_EQ(ev[1].z, ev[1].x);
    EXPECT_EQ(uint32_t(ev[1].w) & kXevShooterBits, uint32_t(a + 1));
    EXPECT_EQ(s.records[size_t(a)].x.z, 1);
}

// Melee and ranged attackers, steered walkers and a flyer over many ticks,
// with the lanes walked forwards and backwards.
TEST(CreatureKernels, TwoRunsAreEqual) {
    std::vector<std::vector<EntityState>> records;
    std::vector<std::vector<ProjectileEvent>> events;
    for (const bool reversed : {false, true}) {
        Scene s;
        s.w.set_ctrl(kCtrlReverseOrder, reversed ? 1u : 0u);
        s.records[0].a.x = 600.5f;
        s.records[0].hp.x = 1e6f;
        for (int i = 0; i < 150; ++i) {
            EntityState c = walker_on_floor(420.5f + float(i) * 2.5f);
            // Gives 2, 3 or 4, never the player's 1, so no creature spares the player for its
            // herd.
            c.ex8.y = 2 + i % 3;
            c.ex.z = float(i % 2);
            c.ai = {200, 100, 30, 0.1f};
            if (i % 5 == 0) c.rg = {3, 21 + i % 7, 0, 250};
            if (i % 4 == 1) c.ex15 = steer(600.5f - float(i), kFloorY - 3, 1);
            // Comes last because it overrides kind, height and steering: i = 29 also matches the
            // walker case above and must end up with the flyer's lane. Attacks set before stay, so
            // i = 20 is a flyer with a ranged attack.
            if (i % 9 == 2) {
                c.st.x = int32_t(EntityKind::flyer);
                c.st.w = ent_flag::can_fly;
                c.a.y = 300;
                c.ex18.x = 0.4f;
                c.ex17.y = 5;
                c.ex15 = steer(590, 280, 1, steer_flag::flying);
            }
            s.add(c);
        }
        records.push_back(s.run(45));
        events.push_back(s.events());
    }
    ASSERT_EQ(records[0].size(), records[1].size());
    // Compares bytes, not values within a tolerance, so even a last-bit difference from the order
    // of the lanes fails.
    EXPECT_EQ(std::memcmp(records[0].data(), records[1].data(), records[0].size() * sizeof(EntityState)), 0);
    ASSERT_EQ(events[0].size(), events[1].size());
    // Without this, two empty event lists would count as equal and prove nothing.
    EXPECT_GT(events[0].size(), 0u);
    EXPECT_EQ(std::memcmp(events[0].data(), events[1].data(), events[0].size() * 16), 0);
}

}  // namespace
}  // namespace kr::test
