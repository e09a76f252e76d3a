// The biome work of a tick on biomes of the test's own: the grading creeps
// towards a biome's values and back, trackers run their entity's script on a
// new biome, and the player hears of every biome but the first.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "entities/entity_state.h"
#include "entity_test_support.h"
#include "gpu/gpu_context.h"
#include "gpu/gpu_write.h"
#include "world/biome_map.h"
#include "world/biome_modifiers.h"
#include "world/biome_tick.h"

namespace kr {
namespace {

// Modifiers are looked up by biome_filename, so a name of its own keeps a test biome apart from
// the others. The tracker and message tests expect the name to come back as "$biome_" plus this
// name.
BiomeInfo biome(const std::string& name) {
    BiomeInfo b;
    b.name = name;
    b.biome_filename = "data/biome/test_" + name + ".xml";
    return b;
}

// Assigning the whole map drops values set earlier for the same file. The tested functions receive
// just the BiomeInfo and find these values through its file name.
void set_modifiers(const BiomeInfo& b, const std::map<std::string, std::string>& values) {
    BiomeModifierEntry& e = biome_modifier_entry(b.biome_filename);
    e.values = values;
}

TEST(BiomeTick, GradingMovesTowardsTheBiomeAndFadesBackWithout) {
    const BiomeInfo tinted = biome("tinted"), plain = biome("plain");
    set_modifiers(tinted, {{"color_grading_r", "0.5"}, {"color_grading_grayscale", "0.0001"}});
    BiomeTickState s;

    // Only the values the entry holds move; a step of at most 0.00025 closes at once.
    EXPECT_TRUE(step_color_grading(s, &tinted));
    // Red starts at 1 and is heading for 0.5, so one step takes it to 0.99975. Green has no entry
    // and stays, while grayscale is only 0.0001 away, less than a step, and arrives at once.
    EXPECT_FLOAT_EQ(s.color_grading[0], 1.0f - 0.00025f);
    EXPECT_FLOAT_EQ(s.color_grading[1], 1.0f);
    EXPECT_FLOAT_EQ(s.color_grading[3], 0.0001f);
    // The way from 1 to 0.5 is 0.5 / 0.00025 = 2000 steps. With the call above this makes 2001,
    // which leaves one step for float rounding.
    for (int i = 0; i < 2000; ++i) step_color_grading(s, &tinted);
    EXPECT_NEAR(s.color_grading[0], 0.5f, 1e-4f);
    EXPECT_FALSE(step_color_grading(s, &tinted)) << "no change, nothing to write";

    // A biome without modifiers, and no biome at all, pull back to (1, 1, 1, 0).
    for (const BiomeInfo* back : {&plain, static_cast<const BiomeInfo*>(nullptr)}) {
        // Each way back starts from a copy of the tinted state, so the second round does not begin
        // where the first one ended.
        BiomeTickState t = s;
        for (int i = 0; i < 2001; ++i) step_color_grading(t, back);
        // The comparison is exact because the last step lands on the target itself instead of
        // stopping near it.
        EXPECT_EQ(t.color_grading, (std::array<float, 4>{1, 1, 1, 0}));
        EXPECT_FALSE(step_color_grading(t, back));
    }
}

// The values already match their target here, so the first true can't come from a change; the
// state has to remember whether the grading was ever written.
TEST(BiomeTick, GradingIsWrittenOnTheFirstTickEvenWithoutChange) {
    BiomeTickState s;
    EXPECT_TRUE(step_color_grading(s, nullptr));
    EXPECT_FALSE(step_color_grading(s, nullptr));
}

// Both strings parse as floating point in C++, so a parse check alone would let them through. The
// channels must keep their default of 1 over repeated steps.
TEST(BiomeTick, GradingIgnoresValuesThatAreNotFiniteNumbers) {
    const BiomeInfo odd = biome("odd");
    set_modifiers(odd, {{"color_grading_g", "nan"}, {"color_grading_b", "inf"}});
    BiomeTickState s;
    for (int i = 0; i < 10; ++i) step_color_grading(s, &odd);
    EXPECT_EQ(s.color_grading, (std::array<float, 4>{1, 1, 1, 0}));
}

// Without a map the view's grading target is (1, 1, 1, 0): written once, as
// the four floats at the end of matTables, then not again while nothing changes.
TEST(BiomeTick, WritesTheGradingIntoTheLastSixteenBytesOfMatTables) {
    BiomeTickState state;
    GpuContext g;
    g.matTables.buf = reinterpret_cast<VkBuffer>(uintptr_t{1});  // never used: batched writes only check the range
    // The size decides the expected offset: 4096 - 16 = 4080.
    g.matTables.size = 4096;
    // With batching on, writes collect in pending, where the test can read them without a device.
    // The context holds pointers to these locals, so they have to outlive it.
    const bool batching = true;
    std::vector<PendingUpload> pending;
    GpuWriteContext upload{&batching, &g, &pending};
    BiomeTickFrame frame;
    run_biome_tick(state, nullptr, nullptr, nullptr, {}, frame, upload);
    ASSERT_EQ(pending.size(), 1u);
    const PendingUpload& up = pending[0];
    EXPECT_EQ(up.dst, &g.matTables);
    EXPECT_EQ(up.offset, 4096u - 16u);
    ASSERT_EQ(up.bytes.size(), 16u);
    float sent[4];
    // Copying the bytes out avoids reading floats through a pointer that may not be aligned for
    // them.
    std::memcpy(sent, up.bytes.data(), sizeof sent);
    EXPECT_EQ(std::vector<float>(sent, sent + 4), (std::vector<float>{1, 1, 1, 0}));
    ++frame.frame;
    run_biome_tick(state, nullptr, nullptr, nullptr, {}, frame, upload);
    // The list is not cleared between the ticks, so a size that is still 1 means the second tick
    // added no upload.
    EXPECT_EQ(pending.size(), 1u);
}

// Biome "west" left of x 100, "east" right of it, none below y 1000.
struct BiomeTickTrackers : ::testing::Test {
    BiomeInfo west = biome("west"), east = biome("east");
    // The first entity sets traps for the choice of script: one component has no entered script,
    // one is disabled, and two are enabled. Just the first enabled one, entered.lua, may run. The
    // carrier has a script but no tracker, so it serves as a parent whose script must stay silent.
    std::unique_ptr<Wak> wak = test::make_archive({
        {"data/entities/tracked.xml", R"(<Entity>
            <BiomeTrackerComponent limit_to_every_n_frame="0"/>
            <LuaComponent script_source_file="data/scripts/other.lua"/>
            <LuaComponent script_biome_entered="data/scripts/off.lua" _enabled="0"/>
            <LuaComponent script_biome_entered="data/scripts/entered.lua"/>
            <LuaComponent script_biome_entered="data/scripts/second.lua"/>
          </Entity>)"},
        {"data/entities/every3.xml", R"(<Entity><BiomeTrackerComponent limit_to_every_n_frame="3"/>
            <LuaComponent script_biome_entered="data/scripts/entered.lua"/></Entity>)"},
        {"data/entities/carrier.xml", R"(<Entity>
            <LuaComponent script_biome_entered="data/scripts/carrier.lua"/></Entity>)"},
    });
    test::RecordingScriptHost host;
    // The runtime holds pointers to the archive and the host. Members are built in order of
    // declaration and destroyed in reverse, so both must stay declared above it.
    EntityRuntime runtime{wak.get(), &host};
    BiomeLookup lookup = [this](double x, double y) -> const BiomeInfo* {
        if (y >= 1000) return nullptr;
        return x < 100 ? &west : &east;
    };

