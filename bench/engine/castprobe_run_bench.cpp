// Runs kerva_castprobe on the demo game twice with KR_PROFILE set, in its
// 1,280 x 720 window: a --run-seconds run for the frame rate and a --frames
// run for the per-pass GPU times and the CPU stages, and prints the results as
// table rows, with the time from start-up to the end of the first frame and
// its stage breakdown; then the --frames run once more without the profile,
// as a player runs it (the profile times every pass of every frame, which
// costs lavapipe a millisecond a pass), for its time per frame. Then the
// start-up alone, each case --startups times (min / median / max): with an
// empty shader cache (a first run, a new driver), with a cache
// kr_warmkernels filled as setup.sh fills it after a build (the first run
// after it, then a second), and with --gpu-lua on that cache. The cache folders are scratch folders named through Mesa's
// environment; the user's own cache is not touched.
//
//   xvfb-run -a -s "-screen 0 2600x1500x24" kr_castprobe_run_bench [--frames N] [--seconds S] [--startups N]
//   kr_castprobe_run_bench --from <saved output>...   (rows from earlier runs' output)
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What the engine's end-of-run summary said.
struct RunProfileLines {
    std::optional<double> fps, ticks_per_second, seconds;
    std::vector<std::pair<std::string, double>> gpu_sections;  // label, ms
    std::optional<std::array<double, 2>> whole_frame;          // GPU ms, between frames ms
    std::optional<std::array<double, 4>> cpu;                  // input+camera, game logic, HUD, commands
    std::optional<std::string> start_steps;                    // the "start-up:" line's steps
    std::optional<std::array<double, 2>> first_frame;          // recorded ms, then done on the GPU ms later
    std::optional<double> to_first_frame_end;                  // ms
    std::optional<double> ms_per_frame;                        // the end-of-run line's, start-up left out
};

// The labels of the summary's GPU lines.
constexpr const char* kGpuLabels[] = {"cell movement passes", "entities", "displace",       "rigid bodies",
                                      "reactions+burn",       "sprites",  "projectiles+fx", "render+copy"};

bool is_gpu_label(const std::string& label) {
    for (const char* known : kGpuLabels)
        if (label == known) return true;
    return false;
}

std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

RunProfileLines parse_run_output(const std::string& text) {
    RunProfileLines out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        double a, b, c, d;
        int frames, ticks;
        if (std::sscanf(line.c_str(), "%lf s: %d frames drawn, %d simulation ticks (%lf fps, %lf ticks/s)", &a, &frames,
                        &ticks, &b, &c) == 5) {
            out.seconds = a;
            out.fps = b;
            out.ticks_per_second = c;
        } else if (std::sscanf(line.c_str(), "  whole frame on the GPU %lf ms, between frames %lf ms", &a, &b) == 2) {
            out.whole_frame = std::array<double, 2>{a, b};
        } else if (std::sscanf(line.c_str(), "  CPU: input+camera %lf, game logic %lf, HUD %lf, commands %lf ms", &a,
                               &b, &c, &d) == 4) {
            out.cpu = std::array<double, 4>{a, b, c, d};
        } else if (line.compare(0, 10, "start-up: ") == 0) {
            out.start_steps = line.substr(10);
        } else if (std::sscanf(line.c_str(), "frame 0: recorded in %lf ms, done on the GPU %lf ms later", &a, &b) ==
                   2) {
            out.first_frame = std::array<double, 2>{a, b};
        } else if (std::sscanf(line.c_str(), "start-up to the end of frame 0: %lf ms", &a) == 1) {
            out.to_first_frame_end = a;
        } else if (std::sscanf(line.c_str(), "ran %d frames at simulation speed x%d in %lf s (%lf ms per frame)", &frames,
                               &ticks, &a, &b) == 4) {
            out.ms_per_frame = b;
        } else if (line.size() > 27 && line.compare(0, 2, "  ") == 0 && line.compare(line.size() - 3, 3, " ms") == 0 &&
                   is_gpu_label(trim(line.substr(2, 24))) && std::sscanf(line.c_str() + 27, "%lf ms", &a) == 1) {
            // "  %-24s %.3f ms": the label fills columns 2 to 25.
            out.gpu_sections.emplace_back(trim(line.substr(2, 24)), a);
        }
    }
    return out;
}

// Runs a command line under the shell, standard error with the output.
std::string run_command(const std::string& command) {
    std::fprintf(stderr, "running: %s\n", command.c_str());
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        std::perror("popen");
        std::exit(1);
    }
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    const int status = pclose(pipe);
    if (status != 0) std::fprintf(stderr, "%s ended with status %d\n", command.c_str(), status);
    return text;
}

// The engine, with KR_PROFILE unless `profiled` is false; a cache folder,
// when given, stands for Mesa's shader cache.
std::string run_engine(const std::string& arguments, const std::string& cache = {}, bool profiled = true) {
    const std::string cache_env = cache.empty() ? "" : "MESA_SHADER_CACHE_DIR='" + cache + "' ";
    return run_command(cache_env + (profiled ? "KR_PROFILE=1 '" : "'") + KR_BENCH_ENGINE + "' '" + KR_BENCH_WAK +
                       "' " + arguments + " 2>&1");
}

