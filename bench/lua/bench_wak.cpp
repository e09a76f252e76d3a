#include "bench_wak.h"

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "wakpack/wak_writer.h"

namespace kr::bench {

const Wak& bench_wak() {
    static const std::unique_ptr<Wak> wak = [] {
        const std::filesystem::path game = KR_BENCH_GAME_DIR;
        const std::filesystem::path out =
            std::filesystem::temp_directory_path() / ("kr_lua_bench_" + std::to_string(getpid()) + ".wak");
        write_bytes_file(out, build_wak(collect_wak_files(game, {"data"})));
        // The archive is read from disk on every load; it goes when the run ends.
        static const struct Cleanup {
            std::filesystem::path path;
            ~Cleanup() { std::filesystem::remove(path); }
        } cleanup{out};
        return std::make_unique<Wak>(out);
    }();
    return *wak;
}

}  // namespace kr::bench