    // The host records calls of other script functions too, so these are filtered out before
    // counting.
    std::vector<test::ScriptCall> entered_calls() const {
        std::vector<test::ScriptCall> out;
        for (const test::ScriptCall& c : host.calls)
            if (c.function == "biome_entered") out.push_back(c);
        return out;
    }
    // The entity must have a tracker component, since the first element is read without a check.
    std::string current_name(int entity) {
        const int tracker = runtime.get_components(entity, "BiomeTrackerComponent", "", true)[0];
        return runtime.component_text_or(tracker, "current_biome_name", "");
    }
};

TEST_F(BiomeTickTrackers, NewBiomeRunsTheFirstEnabledEnteredScriptOnce) {
    const int e = runtime.load_entity("data/entities/tracked.xml", 50, 10);
    // Loading the entity may already have called scripts; dropping those calls leaves the ones
    // made by the tracker.
    host.calls.clear();
    run_biome_trackers(runtime, {}, lookup, 7, false);
    std::vector<test::ScriptCall> calls = entered_calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].file, "data/scripts/entered.lua");
    EXPECT_EQ(calls[0].updated_entity, e);
    ASSERT_EQ(calls[0].args.size(), 2u);
    // The script receives the new biome name first and the previous one second; the previous one
    // is empty on the first entry.
    EXPECT_EQ(calls[0].args[0].str_value, "$biome_west");
    EXPECT_EQ(calls[0].args[1].str_value, "");
    EXPECT_EQ(current_name(e), "$biome_west");