// Rows for the README's Performance table; false when the output held no summary.
bool print_rows(const RunProfileLines& p, const std::string& run) {
    bool any = false;
    if (p.fps) {
        std::printf("| castprobe, %s: frame rate | %.1f fps, %.1f ticks/s |\n", run.c_str(), *p.fps,
                    *p.ticks_per_second);
        any = true;
    }
    for (const auto& [label, ms] : p.gpu_sections) {
        std::printf("| castprobe, %s: GPU %s | %.3f ms |\n", run.c_str(), label.c_str(), ms);
        any = true;
    }
    if (p.whole_frame) {
        std::printf("| castprobe, %s: whole frame on the GPU / between frames | %.3f ms / %.3f ms |\n", run.c_str(),
                    (*p.whole_frame)[0], (*p.whole_frame)[1]);
        any = true;
    }
    if (p.cpu) {
        std::printf(
            "| castprobe, %s: CPU input+camera / game logic / HUD / commands | %.2f / %.2f / %.2f / %.2f ms |\n",
            run.c_str(), (*p.cpu)[0], (*p.cpu)[1], (*p.cpu)[2], (*p.cpu)[3]);
        any = true;
    }
    if (p.ms_per_frame && !p.whole_frame) {
        std::printf("| castprobe, %s: time per frame | %.2f ms |\n", run.c_str(), *p.ms_per_frame);
        any = true;
    }
    if (p.to_first_frame_end) {
        std::printf("| castprobe, %s: start-up to the end of frame 0 | %.0f ms |\n", run.c_str(),
                    *p.to_first_frame_end);
        any = true;
    }
    if (p.start_steps) std::printf("| castprobe, %s: start-up steps | %s |\n", run.c_str(), p.start_steps->c_str());
    if (p.first_frame)
        std::printf("| castprobe, %s: frame 0 recorded / done on the GPU after | %.0f ms / %.0f ms |\n", run.c_str(),
                    (*p.first_frame)[0], (*p.first_frame)[1]);
    return any;
}

// An empty scratch folder for a shader cache; removed by its destructor.
struct CacheFolder {
    std::string path;
    CacheFolder() {
        char name[] = "/tmp/kr_bench_cache_XXXXXX";
        if (!mkdtemp(name)) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        path = name;
    }
    ~CacheFolder() { std::filesystem::remove_all(path); }
};

// Start-up to the end of frame 0 in ms of each run of one case, in the order run.
struct StartupCase {
    const char* label;
    std::vector<double> ms;
};

void add_startup(StartupCase& c, const std::string& output) {
    if (const std::optional<double> ms = parse_run_output(output).to_first_frame_end)
        c.ms.push_back(*ms);
    else
        std::fprintf(stderr, "%s: no start-up line in the output:\n%s\n", c.label, output.c_str());
}

// Every case `runs` times; each run gets caches of its own, so the cold case is cold every time.
std::vector<StartupCase> measure_startups(int runs) {
    std::vector<StartupCase> cases = {{"empty shader cache", {}},
                                      {"first run after kr_warmkernels", {}},
                                      {"second run (warm cache)", {}},
                                      {"--gpu-lua, warm cache", {}}};
    for (int i = 0; i < runs; ++i) {
        const CacheFolder cold;
        add_startup(cases[0], run_engine("--frames 2", cold.path));
        const CacheFolder warmed;
        std::fputs(run_command("MESA_SHADER_CACHE_DIR='" + warmed.path + "' '" + KR_BENCH_WARM_TOOL + "' '" +
                               KR_BENCH_KERNELS + "' 2>&1")
                       .c_str(),
                   stderr);
        add_startup(cases[1], run_engine("--frames 2", warmed.path));
        add_startup(cases[2], run_engine("--frames 2", warmed.path));
        add_startup(cases[3], run_engine("--frames 2 --gpu-lua", warmed.path));
    }
    return cases;
}

void print_startup_rows(const std::vector<StartupCase>& cases) {
    for (const StartupCase& c : cases) {
        if (c.ms.empty()) continue;
        std::vector<double> sorted = c.ms;
        std::sort(sorted.begin(), sorted.end());
        std::printf(
            "| castprobe start-up to the end of frame 0, %s | %.0f / %.0f / %.0f ms (min / median / max of "
            "%zu) |\n",
            c.label, sorted.front(), sorted[sorted.size() / 2], sorted.back(), sorted.size());
    }
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 300;
    double seconds = 10;
    int startups = 3;
    std::vector<std::string> saved;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--frames" && i + 1 < argc) {
            frames = std::atoi(argv[++i]);
        } else if (arg == "--seconds" && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (arg == "--startups" && i + 1 < argc) {
            startups = std::atoi(argv[++i]);
        } else if (arg == "--from") {
            while (i + 1 < argc) saved.emplace_back(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [--frames N] [--seconds S] [--startups N] | --from <output file>...\n",
                         argv[0]);
            return 2;
        }
    }

    std::vector<std::pair<std::string, std::string>> outputs;  // (run, text)
    if (!saved.empty()) {
        for (const std::string& path : saved) {
            std::ifstream in(path, std::ios::binary);
            if (!in) {
                std::fprintf(stderr, "cannot read %s\n", path.c_str());
                return 1;
            }
            outputs.emplace_back(path, std::string(std::istreambuf_iterator<char>(in), {}));
        }
    } else {
        char seconds_text[32];
        std::snprintf(seconds_text, sizeof seconds_text, "%g", seconds);
        outputs.emplace_back(std::string(seconds_text) + " s run",
                             run_engine("--run-seconds " + std::string(seconds_text)));
        outputs.emplace_back(std::to_string(frames) + " frames", run_engine("--frames " + std::to_string(frames)));
        outputs.emplace_back(std::to_string(frames) + " frames without the profile",
                             run_engine("--frames " + std::to_string(frames), {}, false));
    }

    std::printf("| benchmark | result |\n|---|---|\n");
    bool complete = true;
    for (const auto& [run, text] : outputs) {
        if (!print_rows(parse_run_output(text), run)) {
            std::fprintf(stderr, "%s: no profile summary in the output:\n%s\n", run.c_str(), text.c_str());
            complete = false;
        }
    }
    if (saved.empty()) print_startup_rows(measure_startups(startups));
    return complete ? 0 : 1;
}
