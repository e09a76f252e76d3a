// Fills the driver's shader cache with every kernel the engine builds. A CPU
// driver compiles a pipeline's machine code only at its first dispatch, and
// caches it on disk then, so the engine's first frame on a cold cache waits
// for all of them; this tool builds each pipeline (every pass variant too)
// and dispatches it on no groups, which compiles it without running anything.
//
//   kr_warmkernels <kernel folder> [--stamp <file>]
//
// With --stamp, the file records what was warmed (the driver's cache identity,
// the cache folder the environment names and the kernels' bytes); a later run
// that finds the same record does nothing, so setup.sh may call it every time.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

#include "gpu/gpu_context.h"
#include "gpu/kernel_id.h"
#include "gpu/vk_check.h"

namespace {

namespace fs = std::filesystem;

uint64_t fnv1a(const std::string& bytes, uint64_t h = 1469598103934665603ull) {
    for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the cache holds the kernels under: the driver's cache identity, the
// folders Mesa's environment points it at, and the kernels themselves.
std::string cache_record(const kr::GpuContext& g, const fs::path& folder) {
    VkPhysicalDeviceProperties props{};
    vkGetPhysicalDeviceProperties(g.phys, &props);
    std::ostringstream out;
    out << "device " << props.deviceName << " driver " << props.driverVersion << " cache ";
    for (const uint8_t b : props.pipelineCacheUUID) out << std::hex << std::setw(2) << std::setfill('0') << int(b);
    out << std::dec << std::setfill(' ');
    out << '\n';
    for (const char* name : {"MESA_SHADER_CACHE_DIR", "XDG_CACHE_HOME", "HOME"}) {
        const char* value = std::getenv(name);
        out << name << ' ' << (value ? value : "") << '\n';
    }
    for (const kr::KernelLoadStep& step : kr::kKernelLoadOrder) {
        if (step.name.empty()) continue;
        const std::string bytes = file_bytes(folder / (std::string(step.name) + ".spv"));
        out << step.name << ' ' << bytes.size() << ' ' << std::hex << fnv1a(bytes) << std::dec << '\n';
    }
    return out.str();
}

// Binds each pipeline with a set whose every binding names one small buffer
// and dispatches it on no groups.
size_t warm_every_pipeline(kr::GpuContext& g) {
    kr::GpuBuffer any;
    g.make_buffer(any, 1 << 20, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT,
                  VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    kr::BindingTable table;
    table.fill(&any);
    size_t pipelines = 0;
    try {
        g.write_descriptor_sets(table, table);
        g.one_shot([&](VkCommandBuffer cb) {
            for (const kr::Kernel& k : g.kernels) {
                if (!k) continue;
                vkCmdBindDescriptorSets(cb, VK_PIPELINE_BIND_POINT_COMPUTE, k.layout, 0, 1, &k.dset, 0, nullptr);
                vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_COMPUTE, k.pipe);
                vkCmdDispatch(cb, 0, 0, 0);
                ++pipelines;
                for (const kr::PassPipeline& p : k.pass_pipes) {
                    vkCmdBindPipeline(cb, VK_PIPELINE_BIND_POINT_COMPUTE, p.pipe);
                    vkCmdDispatch(cb, 0, 0, 0);
                    ++pipelines;
                }
            }
        });
    } catch (...) {
        g.destroy_buffer(any);
        throw;
    }
    g.destroy_buffer(any);
    return pipelines;
}

}  // namespace

int main(int argc, char** argv) {
    const bool with_stamp = argc == 4 && std::string(argv[2]) == "--stamp";
    if (argc != 2 && !with_stamp) {
        std::fprintf(stderr, "usage: %s <kernel folder> [--stamp <file>]\n", argv[0]);
        return 2;
    }
    const fs::path folder = argv[1];
    const fs::path stamp = with_stamp ? fs::path(argv[3]) : fs::path();
    try {
        const auto start = std::chrono::steady_clock::now();
        kr::GpuContext g;
        g.init_compute_device();
        const std::string record = cache_record(g, folder);
        if (!stamp.empty() && file_bytes(stamp) == record) return 0;
        g.load_kernels(folder, {});
        const size_t pipelines = warm_every_pipeline(g);
        if (!stamp.empty()) {
            std::ofstream out(stamp, std::ios::binary | std::ios::trunc);
            out << record;
            if (!out) throw std::runtime_error("cannot write " + stamp.string());
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("kernel cache: %zu pipelines of %zu kernels built in %.1f s\n", pipelines, kr::kKernelCount, s);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kr_warmkernels: %s\n", e.what());
        return 1;
    }
}
