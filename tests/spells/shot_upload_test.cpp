// Shot upload into the cast ring and the single-shot rows, shot rows, trigger
// payloads and the spawn request lists, over plain host memory.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "entities/entity_def.h"
#include "entities/entity_test_support.h"
#include "spells/fx_tables.h"
#include "spells/projectile_kinds.h"
#include "spells/projectile_system.h"
#include "spells/projectile_types.h"
#include "spells/shot.h"
#include "spells/shot_modifier_row.h"
#include "spells/spawn_records.h"

namespace kr {
namespace {

// Checks what a shot becomes in the spawn buffer: allocate_shot takes a row, reserves a run of
// spawn records, uploads trigger payloads as further rows and returns the row index, while the
// queueing calls append requests that name such a row. Each test builds its own fixture, drives
// the system through its public calls and reads the result back through the spawn pointer, which
// overlays spawn_bytes. Binding has to come first, since it sets that pointer. The 0x5a fill makes
// bytes nobody wrote recognisable.
struct UploadFixture {
    // The member order matters: defs takes the archive pointer and kinds takes both, so each must
    // be initialised after what it refers to.
    std::unique_ptr<Wak> wak = test::make_archive({{"data/bolt.xml", "<Entity><ProjectileComponent/></Entity>"}});
    EntityDefCache defs{wak.get()};
    ProjectileKinds kinds{*wak, defs};
    std::vector<std::byte> tables = std::vector<std::byte>(kFxTablesBytes, std::byte{0x5a});
    std::vector<uint32_t> pool = std::vector<uint32_t>(kFxPoolWords);
    std::vector<std::byte> spawn_bytes = std::vector<std::byte>(kSpawnBufferBytes, std::byte{0x5a});
    ProjectileSystem system;
    SpawnBuffer* spawn = nullptr;