    // The same biome again is no news; a walk east is, with the old name; no biome at all is not.
    run_biome_trackers(runtime, {}, lookup, 8, false);
    runtime.set_transform(e, 150, 10, 0, 1, 1);
    run_biome_trackers(runtime, {}, lookup, 9, false);
    // At y 2000 the lookup returns null. The tracker then keeps its last name, which is why the
    // name is still east at the end.
    runtime.set_transform(e, 150, 2000, 0, 1, 1);
    run_biome_trackers(runtime, {}, lookup, 10, false);
    calls = entered_calls();
    // The host's list keeps growing, so this is the total over four runs: the entry into west and
    // the one into east.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].args[0].str_value, "$biome_east");
    EXPECT_EQ(calls[1].args[1].str_value, "$biome_west");
    EXPECT_EQ(current_name(e), "$biome_east");
}

TEST_F(BiomeTickTrackers, FrameLimitZeroRunsEveryFrameAndThreeEveryThird) {
    struct Case {
        const char* file;
        int frame;
        bool runs;
    };
    // A limit of 3 runs on frames divisible by 3: 7 leaves a remainder of 1 and is skipped, 9
    // runs. A limit of 0 must not be used as a divisor and means no limit.
    for (const Case& c : {Case{"data/entities/tracked.xml", 7, true}, Case{"data/entities/every3.xml", 7, false},
                          Case{"data/entities/every3.xml", 9, true}}) {
        const int e = runtime.load_entity(c.file, 50, 10);
        run_biome_trackers(runtime, {}, lookup, c.frame, false);
        EXPECT_EQ(current_name(e), c.runs ? "$biome_west" : "") << c.file << " at frame " << c.frame;
        // The tracker of this round would otherwise still run in the next one.
        runtime.kill_entity(e);
    }
}

TEST_F(BiomeTickTrackers, ChildUsesTheRootsPositionAndItsOwnScripts) {
    // The root stands east by its GPU record although its transform says west.
    const int root = runtime.load_entity("data/entities/carrier.xml", 20, 10);
    const int middle = runtime.load_entity("data/entities/carrier.xml", 20, 10);
    const int child = runtime.load_entity("data/entities/tracked.xml", 20, 10);
    // Two levels of parents show that the position comes from the top of the chain and not from
    // the direct parent. All three transforms lie at x 20, so an answer of west would mean that a
    // transform was used.
    runtime.add_child(root, middle);
    runtime.add_child(middle, child);
    // Slot 2 is the last of the three records. Its x of 400 is east, and the other two records
    // stay at their initial values.
    runtime.find_entity(root)->gpu_slot = 2;
    std::vector<EntityState> records(3);
    records[2].a.x = 400;
    records[2].a.y = 10;
    ReadBacks reads;
    // The read-back is a plain byte pointer into records, so the vector must neither be resized
    // nor go away before the run.
    reads.entities = reinterpret_cast<const uint8_t*>(records.data());
    reads.entity_slots = 3;
    host.calls.clear();

    testing::internal::CaptureStdout();
    run_biome_trackers(runtime, reads, lookup, 30, true);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "frame 30: entity " + std::to_string(child) + " enters biome $biome_east (from )\n");
    const std::vector<test::ScriptCall> calls = entered_calls();
    // A single call to entered.lua also shows that carrier.lua, attached to both parents, was not
    // run.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].updated_entity, child);
    EXPECT_EQ(calls[0].file, "data/scripts/entered.lua");
}

