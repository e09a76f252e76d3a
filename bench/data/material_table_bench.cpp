// Loading a generated material file of 900 materials with tag reactions, and
// compiling its reaction table.
#include <benchmark/benchmark.h>

#include <string>

#include "data/material_table.h"
#include "data/reaction_table.h"
#include "data/temperature_transitions.h"
#include "data/xml.h"

namespace {

// Bounds the material indices as well as the loop: references to materials are taken modulo this
// count, so each one names a material the document declares.
constexpr int kMaterials = 900;
constexpr int kTags = 32;

// Wraps at kTags, so a caller may pass any non-negative number: tag(39) gives "[tag7]".
std::string tag(int i) { return "[tag" + std::to_string(i % kTags) + "]"; }

std::string generated_document() {
    std::string doc = "<Materials>\n";
    static const char* kTypes[] = {"liquid", "solid", "gas", "fire"};
    for (int i = 0; i < kMaterials; ++i) {
        const std::string name = "m" + std::to_string(i);
        // Material 9 gets [tag9], [tag2] (66 % 32) and [tag3]. Only multiples of 3 carry a third
        // tag, and it can repeat the first: material 0 lists [tag0] twice.
        const std::string tags = tag(i) + "," + tag(i * 7 + 3) + (i % 3 == 0 ? "," + tag(i / 3) : "");
        // A child names the material just before it, whose index leaves remainder 2 and which is
        // therefore a full CellData already written. Material 7 inherits from m6.
        if (i % 4 == 3) {
            // The six decimal digits after "ff" make an eight-digit colour, and adding i keeps it
            // distinct for each material.
            doc += "  <CellDataChild name=\"" + name + "\" _parent=\"m" + std::to_string(i - 1) + "\" tags=\"" + tags +
                   "\" wang_color=\"ff" + std::to_string(100000 + i) + "\" />\n";
            continue;
        }
        doc += "  <CellData name=\"" + name + "\" cell_type=\"" + kTypes[i % 4] + "\" wang_color=\"ff" +
               std::to_string(100000 + i) + "\" tags=\"" + tags + "\" density=\"" + std::to_string(i % 10) +
               "\" liquid_static=\"" + (i % 10 == 0 ? "1" : "0") + "\" liquid_sand=\"" + (i % 5 == 0 ? "1" : "0") +
               "\" burnable=\"1\" fire_hp=\"" + std::to_string(i) + "\" cold_freezes_to_material=\"m" +
               std::to_string((i + 1) % kMaterials) + "\">\n    <Graphics color=\"ff" + std::to_string(200000 + i) +
               "\" />\n  </CellData>\n";
    }
    // The two input rules overlap to give all four pairings: r = 6 has two tags, r = 2 a tag and a
    // material, r = 3 a material and a tag, and r = 5 two plain materials, m15 and m55.
    for (int r = 0; r < 300; ++r) {
        const bool tagged = r % 2 == 0;
        const std::string in1 = tagged ? tag(r) : "m" + std::to_string(r * 3 % kMaterials);
        const std::string in2 = r % 3 == 0 ? tag(r + 5) : "m" + std::to_string(r * 11 % kMaterials);
        // A tagged reaction writes its first input's tag plus "_x" as second output, so r = 4
        // yields "[tag4]_x"; the others yield air. Probabilities run from 1 to 90 and start again
        // at r = 90.
        doc += "  <Reaction probability=\"" + std::to_string(r % 90 + 1) + "\" input_cell1=\"" + in1 +
               "\" input_cell2=\"" + in2 + "\" output_cell1=\"m" + std::to_string(r % kMaterials) +
               "\" output_cell2=\"" + (tagged ? tag(r) + "_x" : "air") + "\"" +
               (r % 7 == 0 ? " fast_reaction=\"1\"" : "") + " />\n";
    }
    return doc + "</Materials>\n";
}

const std::string& document() {
    // Built on the first call and kept until the program exits, so the returned reference stays
    // valid and all benchmarks read the same text.
    static const std::string doc = generated_document();
    return doc;
}

void BM_XmlParse(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(kr::parse_xml(document()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document().size()));
}
BENCHMARK(BM_XmlParse)->Unit(benchmark::kMillisecond);

void BM_MaterialTableLoad(benchmark::State& state) {
    for (auto _ : state) {
        // A new table for each iteration, so no load sees the materials of the one before. Its
        // construction and destruction are part of the time.
        kr::MaterialTable t;
        t.load(document());
        t.add_loose_variants();
        benchmark::DoNotOptimize(t.materials.data());
    }
}
BENCHMARK(BM_MaterialTableLoad)->Unit(benchmark::kMillisecond);

void BM_ReactionTableBuild(benchmark::State& state) {
    kr::MaterialTable t;
    t.load(document());
    t.add_loose_variants();
    // Declared outside the loop because the counters below read the last table built.
    kr::ReactionTable r;
    for (auto _ : state) {
        r = kr::build_reaction_table(t);
        benchmark::DoNotOptimize(r.entries.data());
    }
    state.counters["materials"] = double(t.size());
    state.counters["reactions"] = r.reaction_count;
    state.counters["entries"] = r.entry_count;
    // Counts four bytes an element, so 262,144 elements show as 1 MiB.
    state.counters["lookup_MiB"] = double(r.lookup.size() * 4) / (1024.0 * 1024.0);
    state.counters["entries_KiB"] = double(r.entries.size() * 4) / 1024.0;
}
BENCHMARK(BM_ReactionTableBuild)->Unit(benchmark::kMillisecond);

void BM_TemperatureTransitions(benchmark::State& state) {
    kr::MaterialTable t;
    t.load(document());
    t.add_loose_variants();
    for (auto _ : state) benchmark::DoNotOptimize(kr::build_temperature_transitions(t));
}
BENCHMARK(BM_TemperatureTransitions)->Unit(benchmark::kMicrosecond);

}  // namespace
