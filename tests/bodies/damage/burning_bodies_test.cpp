/*
 * Checks how bodies lose burnt pixels and what becomes of the rest. Pixels reach
 * update_burning_bodies either as reports in the control words or straight through
 * physics.pixel_removals, and they wait there until the batch is due. The body is then cut into
 * islands, which become new bodies, or it shatters, or its entity is made to explode. The cases
 * call run with a frame number and compare the slot images, body records and entities afterwards.
 * A body's record may be freed and its index reused during a run, so cases look it up again by
 * slot.
 */
#include "bodies/burning_bodies.h"

#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <string>
#include <vector>

#include "bodies/damage/body_world.h"
#include "data/fixtures/scratch_archive.h"
#include "physics/body_islands.h"

namespace kr {
namespace {

// The same colour that solid_image uses by default, so a kept pixel can be compared with it.
constexpr uint32_t kWood = 0xff806040u;

struct BurnWorld : test::BodyWorld {
    std::vector<std::string> reaction_files;
    // Built from reaction_files, so that member has to be declared first. The rest comes from the
    // base class, which is complete by then.
    BurningBodies burning{f.slots, uploads, physics, materials, deaths, rng, reaction_files, {}, {}};
    int wood = 0;

    explicit BurnWorld(const Wak* archive = nullptr) : test::BodyWorld(archive) {
        wood = material("wood", {{"solid_friction", "0.9"}}, kMatKindStatic);
    }
    void run(int frame) {
        f.frame = frame;
        update_burning_bodies(burning);
    }
    // Appends one report as the shader side would leave it: four words each, of which three are
    // written, so report 2 starts 8 words after the first. The control words are floats that carry
    // integer bits, hence bit_cast; an ordinary conversion would store a different pattern.
    // Nothing here limits the count.
    void report(int record, int pixel, int flag = 0) {
        const int n = std::bit_cast<int32_t>(f.ctrl[kBurntReportCountByte / 4]);
        const uint32_t at = kBurntReportsByte / 4 + 4 * uint32_t(n);
        f.ctrl[at] = std::bit_cast<float>(record);
        f.ctrl[at + 1] = std::bit_cast<float>(pixel);
        f.ctrl[at + 2] = std::bit_cast<float>(flag);
        f.ctrl[kBurntReportCountByte / 4] = std::bit_cast<float>(n + 1);
    }
    int record_of(int slot) const {
        const std::vector<int> b = bodies_of(slot);
        return b.empty() ? -1 : b.front();
    }
    // Pixels of the slots that own live bodies, by slot, the entities' own first.
    std::vector<int> body_slots() const {
        // The set drops repeats when a slot owns several bodies, and it returns the slots in
        // ascending order.
        std::set<int> slots;
        for (int i = 0; i < *physics.table->count; ++i)
            if (!physics.table->is_free(i)) slots.insert(physics.table->record(i).owner);
        return {slots.begin(), slots.end()};
    }
};

int opaque_count(const std::vector<uint32_t>& image) {
    int n = 0;
    // A pixel counts as opaque from alpha 128 up, with alpha in the top byte.
    for (const uint32_t w : image) n += (w >> 24) >= 128 ? 1 : 0;
    return n;
}

TEST(BodyBurning, GlassShattersAtOnceIntoItsBreakMaterial) {
    // The body goes and its slot is freed in both rounds. Cells are written just when the glass
    // names a material to break into.
    for (const bool breaks_to : {true, false}) {
        BurnWorld w;
        const int shard = w.material("shard", {}, 0);
        std::map<std::string, std::string, std::less<>> glass_props{{"solid_on_break_explode", "1"}};
        if (breaks_to) glass_props["solid_break_to_type"] = "shard";
        const int glass = w.material("glass", glass_props, kMatKindStatic);
        // Made without an entity, so the freed slot lands in the list of free part slots.
        const int slot = w.body(4, 4, test::solid_image(4, 4), 10, 20, false, glass);
        const int record = w.record_of(slot);
        // Pixel 5 of a 4-wide image is (1, 1), which is cell (11, 21) for a body at (10, 20). It
        // is already burnt, so 16 - 1 = 15 cells are left to write.
        w.physics.pixel_removals.add(record, 5, 7);
        w.run(8);  // one pixel of sixteen waits for nobody
        EXPECT_TRUE(w.physics.table->is_free(record));
        EXPECT_EQ(w.set_cells.size(), breaks_to ? 15u : 0u);
        for (const auto& [x, y, m] : w.set_cells) {
            EXPECT_EQ(m, shard);
            EXPECT_FALSE(x == 11 && y == 21);  // the burnt pixel (1, 1) is no cell
        }
        EXPECT_NE(w.f.host[size_t(slot)].st.w & ent_flag::freed, 0);
        EXPECT_EQ(w.physics.corpses.free_part_slots, std::vector<int>{slot});
        EXPECT_TRUE(w.physics.pixel_removals.pending.empty());
    }
}

TEST(BodyBurning, ASmallBatchWaitsNinetyFramesUnlessAtOnce) {
    struct Case {
        const char* name;
        int flag;  // 1: the report says at once; 2: a blast queued the pixels
        int frame;
        bool cut;
    };
    for (const Case c : {Case{"waits", 0, 99, false}, Case{"ninety frames on", 0, 100, true},
                         Case{"flagged report", 1, 10, true}, Case{"blast", 2, 10, true}}) {
        BurnWorld w;
        const int slot = w.body(10, 10, test::solid_image(10, 10), 50, 50, true, w.wood);
        const int record = w.record_of(slot);
        // A blast skips the reports and queues its pixels directly, marked to go at once.
        if (c.flag == 2) {
            w.physics.pixel_removals.add_at_once(record, 0);
            w.physics.pixel_removals.add_at_once(record, 1);
        } else {
            // Just the first of the two reports carries the flag, yet both pixels must go: one
            // urgent pixel releases the whole batch.
            w.report(record, 0, c.flag);
            w.report(record, 1);
        }
        w.run(10);
        // The first run took the reports in at frame 10, so frame 99 is 89 frames later and too
        // early, while frame 100 is exactly 90.
        if (c.frame > 10) w.run(c.frame);
        EXPECT_EQ(opaque_count(w.image_of(slot)), c.cut ? 98 : 100) << c.name;
        EXPECT_EQ(w.physics.pixel_removals.pending.count(record), c.cut ? 0u : 1u) << c.name;
    }
}

TEST(BodyBurning, TheEntityKeepsTheFirstOfEqualIslandsAndOnePixelIslandsGo) {
    BurnWorld w;
    // 7 x 3: columns 2 and 5 burn away, leaving two islands of 6 and the lone top pixel of column 6.
    std::vector<uint32_t> image = test::solid_image(7, 3);
    // Index is row x 7 + column, so 13 and 20 are the lower two pixels of column 6, and index 6
    // stays as the lone one.
    image[13] = image[20] = 0;
    const int slot = w.body(7, 3, image, 30, 40, true, w.wood);
    const int entity = w.entity_of(slot);
    const int record = w.record_of(slot);
    // 2, 9 and 16 are column 2; 5, 12 and 19 are column 5. Columns 0-1 and 3-4 remain with 2 x 3 =
    // 6 pixels each.
    for (const int p : {2, 9, 16, 5, 12, 19}) w.physics.pixel_removals.add_at_once(record, p);
    w.burning.switches.automated = true;
    testing::internal::CaptureStdout();
    w.run(5);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("burning body (slot " + std::to_string(slot) +
                       ") loses 6 pixels, 3 islands, the entity keeps the largest\n"),
              std::string::npos)
        << out;
    const std::vector<uint32_t> kept = w.image_of(slot);
    EXPECT_EQ(opaque_count(kept), 6);
    EXPECT_EQ(kept[0], kWood);
    // Column 3 belongs to the other island and is blank here, so the entity kept the left island,
    // the first of the two equal ones.
    EXPECT_EQ(kept[3], 0u);
    EXPECT_EQ(w.entity_of(slot), entity);
    EXPECT_TRUE(w.f.world.is_alive(entity));
    const std::vector<int> slots = w.body_slots();
    ASSERT_EQ(slots.size(), 2u);  // the lone pixel made no piece
    // body_slots sorts by number, so the new piece may come before or after the entity's slot.
    const int piece = slots[0] == slot ? slots[1] : slots[0];
    EXPECT_EQ(w.entity_of(piece), 0);
    EXPECT_EQ(w.physics.slot_origin[size_t(piece)], 2);
    const std::vector<uint32_t> cut = w.image_of(piece);
    EXPECT_EQ(opaque_count(cut), 6);
    EXPECT_EQ(cut[3], kWood);
    EXPECT_TRUE(w.f.table.named_pixels.count("burnt#0") && w.f.table.named_pixels.count("burnt#1"));
    // The piece remembers the slot it broke from, stored plus one.
    EXPECT_EQ(w.physics.table->record(w.record_of(piece)).origin_plus_one, float(slot + 1));
}

TEST(BodyBurning, APartSlotKeepsNoIsland) {
    BurnWorld w;
    const int slot = w.body(5, 1, test::solid_image(5, 1), 30, 40, true, w.wood);
    const int entity = w.entity_of(slot);
    // Being listed here is what changes the outcome: the entity gets no island and dies, and both
    // halves of two pixels become pieces without an entity.
    w.f.table.shape_slots.insert(slot);
    w.physics.pixel_removals.add_at_once(w.record_of(slot), 2);
    w.run(5);
    EXPECT_FALSE(w.f.world.is_alive(entity));
    const std::vector<int> slots = w.body_slots();
    EXPECT_EQ(slots.size(), 2u);
    for (const int s : slots) EXPECT_EQ(w.entity_of(s), 0);
}

TEST(BodyBurning, DestructionRequiredSparesABodyThatLostLessThanIt) {
    for (const int lost : {4, 6}) {
        BurnWorld w;
        const int slot = w.body(10, 1, test::solid_image(10, 1), 30, 40, true, w.wood);
        const int entity = w.entity_of(slot);
        // With the probability at 1, the share lost decides: 4 of 10 is below 0.5 and the body is
        // just cut, 6 of 10 is above it and the entity explodes.
        w.f.world.add_component(entity, "ExplodeOnDamageComponent",
                                {{"physics_body_modified_death_probability", "1"},
                                 {"physics_body_destruction_required", "0.5"}});
        const int record = w.record_of(slot);
        for (int p = 0; p < lost; ++p) w.physics.pixel_removals.add_at_once(record, p);
        const float damage = w.f.host[size_t(slot)].x.x;
        w.run(5);
        const bool killed = lost == 6;
        EXPECT_EQ(w.deaths.props[size_t(slot)].explodes, killed) << lost;
        EXPECT_EQ(w.f.host[size_t(slot)].x.x, damage + (killed ? 100000.0f : 0.0f)) << lost;
        // When the entity is killed its image is left uncut, so all ten pixels are still there.
        EXPECT_EQ(opaque_count(w.image_of(slot)), killed ? 10 : 10 - lost) << lost;
    }
}

TEST(BodyBurning, ReportsPastTheRoomOrANegativeCountChangeNothing) {
    for (const int count : {300, -5}) {
        BurnWorld w;
        const int slot = w.body(64, 64, test::solid_image(64, 64), 100, 100, true, w.wood);
        const int record = w.record_of(slot);
        // This report uses up one place but must not add anything to the queue.
        w.report(99, 0);  // a record that does not exist
        for (int p = 1; p < 300; ++p) w.report(record, p);
        // Written over the count that report() kept, to give one value beyond the room and one
        // below zero.
        w.f.ctrl[kBurntReportCountByte / 4] = std::bit_cast<float>(count);
        w.run(5);
        EXPECT_EQ(std::bit_cast<int32_t>(w.f.ctrl[kBurntReportCountByte / 4]), 0);
        const auto it = w.physics.pixel_removals.pending.find(record);
        // With 300 reports the first 256 are read. One of them names record 99, so 255 pixels are
        // queued, too few of the 4096 to be cut at once. A negative count reads none, and the
        // count is reset either way.
        EXPECT_EQ(it == w.physics.pixel_removals.pending.end() ? 0u : it->second.size(), count > 0 ? 255u : 0u);
    }
}

TEST(BodyBurning, ReactionSpawnsOutsideTheFileListAreSkipped) {
    const test::ScratchArchive archive({{"data/entities/kr_puff.xml", test::bytes_of("<Entity name=\"puff\"/>")}});
    BurnWorld w(&archive.wak());
    w.reaction_files = {"data/entities/kr_puff.xml"};
    // Each row is x, y and a file number that counts from 1. With one file in the list, 0, 2 and
    // -4 all fall outside it and just the first row spawns.
    const int requests[][3] = {{5, 6, 1}, {7, 8, 0}, {9, 10, 2}, {11, 12, -4}};
    for (uint32_t k = 0; k < 4; ++k)
        for (uint32_t i = 0; i < 3; ++i) w.f.ctrl[kReactionSpawnsWord + 4 * k + i] = std::bit_cast<float>(requests[k][i]);
    w.f.ctrl[kReactionSpawnCountWord] = std::bit_cast<float>(4);
    const size_t before = w.f.world.entities.size();
    w.run(5);
    ASSERT_EQ(w.f.world.entities.size(), before + 1);
    // The new entity is the one with the highest key.
    const EntityRecord& puff = w.f.world.entities.rbegin()->second;
    EXPECT_EQ(puff.filename, "data/entities/kr_puff.xml");
    EXPECT_EQ(puff.x, 5);
    EXPECT_EQ(puff.y, 6);
    EXPECT_EQ(std::bit_cast<int32_t>(w.f.ctrl[kReactionSpawnCountWord]), 0);
}

TEST(BodyBurning, ANewRecordTakesTheSavedRecordsProperties) {
    BurnWorld w;
    const int slot = w.body(6, 2, test::solid_image(6, 2), 30, 40, true, w.wood);
    const int record = w.record_of(slot);
    // These values differ from what the material would give, such as the friction of 0.9 on wood,
    // so the checks below show that the old record's values were carried over.
    w.physics.table->set_friction_restitution(record, 0.75, 0.125);
    w.physics.table->set_density(record, 3.5);
    w.physics.table->set_bullet(record, true);
    w.physics.table->set_velocity(record, 1.5, -0.5, 0);
    // Pixels 0 and 6 are the left column of the 6 x 2 image. The other 5 x 2 pixels stay in one
    // island, so a single body is rebuilt.
    for (const int p : {0, 6}) w.physics.pixel_removals.add_at_once(record, p);
    w.run(5);
    const int now = w.record_of(slot);
    ASSERT_EQ(now, record);  // the freed index was handed out again
    const RigidBodyRecord& r = w.physics.table->record(now);
    EXPECT_EQ(r.friction, 0.75f);
    EXPECT_EQ(r.restitution, 0.125f);
    EXPECT_EQ(r.density, 3.5f);
    EXPECT_NE(r.flags & rigid_flag::bullet, 0u);
    EXPECT_FLOAT_EQ(r.vx, 1.5f);
    EXPECT_FLOAT_EQ(r.vy, -0.5f);
    EXPECT_EQ(w.physics.body_tables.material_of(now), w.wood);
}

TEST(BodyBurning, BurnDumpCountsTheBlocksWords) {
    std::vector<uint32_t> words(kBodyPixelBlockWords, 0);
    // The second byte from the top is 0x64, which is the fade of 100 in the line.
    words[3] = 0x80640000u;
    EXPECT_EQ(burn_dump_line(100, 0, 7, words), "frame 100 body 0 slot 7: 1 burning (fade 100), 0 burnt, max age 0\n");
    // The low bits carry the age of 12. Word 3 is still set, so the burning pixel is counted again
    // beside the burnt one.
    words[4] = kBodyPixelBurnt | 12;
    EXPECT_EQ(burn_dump_line(30, 1, 2, words), "frame 30 body 1 slot 2: 1 burning (fade 100), 1 burnt, max age 12\n");
}

}  // namespace
}  // namespace kr
