// Spawning a 30-component entity file with a cached definition, and a tag
// query over 10,000 entities.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "data/wak.h"
#include "entities/entity_runtime.h"
#include "wakpack/wak_writer.h"

namespace {

// The six types repeat in turn, so each occurs five times and the a attribute tells them apart:
// component 7 is the second VelocityComponent, with a="7".
std::string thirty_component_file() {
    std::string xml = "<Entity name=\"bench\" tags=\"bench,enemy\">\n";
    const char* types[] = {"SpriteComponent",      "VelocityComponent", "HitboxComponent",
                           "DamageModelComponent", "AnimalAIComponent", "GenomeDataComponent"};
    for (int i = 0; i < 30; ++i) {
        xml += std::string("  <") + types[i % 6] + " a=\"" + std::to_string(i) + "\" b=\"1\" c=\"text\">";
        xml += "<sub x=\"1\" y=\"2\"/></" + std::string(types[i % 6]) + ">\n";
    }
    return xml + "</Entity>\n";
}

// Writes a one-file archive to disk and opens it from there. The process id in the folder name
// keeps two benchmark processes running at once from writing the same file.
std::unique_ptr<kr::Wak> bench_archive() {
    const auto dir = std::filesystem::temp_directory_path() / ("kr_entities_bench_" + std::to_string(::getpid()));
    const std::string text = thirty_component_file();
    kr::write_bytes_file(dir / "data.wak",
                         kr::build_wak({{"data/entities/bench.xml", std::vector<uint8_t>(text.begin(), text.end())}}));
    return std::make_unique<kr::Wak>(dir / "data.wak");
}

void BM_SpawnThirtyComponentFile(benchmark::State& state) {
    auto wak = bench_archive();
    for (auto _ : state) {
        state.PauseTiming();
        // A new runtime each iteration keeps entities from piling up across iterations. It takes a
        // raw pointer to the archive, which therefore has to outlive it.
        auto rt = std::make_unique<kr::EntityRuntime>(wak.get(), nullptr);
        rt->defs.get("data/entities/bench.xml");  // definition cached before timing
        state.ResumeTiming();
        for (int i = 0; i < 10000; ++i) benchmark::DoNotOptimize(rt->load_entity("data/entities/bench.xml", i, 0));
        state.PauseTiming();
        // Destroyed while the clock is stopped, so tearing down 10,000 entities does not count as
        // spawning.
        rt.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_SpawnThirtyComponentFile)->Unit(benchmark::kMillisecond);

void BM_TagQueryOverTenThousandEntities(benchmark::State& state) {
    kr::EntityRuntime rt(nullptr, nullptr);
    for (int i = 0; i < 10000; ++i) {
        const int e = rt.create_entity("");
        // Gives 1,000 enemies among 9,000 props, while the second tag goes on all 10,000.
        rt.add_tag(e, i % 10 == 0 ? "enemy" : "prop");
        rt.add_tag(e, "hittable");
    }
    for (auto _ : state) benchmark::DoNotOptimize(rt.entities_with_tag("enemy"));
    // The rate counts the entities in the world, not the 1,000 that match.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_TagQueryOverTenThousandEntities)->Unit(benchmark::kMicrosecond);

}  // namespace