// The runtime has neither archive nor script host; these tests use it for its message queue.
// Translation reads the texts map at each call, so a test can change a text between two messages.
struct BiomeTickPlayerMessage : ::testing::Test {
    BiomeInfo meadow = biome("meadow"), cave = biome("cave"), windy = biome("windy");
    EntityRuntime runtime{nullptr, nullptr};
    std::map<std::string, std::string> texts{
        {"$log_entered", "You enter $0. $0!"}, {"$biome_cave", "the cave"}, {"$desc_windy", "It is windy."}};
    std::vector<std::string> sounds;
    BiomeMessageServices services;
    BiomeTickState state;

    void SetUp() override {
        set_modifiers(windy, {{"mModifierUIDescription", "$desc_windy"}});
        services.translate = [this](const std::string& key) {
            auto it = texts.find(key);
            // An unknown key gives an empty string, which the tested code takes as "no
            // translation".
            return it == texts.end() ? std::string() : it->second;
        };
        services.play_event = [this](std::string_view event, float x, float y, float volume) {
            char buf[128];
            // A string_view need not end in a zero byte, so its length is passed along.
            // Coordinates are rounded to whole numbers and the volume to one decimal.
            std::snprintf(buf, sizeof buf, "%.*s %.0f %.0f %.1f", int(event.size()), event.data(), x, y, volume);
            sounds.push_back(buf);
        };
    }
    // Taking the messages empties the queue, so each call returns what was added since the
    // previous one. It also checks in passing that no message carries a description.
    std::vector<std::string> titles() {
        std::vector<std::string> out;
        for (const OnScreenMessage& m : runtime.take_messages()) {
            EXPECT_EQ(m.description, "");
            out.push_back(m.title);
        }
        return out;
    }
};

TEST_F(BiomeTickPlayerMessage, FirstBiomeIsSilentTheSecondShowsAndSounds) {
    player_biome_message(state, runtime, &meadow, 5, 6, services);
    // The first biome is remembered although nothing is shown, so the next different biome counts
    // as a change.
    EXPECT_EQ(state.last_player_biome, "$biome_meadow");
    EXPECT_TRUE(titles().empty());
    EXPECT_TRUE(sounds.empty());

    player_biome_message(state, runtime, &meadow, 5, 6, services);
    // No biome leaves the remembered name alone; otherwise coming back to the meadow would be
    // announced.
    player_biome_message(state, runtime, nullptr, 5, 6, services);
    EXPECT_TRUE(titles().empty()) << "the same biome, or none, is no news";

    // Only the first "$0" takes the translated name.
    player_biome_message(state, runtime, &cave, 7, 8, services);
    // The entered text holds "$0" twice, and the second one must come through unchanged.
    EXPECT_EQ(titles(), std::vector<std::string>{"You enter the cave. $0!"});
    EXPECT_EQ(sounds, std::vector<std::string>{"event_cues/new_biome/create 7 8 1.0"});

    // An untranslated biome shows its name text, and its modifier description follows.
    player_biome_message(state, runtime, &windy, 9, 9, services);
    EXPECT_EQ(titles(),
              (std::vector<std::string>{"You enter $biome windy. $0!", "It is windy."}));  // shown as display text
    // The message shows the underscore as a space, but the remembered name keeps it, since this
    // name is compared with the next biome's.
    EXPECT_EQ(state.last_player_biome, "$biome_windy");
}

TEST_F(BiomeTickPlayerMessage, EnteredTextWithoutPlaceholderOrTranslation) {
    // A name set beforehand skips the silent first biome, so the cave is announced straight away.
    state.last_player_biome = "$biome_meadow";
    texts["$log_entered"] = "A new place";
    player_biome_message(state, runtime, &cave, 0, 0, services);
    EXPECT_EQ(titles(), std::vector<std::string>{"A new place"});

    // Without an entered text nothing shows, yet the sound plays.
    texts.erase("$log_entered");
    player_biome_message(state, runtime, &meadow, 0, 0, services);
    EXPECT_TRUE(titles().empty());
    // One sound for the cave and one for the meadow: the sound depends on the change of biome, not
    // on a message being shown.
    EXPECT_EQ(sounds.size(), 2u);
}

}  // namespace
}  // namespace kr
