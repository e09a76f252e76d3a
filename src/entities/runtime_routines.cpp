/*
 * Small helpers for the entity runtime: splitting and converting text, random numbers, animation
 * lengths and profiling times. The random seed, the table of animation lengths and the profile
 * sums live for the whole process and are shared by all callers, so the order of calls decides
 * which random number each one gets. The other helpers keep nothing between calls beyond what the
 * caller passes in.
 */
#include "entities/runtime_routines.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <string_view>

#include "data/wak.h"
#include "data/xml.h"
#include "entities/entity_switches.h"
#include "entities/value_text.h"

namespace kr {

std::vector<std::string> split_text(const std::string& text, char separator) {
    std::vector<std::string> out;
    size_t start = 0;
    // The test includes the end of the text so that the last part is handled like the others; the
    // step past it then ends the loop.
    while (start <= text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) end = text.size();
        size_t a = start, b = end;
        while (a < b && text[a] == ' ') ++a;
        while (b > a && text[b - 1] == ' ') --b;
        // Parts that are empty after trimming are dropped: " a ,, b c" split at commas gives "a"
        // and "b c". Only spaces are trimmed, not tabs.
        if (b > a) out.emplace_back(text, a, b - a);
        start = end + 1;
    }
    return out;
}

int truncate_to_int(double x) {
    // NaN needs its own test because it fails both comparisons below, and casting it or an
    // out-of-range value is undefined. 3000000000 becomes 2147483647, and -2.7 becomes -2.
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return 2147483647;
    if (x <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(x);
}

namespace {
uint32_t runtime_seed = 625341585u;
}

float runtime_lcg_unit() {
    // The unsigned product wraps modulo 2^32, which the generator relies on. The 15 bits taken
    // below give 0 to 32767, so the result can be exactly 0 and exactly 1.
    runtime_seed = runtime_seed * 214013u + 2531011u;
    return static_cast<float>((runtime_seed >> 16) & 0x7fff) / 32767.0f;
}

float random_between(float a, float b, float r) {
    // The ends may come in either order: 5 and 2 with r = 0.5 give 3.5.
    const float lo = std::min(a, b);
    const float hi = std::max(a, b);
    return lo + (hi - lo) * r;
}

bool cached_text_number(const std::string* text, std::string& cache, double& out) {
    if (!text) {
        out = 0;
        return true;
    }
    // A hit leaves out as it is, so the caller must keep out and cache together between calls.
    // Empty text is excluded because a fresh cache is empty too, although nothing has been parsed
    // yet.
    if (!text->empty() && *text == cache) return true;
    if (!text_to_number(*text, out) || std::isinf(out) || std::isnan(out)) return false;
    if (text != &cache) cache = *text;
    return true;
}

namespace {

int measure_animation(const Wak* wak, const std::string& file, const std::string& name) {
    if (!wak || file.size() <= 4 || file.compare(file.size() - 4, 4, ".xml") != 0) return 0;
    std::vector<uint8_t> bytes;
    if (!wak->read(file, bytes)) return 0;
    std::unique_ptr<XmlElement> root;
    try {
        root = parse_xml(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const std::exception&) {
        return 0;
    }
    const std::string wanted = name.empty() ? root->attr("default_animation", "") : name;
    const XmlElement* candidate = nullptr;
    for (const auto& child : root->children) {
        if (child->name != "RectAnimation") continue;
        const bool match = child->attr("name", "") == wanted;
        // The first RectAnimation is the fallback, and a later one replaces it only when its name
        // matches.
        if (!candidate || match) candidate = child.get();
        if (match) break;
    }
    // A missing loop attribute counts as looping, and a looping animation has no length to report.
    if (!candidate || candidate->attr("loop", "1") != "0") return 0;
    const double wait = std::atof(candidate->attr("frame_wait", "0.1").c_str());
    const int count = std::atoi(candidate->attr("frame_count", "1").c_str());
    // The wait is in seconds and turned into frames at 60 per second: 0.1 with 4 pictures gives 6
    // * 4 = 24. Each picture lasts at least one frame.
    return static_cast<int>(std::max(1L, std::lround(wait * 60))) * std::max(1, count);
}

}  // namespace

int animation_length_frames(const Wak* wak, const std::string& file, const std::string& name) {
    static std::map<std::string, int> cache;
    const std::string key = file + "#" + name;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    const int frames = measure_animation(wak, file, name);
    // Zeros are kept as well, so a file that cannot be read or parsed is not tried again.
    cache.emplace(key, frames);
    return frames;
}

double runtime_profile_ms[kRuntimeProfileSections] = {};

void add_profile_time(std::chrono::steady_clock::time_point& start, int section) {
    if (!entity_switches().runtime_profile || section < 0 || section >= kRuntimeProfileSections) return;
    const auto now = std::chrono::steady_clock::now();
    runtime_profile_ms[section] += std::chrono::duration<double, std::milli>(now - start).count();
    // Moving the start lets consecutive sections share one time point, each measured from the end
    // of the one before. With profiling off it stays where it was.
    start = now;
}

}  // namespace kr
