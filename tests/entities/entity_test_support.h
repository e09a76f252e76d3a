#pragma once
// Fixtures of the entity tests: a small archive built from texts, and a script
// host that records every run instead of running Lua.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../scratch_folder.h"
#include "data/wak.h"
#include "entities/entity_runtime.h"
#include "entities/script_host.h"
#include "matgfx/png_encoder.h"
#include "wakpack/wak_writer.h"

namespace kr::test {

// An archive of the given files, written to a folder of its own inside the
// test process's scratch folder.
inline std::unique_ptr<Wak> make_archive(const std::map<std::string, std::string>& files) {
    const std::filesystem::path dir = fresh_process_subfolder();
    std::vector<WakFile> list;
    for (const auto& [path, text] : files) list.push_back({path, std::vector<uint8_t>(text.begin(), text.end())});
    write_bytes_file(dir / "data.wak", build_wak(list));
    auto wak = std::make_unique<Wak>(dir / "data.wak");
    wak->set_loose_root(dir);
    return wak;
}

// A PNG picture of 0xAARRGGBB words (rows, top first), as the text of an archive file.
inline std::string png_file(int width, int height, const std::vector<uint32_t>& argb) {
    const std::vector<uint8_t> png = encode_png_argb(uint32_t(width), uint32_t(height), argb);
    return std::string(png.begin(), png.end());
}

// One recorded script run.
struct ScriptCall {
    std::string env;
    std::string file;
    std::string function;
    std::vector<LVal> args;
    int updated_entity = 0;
    int updated_component = 0;
};

// Records runs; a file's behaviour can be given as a function that returns
// false (with an error text) to fail the run.
class RecordingScriptHost : public ScriptHost {
public:
    using Behaviour = std::function<bool(std::string& error)>;

    std::string& env_name() override { return env; }
    bool run_file(const std::string& path, std::string& error) override {
        ++file_runs;
        ++host_calls;
        current_file = path;
        if (world_runtime)
            calls.push_back({env, path, "", {}, world_runtime->updated_entity, world_runtime->updated_component});
        auto it = files.find(path);
        return it == files.end() ? true : it->second(error);
    }
    bool call_function(const std::string& name, const std::vector<LVal>& args, std::string& error) override {
        ++host_calls;
        if (!calls.empty()) {
            calls.back().function = name;
            calls.back().args = args;
        }
        auto it = functions.find(current_file + ":" + name);
        return it == functions.end() ? true : it->second(error);
    }
    bool call_function_numbers(const std::string& name, const std::vector<LVal>& args, int count,
                               std::vector<double>& results, std::string& error) override {
        ++host_calls;
        results.assign(size_t(count > 0 ? count : 0), 0.0);
        number_calls.push_back({env, current_file, name, args, world_runtime ? world_runtime->updated_entity : 0,
                                world_runtime ? world_runtime->updated_component : 0});
        auto it = number_functions.find(current_file + ":" + name);
        return it == number_functions.end() ? true : it->second(args, results, error);
    }
    // A function counts when "env:name" is listed (raw) or, without raw, also "name" alone.
    bool has_function(const std::string& name, bool raw) override {
        return env_functions.count(env + ":" + name) != 0 || (!raw && env_functions.count(name) != 0);
    }
    bool is_chunk_cached(const std::string& path) override { return cached_chunks.count(env + ":" + path) != 0; }
    bool env_has_stock_builtins(const std::vector<const char*>&) override { return stock_builtins; }
    uint64_t call_count() const override { return host_calls; }
    std::vector<std::string> mod_appends(const std::string& path) const override {
        auto it = appends.find(path);
        return it == appends.end() ? std::vector<std::string>{} : it->second;
    }
    void drop_env(const std::string& name) override {
        ++host_calls;
        dropped.push_back(name);
    }
    void attach_world(IEntityWorld* w) override {
        world = w;
        world_runtime = dynamic_cast<EntityRuntime*>(w);
    }

    std::string env;
    std::string current_file;
    int file_runs = 0;
    std::vector<ScriptCall> calls;
    std::vector<std::string> dropped;
    std::map<std::string, Behaviour> files;      // by script path
    std::map<std::string, Behaviour> functions;  // by "path:function"
    using NumberBehaviour =
        std::function<bool(const std::vector<LVal>& args, std::vector<double>& results, std::string& error)>;
    std::map<std::string, NumberBehaviour> number_functions;  // by "path:function"
    std::vector<ScriptCall> number_calls;
    std::set<std::string> env_functions;  // "env:name", or a bare "name" for a global
    std::set<std::string> cached_chunks;  // "env:path"
    bool stock_builtins = true;
    uint64_t host_calls = 0;
    std::map<std::string, std::vector<std::string>> appends;  // mod appends by script path
    IEntityWorld* world = nullptr;
    EntityRuntime* world_runtime = nullptr;
};

inline LVal text_value(const std::string& s) {
    LVal v;
    v.type = 3;
    v.str_value = s;
    return v;
}

inline LVal number_value(double x) {
    LVal v;
    v.type = 2;
    v.num_value = x;
    return v;
}

}  // namespace kr::test
