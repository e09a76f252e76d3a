// The entities kernel's life rules on lavapipe: pending damage into the hit
// points or the host's counter, the hit word, the dead flag, and the player's
// fatal hit held by a saving grace, undone by an extra life or ending at the
// spawn point.
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "entity_world.h"

namespace kr::test {
namespace {

// Checks one entity tick against a table of expected results. For each player case, records_for
// puts the player in slot 0 and the same kSlots records after it; run_one clears the three control
// counters, uploads, runs one tick and reads records and control words back. One EntityWorld
// serves all the cases, so whatever a run counts has to be reset before the next. At the end the
// first case is run again and must give the same bytes, which also shows that the cases in between
// left nothing behind.
constexpr std::string_view kMaterials = R"(
  <CellData name="air" />
  <CellData name="rock" cell_type="solid" wang_color="ff808080" />
)";

// ex14.w is a float field that carries an unsigned counter's bits. Converting its value would be
// wrong: 0xFFFFFF00, used below, is a NaN when seen as a float.
uint32_t counter_of(const EntityState& e) { return std::bit_cast<uint32_t>(e.ex14.w); }

struct SlotCase {
    const char* name;
    EntityKind kind;
    float hp;
    // Thousandths of a hit point: 2500 pending takes 10 down to 7.5. With host_hp set, hp stays
    // and the pending amount is added to the counter modulo 2^32, so 0xFFFFFF00 + 512 gives 0x100.
    int32_t pending;
    int32_t state_bits = 0;     // ex8.x
    uint32_t counter = 0;       // ex14.w before
    int32_t types = 0;          // ex3.z
    int32_t hit_word = 0;       // ex3.w before
    float hp_after;
    uint32_t counter_after = 0;
    bool dead = false;
    // A hit adds one to the count from bit 8 up and replaces the low bits with the types: 3 << 8 |
    // 1 hit by type 8 becomes 4 << 8 | 8, not 4 << 8 | 9.
    int32_t hit_word_after = 0;
};

// Slots from 1, the same in every run.
const std::vector<SlotCase> kSlots = {
    {"host hp: pending into the counter", EntityKind::walker, 5, 2500, ent_state_bit::host_hp, 7, 0, 0, 5, 2507,
     false, 1 << 8},
    {"host hp: the counter wraps", EntityKind::walker, 5, 512, ent_state_bit::host_hp, 0xFFFFFF00u, 0, 0, 5, 0x100,
     false, 1 << 8},
    {"plain slot", EntityKind::walker, 10, 2500, 0, 0, 0, 0, 7.5f, 0, false, 1 << 8},
    {"walker at 0", EntityKind::walker, 0, 0, 0, 0, 0, 0, 0, 0, true, 0},
    {"flyer at 0", EntityKind::flyer, 0, 0, 0, 0, 0, 0, 0, 0, true, 0},
    {"3-hp prop hit to 0", EntityKind::body, 3, 3000, 0, 0, 1, 0, 0, 0, true, 1 << 8 | 1},
    {"indestructible body", EntityKind::body, 1e9f, 2000000000, 0, 0, 0, 0, 1e9f - 2e6f, 0, false, 1 << 8},
    {"melee tick", EntityKind::walker, 10, 1000, 0, 0, 8, 3 << 8 | 1, 9, 0, false, 4 << 8 | 8},
};

struct PlayerCase {
    const char* name;
    float hp;
    int32_t pending;
    int32_t state_bits;
    // Hit points in the record after the tick. Two cases fall to -3 with the saving_grace bit set:
    // the one that had 5 is held at 1, the one that had 1 dies.
    float hp_after;
    bool at_spawn;
    uint32_t counter_word;  // the control word that counts one
};

constexpr float kFullHp = 4;
constexpr float kSpawnX = 60, kSpawnY = 70;

const std::vector<PlayerCase> kPlayers = {
    {"at 0: back at the spawn point", 0, 0, 0, kFullHp, true, kCtrlPlayerDeaths},
    {"saving grace at 5 -> -3", 5, 8000, ent_state_bit::saving_grace, 1, false, kCtrlSavingGraces},
    {"saving grace at 1 -> -3: death", 1, 4000, ent_state_bit::saving_grace, kFullHp, true, kCtrlPlayerDeaths},
    {"extra life", 2, 5000, ent_state_bit::respawn, kFullHp, false, kCtrlExtraLives},
};

std::vector<EntityState> records_for(const PlayerCase& p) {
    std::vector<EntityState> records;
    EntityState player;
    player.st.x = int32_t(EntityKind::player);
    // The last two components start non-zero, so the zeros expected at the spawn point show a
    // reset.
    player.a = {100.5f, 100, 0.5f, -1};
    player.hp.x = p.hp;
    player.x = {p.pending, 0, int32_t(kSpawnX), int32_t(kSpawnY)};
    // The full hit points go in as thousandths too, 4 as 4000.
    player.aux.x = int32_t(kFullHp * 1000);
    player.ex8.x = p.state_bits;
    records.push_back(player);
    for (const SlotCase& c : kSlots) {
        EntityState e;
        e.st.x = int32_t(c.kind);
        e.a = {100.5f + 20 * float(records.size()), 100, 0, 0};
        e.hp.x = c.hp;
        e.x.x = c.pending;
        e.ex8.x = c.state_bits;
        e.ex14.w = std::bit_cast<float>(c.counter);
        e.ex3.z = c.types;
        e.ex3.w = c.hit_word;
        records.push_back(e);
    }
    return records;
}

struct RunResult {
    std::vector<EntityState> records;
    std::vector<uint32_t> counters;  // words 37, 38, 39
    float ctrl_hp = 0;
};

RunResult run_one(EntityWorld& w, const PlayerCase& p) {
    // The world still holds the previous case's counts, and the test expects exactly one counter
    // to read 1.
    for (uint32_t word : {kCtrlPlayerDeaths, kCtrlSavingGraces, kCtrlExtraLives}) w.set_ctrl(word, 0);
    w.set_player_present(true);
    w.upload_records(records_for(p));
    w.run_entity_ticks(1);
    return {w.read_records(),
            {w.ctrl_word(kCtrlPlayerDeaths), w.ctrl_word(kCtrlSavingGraces), w.ctrl_word(kCtrlExtraLives)},
            w.ctrl_float(kCtrlPlayerHp)};
}

TEST(EntityKernelsLife, DamageDeathAndThePlayersFatalHit) {
    EntityWorld w(kMaterials);
    std::vector<RunResult> results;
    for (const PlayerCase& p : kPlayers) {
        SCOPED_TRACE(p.name);
        const RunResult r = run_one(w, p);
        const EntityState& player = r.records[0];
        EXPECT_FLOAT_EQ(player.hp.x, p.hp_after);
        if (p.at_spawn) {
            EXPECT_EQ(player.a.x, kSpawnX);
            EXPECT_EQ(player.a.y, kSpawnY);
            EXPECT_EQ(player.a.z, 0.0f);
            EXPECT_EQ(player.a.w, 0.0f);
        } else {
            EXPECT_NE(player.a.x, kSpawnX);
        }
        for (uint32_t word : {kCtrlPlayerDeaths, kCtrlSavingGraces, kCtrlExtraLives}) {
            // Indexing by difference relies on the three control words being consecutive and on
            // run_one listing them in that order.
            const uint32_t got = r.counters[word - kCtrlPlayerDeaths];
            const uint32_t want = word == p.counter_word ? 1u : 0u;
            // Deaths are counted as a float, the other two as integers, so a count of 1 has
            // different bits.
            if (word == kCtrlPlayerDeaths)
                EXPECT_EQ(std::bit_cast<float>(got), float(want)) << "word " << word;
            else
                EXPECT_EQ(got, want) << "word " << word;
        }
        // The fatal value stays in the control block for the tick.
        EXPECT_FLOAT_EQ(r.ctrl_hp, p.hp - float(p.pending) * 0.001f);
        EXPECT_EQ(player.st.w & ent_flag::freed, 0);

        for (size_t i = 0; i < kSlots.size(); ++i) {
            const SlotCase& c = kSlots[i];
            const EntityState& e = r.records[i + 1];
            SCOPED_TRACE(c.name);
            // Near 1e9 floats lie 64 apart, so for the indestructible body this tolerance demands
            // the exact value.
            EXPECT_NEAR(e.hp.x, c.hp_after, 1e-5);
            EXPECT_EQ(e.x.x, 0);
            EXPECT_EQ(counter_of(e), c.counter_after);
            EXPECT_EQ((e.st.w & ent_flag::freed) != 0, c.dead);
            // The types are used up together with the pending damage they describe.
            EXPECT_EQ(e.ex3.z, c.pending != 0 ? 0 : c.types);
            EXPECT_EQ(e.ex3.w, c.hit_word_after);
        }
        results.push_back(r);
    }

    const RunResult again = run_one(w, kPlayers[0]);
    ASSERT_EQ(again.records.size(), results[0].records.size());
    EXPECT_EQ(std::memcmp(again.records.data(), results[0].records.data(),
                          again.records.size() * sizeof(EntityState)),
              0);
    EXPECT_EQ(again.counters, results[0].counters);
}

}  // namespace
}  // namespace kr::test
