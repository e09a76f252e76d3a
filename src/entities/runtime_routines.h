#pragma once
// Small routines that the parts of the entity runtime share.
#include <chrono>
#include <string>
#include <vector>

namespace kr {

class Wak;

// Cuts at every separator, trims blanks (' ' only) and drops empty pieces.
std::vector<std::string> split_text(const std::string& text, char separator);

// The runtime's own draw in [0, 1]: a process-wide LCG seeded with 625341585.
float runtime_lcg_unit();
// min(a, b) + (max(a, b) - min(a, b)) * r.
float random_between(float a, float b, float r);

// Parses text unless it equals the cached text; null text gives 0. False for
// text that is no number, or infinite or NaN.
bool cached_text_number(const std::string* text, std::string& cache, double& out);

// A number cut toward zero to an int, clamped to the int range (NaN gives 0).
int truncate_to_int(double x);

// Frames that a non-looping sprite animation plays (0 for looping or missing
// ones); measured once per file and name for the life of the process.
int animation_length_frames(const Wak* wak, const std::string& file, const std::string& name);

// Profiling of the per-frame update, on when KR_RUNTIMEPROF is set.
constexpr int kRuntimeProfileSections = 16;
extern double runtime_profile_ms[kRuntimeProfileSections];
// Adds the time since start to the section and restarts start, when profiling is on.
void add_profile_time(std::chrono::steady_clock::time_point& start, int section);

}  // namespace kr