    UploadFixture() {
        system.bind_buffers(tables, pool, spawn_bytes);
        spawn = system.spawn;
    }
};

ShotProjectile projectile(const std::string& file) {
    ShotProjectile entry;
    entry.file = file;
    return entry;
}

// The trigger takes ownership of the payload, so callers hand over a fresh shot or move one in.
ShotTrigger trigger(int32_t kind, int32_t frames, std::unique_ptr<Shot> payload) {
    ShotTrigger made;
    made.kind = kind;
    made.frames = frames;
    made.payload = std::move(payload);
    return made;
}

std::unique_ptr<Shot> bolts(int count) {
    auto shot = std::make_unique<Shot>();
    for (int i = 0; i < count; ++i) shot->projectiles.push_back(projectile("data/bolt.xml"));
    return shot;
}

TEST(ShotUpload, BindClearsTheTypeTableAndRequestCountsOnly) {
    UploadFixture f;
    EXPECT_EQ(f.spawn->request_count[0], 0);
    EXPECT_EQ(f.spawn->request_count[1], 0);
    EXPECT_EQ(f.spawn->zero[1], 0u);
    EXPECT_EQ(f.spawn_bytes[kSpawnBufferBytes - 1], std::byte{0x5a});
    // The tables started as 0x5a like the spawn buffer, so zeros here come from the bind, whereas
    // the spawn buffer's last byte kept its fill.
    for (std::byte b : f.tables) ASSERT_EQ(b, std::byte{0});

    // One byte short of the full size is enough for the bind to refuse the buffer with an
    // exception.
    std::vector<std::byte> small(kSpawnBufferBytes - 1);
    EXPECT_THROW(f.system.bind_buffers(f.tables, f.pool, small), std::invalid_argument);
}

TEST(ShotUpload, CastRingNeverWrapsAShotAndRowsCycle) {
    UploadFixture f;
    EXPECT_EQ(f.system.allocate_shot(f.kinds, *bolts(3000), 1.0), 0);
    // After 3000 records 968 of the ring's 3968 are left, too few for 1000, so the shot starts
    // again at record 0 instead of being split across the end.
    EXPECT_EQ(f.system.allocate_shot(f.kinds, *bolts(1000), 1.0), 1);
    EXPECT_EQ(f.spawn->rows[1].first_spawn_record, 0.0f);
    EXPECT_EQ(f.spawn->rows[1].projectile_count, 1000.0f);
    // The cursor is a running total that also counts the skipped tail: 3000 + 968 + 1000 = 4968.
    // The place in the ring is that total modulo 3968.
    EXPECT_EQ(f.system.ring_cursor, 3968 + 1000);

    const auto one = bolts(1);
    // Rows 0 and 1 are taken, so these 1918 shots fill rows 2 to 1919 and the next one reuses row
    // 0.
    for (int i = 2; i < 1920; ++i) f.system.allocate_shot(f.kinds, *one, 1.0);
    EXPECT_EQ(f.system.allocate_shot(f.kinds, *one, 1.0), 0);  // the 1921st shot
    EXPECT_EQ(f.spawn->rows[0].projectile_count, 1.0f);
}

TEST(ShotUpload, OversizedShotIsCutToOneRing) {
    UploadFixture f;
    f.system.allocate_shot(f.kinds, *bolts(10), 1.0);
    testing::internal::CaptureStderr();
    const int row = f.system.allocate_shot(f.kinds, *bolts(5000), 1.0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "shot of 5000 projectiles cut to 3968\n");
    EXPECT_EQ(f.spawn->rows[row].first_spawn_record, 0.0f);
    EXPECT_EQ(f.spawn->rows[row].projectile_count, 3968.0f);
    // The first 10 records leave too little room for a full ring, so the cursor skips to 3968 and
    // then advances by the cut count, giving 7936.
    EXPECT_EQ(f.system.ring_cursor, 2 * 3968);
    // The single-shot records beyond the ring are untouched.
    EXPECT_EQ(f.spawn->spawns[kCastRingSpawnRecords].trigger_count, 0x5a5a5a5a);
}

TEST(ShotUpload, TriggersKeepThreeWithPayloadRows) {
    UploadFixture f;
    Shot shot;
    ShotProjectile& entry = shot.projectiles.emplace_back(projectile("data/bolt.xml"));
    // A child speed multiplier other than 1 makes the payload need a second row, because a row
    // holds a single speed. With exactly 1, one row serves both uses.
    auto half_speed = bolts(2);
    half_speed->numbers["child_speed_multiplier"] = 0.5;
    auto plain_speed = bolts(1);
    plain_speed->numbers["child_speed_multiplier"] = 1;
    // An empty payload takes no row, so both row fields of this trigger stay -1, yet the trigger
    // itself is kept with its kind and frames.
    entry.triggers.push_back(trigger(1, 12, std::make_unique<Shot>()));
    entry.triggers.push_back(trigger(2, 0, std::move(plain_speed)));
    entry.triggers.push_back(trigger(3, 0, std::move(half_speed)));
    entry.triggers.push_back(trigger(1, 5, bolts(1)));
    shot.projectiles.push_back(projectile("data/bolt.xml"));

    ASSERT_EQ(f.system.allocate_shot(f.kinds, shot, 1.0), 0);
    const ProjectileSpawnRecord& record = f.spawn->spawns[0];
    EXPECT_EQ(record.trigger_count, 3);
    EXPECT_EQ(record.triggers[0].kind, 1);
    EXPECT_EQ(record.triggers[0].frames, 12);
    EXPECT_EQ(record.triggers[0].row, -1);
    EXPECT_EQ(record.triggers[0].row_child_speed, -1);
    EXPECT_EQ(record.triggers[1].row, 1);
    EXPECT_EQ(record.triggers[1].row_child_speed, 1);
    EXPECT_EQ(record.triggers[2].row, 2);
    EXPECT_EQ(record.triggers[2].row_child_speed, 3);
    EXPECT_EQ(f.spawn->rows[2].speed_multiplier, 1.0f);
    EXPECT_EQ(f.spawn->rows[3].speed_multiplier, 0.5f);
    // Rows used: 0 for the shot, 1 for the plain payload, 2 and 3 for the two speeds of the last
    // kept payload.
    EXPECT_EQ(f.system.shot_counter, 4);  // the fourth trigger's payload is never uploaded
    // The payloads took their slots before the second sibling's record was written.
    EXPECT_EQ(f.spawn->rows[3].first_spawn_record, 2 + 1 + 2.0f);
    // The sibling has no triggers, but its trigger entries are still written as -1 and don't keep
    // the 0x5a fill.
    EXPECT_EQ(f.spawn->spawns[1].trigger_count, 0);
    EXPECT_EQ(f.spawn->spawns[1].triggers[0].row, -1);
}

TEST(ShotUpload, ModifierRowLanes) {
    UploadFixture f;
    std::vector<std::string> looked_up;
    f.system.material_index = [&](const std::string& name) {
        looked_up.push_back(name);
        return name == "sand" ? 3 : -1;
    };
    const auto owned = bolts(1);
    Shot& shot = *owned;
    // Several values lie outside what a lane can hold, to show the clamping: the negative spread
    // becomes 0, 20 lightnings become 15 and a critical chance of 10000 becomes 8191.
    shot.numbers = {
        {"spread_degrees", -10}, {"pattern_degrees", 180},          {"speed_multiplier", 2},      {"gravity", 7200},
        {"lightning_count", 20}, {"damage_critical_chance", 10000}, {"trail_material_amount", 5}, {"friendly_fire", 1},
        {"bounces", 3}};
    shot.texts["trail_material"] = "sand,water";
    f.spawn->rows[0].unused = 7;
    f.system.allocate_shot(f.kinds, shot, 1.5);
    const ShotModifierRow& row = f.spawn->rows[0];
    EXPECT_EQ(row.spread, 0.0f);
    EXPECT_FLOAT_EQ(row.pattern, 3.14159265f);
    // The multiplier passed to allocate_shot scales the shot's own: 2 * 1.5 = 3.
    EXPECT_EQ(row.speed_multiplier, 3.0f);
    // Gravity is stored divided by 3600, so 7200 becomes 2.
    EXPECT_EQ(row.gravity, 2.0f);
    EXPECT_EQ(row.bounces, 3.0f);
    // Two counts share one float: the lightning count sits above the low 13 bits and the critical
    // chance fills them, 15 * 8192 + 8191 = 131071, which a float holds exactly.
    EXPECT_EQ(row.lightning_and_critical, 15.0f * 8192 + 8191);
    // Bit 0 is friendly fire, the amount 5 starts at bit 13, and the 8 between them stands for
    // material index 3, as (3 + 1) * 2.
    EXPECT_EQ(row.trail_and_friendly_fire, static_cast<float>(8 | (5 << 13) | 1));
    // The upload leaves this field alone, so a value set beforehand survives.
    EXPECT_EQ(row.unused, 7.0f);
    // From a comma-separated list just the first name is looked up; water is never asked for.
    EXPECT_EQ(looked_up, std::vector<std::string>{"sand"});

    shot.texts["trail_material"] = "gold";  // unknown to the lookup
    f.system.allocate_shot(f.kinds, shot, 1.0);
    // When the lookup gives -1 the amount is dropped along with the material, although the shot
    // still asks for 5, and just the friendly-fire bit remains.
    EXPECT_EQ(f.spawn->rows[1].trail_and_friendly_fire, 1.0f);
}

TEST(ShotUpload, ModifierText) {
    struct Case {
        std::map<std::string, std::string> texts;
        double amount;
        std::string expected;
    };
    // The parts come in a fixed order: extra entities as given, then the material with its amount,
    // then the game effects. A part without text is left out, and amounts are cut toward zero, so
    // 7.9 gives 7 and -2.5 gives -2.
    const std::vector<Case> cases = {
        {{}, 0, ""},
        {{{"extra_entities", "a.xml,b.xml,"}}, 0, "a.xml,b.xml,"},
        {{{"material", "water"}}, 7.9, "|cm=water:7"},
        {{{"extra_entities", "a.xml"}, {"material", "oil"}, {"game_effect_entities", "fx.xml,"}},
         -2.5,
         "a.xml|cm=oil:-2|ge=fx.xml,"},
    };
    for (const Case& c : cases) {
        Shot shot;
        shot.texts = c.texts;
        shot.numbers["material_amount"] = c.amount;
        EXPECT_EQ(shot_modifier_text(shot), c.expected);
    }
}

TEST(ShotUpload, RequestListsHold256PerParity) {
    UploadFixture f;
    for (int i = 0; i < 256; ++i) ASSERT_TRUE(f.system.queue_spawn(10, 1, 2, 3, 4, 5, 1, 1, 6));
    EXPECT_FALSE(f.system.queue_spawn(10, 1, 2, 3, 4, 5, 1, 1, 6));  // the 257th
    // Frame 12 shares the even list with frame 10, so the request is refused, but the shot's row
    // was already taken by then.
    EXPECT_FALSE(f.system.spawn_shot(f.kinds, *bolts(1), 0, 0, 1, 0, 12, 1, 6));
    EXPECT_EQ(f.system.shot_counter, 1);  // uploaded all the same
    EXPECT_EQ(f.spawn->request_count[0], 256);
    const SpawnRequest& last = f.spawn->requests[0][255];
    EXPECT_EQ(last.owner, 6 * 8 + 1.0f);
    // The seed is the first argument times 7 plus the request's index in its list: 70 + 255 = 325.
    EXPECT_EQ(last.seed, 10 * 7 + 255.0f);
    EXPECT_EQ(last.shooter, 1 + 2 * 1.0f);

    // The odd list still has room, so this false comes from the empty shot, which is turned away
    // before it takes a row.
    EXPECT_FALSE(f.system.spawn_shot(f.kinds, Shot{}, 0, 0, 1, 0, 11, 1, 6));
    EXPECT_EQ(f.system.shot_counter, 1);

    ASSERT_TRUE(f.system.queue_owned_spawn(11, 1, 2, 3, 4, 9, 2, 5, 6, true, 42));
    ASSERT_TRUE(f.system.queue_owned_spawn(11, 1, 2, 3, 4, 9, 1, 5, 6, false, 0));
    const SpawnRequest& flagged = f.spawn->requests[1][0];
    EXPECT_EQ(flagged.shot, 9.0f);
    EXPECT_EQ(flagged.owner, static_cast<float>((1u << 30) + 6 * 8 + 4 + 2));
    EXPECT_EQ(flagged.seed, -42.0f);
    EXPECT_EQ(flagged.shooter, 1 + 2 * 5.0f);
    // An owned request adds 4 to the owner word: 6 * 8 + 4 + 1 = 53, against 49 for the plain
    // request above.
    EXPECT_EQ(f.spawn->requests[1][1].owner, 6 * 8 + 4 + 1.0f);
    EXPECT_EQ(f.spawn->requests[1][1].seed, 11 * 7 + 1.0f);

    EffectAnim anim;
    f.system.spawn_effect_anim(anim, 3, 4, 11);  // shows nothing: no request
    anim.visible = true;
    f.system.spawn_effect_anim(anim, 3, 4, 11);
    ASSERT_EQ(f.spawn->request_count[1], 3);
    EXPECT_EQ(f.spawn->requests[1][2].shot, -1.0f);  // the first effect-animation record
    EXPECT_EQ(f.spawn->requests[1][2].shooter, 0.0f);
}

TEST(ShotUpload, SingleShotsUseTheirOwnRowsUntilTheyRunOut) {
    UploadFixture f;
    // The same file takes a new row on each call. The rows start at 1920, right after those of the
    // cast ring, and end at 2047.
    for (int i = 0; i < 128; ++i) ASSERT_EQ(f.system.single_projectile_shot(f.kinds, "data/bolt.xml"), 1920 + i);
    EXPECT_EQ(f.system.single_projectile_shot(f.kinds, "data/bolt.xml"), -1);  // the 129th
    EXPECT_EQ(f.spawn->rows[2047].first_spawn_record, 3968 + 127.0f);
    EXPECT_EQ(f.spawn->rows[2047].projectile_count, 1.0f);
    // Neither ring counter moves, so single shots don't push cast shots out of their rows or
    // records.
    EXPECT_EQ(f.system.shot_counter, 0);
    EXPECT_EQ(f.system.ring_cursor, 0);
}

TEST(ShotUpload, FullTypeTableFallsBackToThePlainKind) {
    UploadFixture f;
    ProjectileTypes& types = f.system.types();
    types.register_type(f.kinds.get("data/first.xml"));
    const int plain = types.register_type(f.kinds.get("data/bolt.xml"));
    std::vector<ProjectileKind> fillers(kProjectileTypes - 2);
    // The fillers are equal default kinds, so the table fills up only if registration tells them
    // apart by object and not by content. Looping by reference keeps each one's own address.
    for (const ProjectileKind& k : fillers) types.register_type(k);
    Shot shot;
    shot.texts["material"] = "water";  // a modified kind never registered
    for (const char* file : {"data/other.xml", "data/bolt.xml", "data/other.xml"})
        shot.projectiles.push_back(projectile(file));
    testing::internal::CaptureStderr();
    f.system.allocate_shot(f.kinds, shot, 1.0);
    f.system.allocate_shot(f.kinds, shot, 1.0);
    // The missing kind fails four times over the two shots but is reported once.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "projectile types full: data/other.xml not spawned\n");
    EXPECT_EQ(f.spawn->rows[0].projectile_count, 1.0f);
    // The bolt is second in the shot, yet lands in record 0: dropped projectiles leave no gap
    // before the ones that are written.
    EXPECT_EQ(f.spawn->spawns[0].type, plain);
    // The first shot still reserved three records for its three projectiles, though it wrote one,
    // so the second shot starts at 3.
    EXPECT_EQ(f.spawn->rows[1].first_spawn_record, 3.0f);
}

}  // namespace
}  // namespace kr
