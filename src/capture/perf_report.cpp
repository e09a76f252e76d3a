#include "capture/perf_report.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <numeric>

#include "platform/file_replace.h"

namespace kr {

namespace {

void appendf(std::string& out, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return;
    if (static_cast<size_t>(n) < sizeof buffer) {
        out.append(buffer, static_cast<size_t>(n));
        return;
    }
    // Long section names: format again into a buffer of the right size.
    std::string long_text(static_cast<size_t>(n) + 1, '\0');
    va_start(args, format);
    std::vsnprintf(long_text.data(), long_text.size(), format, args);
    va_end(args);
    out.append(long_text.data(), static_cast<size_t>(n));
}

// The name lists may be longer than the record's slots; only slots are reported.
size_t cpu_columns(const FrameProfiler& p) { return std::min(p.section_names().size(), size_t{kCpuSections}); }
size_t gpu_columns(const FrameProfiler& p) { return std::min(p.gpu_section_names().size(), size_t{kGpuSections}); }
size_t count_columns(const FrameProfiler& p) { return std::min(p.counter_names().size(), size_t{kProfilerCounters}); }

constexpr float kShownMs = 0.05f;

void append_block(std::string& out, const FrameProfiler& p, const FrameRecord& r) {
    appendf(out, "frame %6d  %6.1f ms  (waiting for the GPU %.1f, GPU %.1f)\r\n", r.frame, r.total_ms, r.wait_ms,
            r.gpu_ms);
    std::vector<size_t> shown;
    for (size_t i = 0; i < cpu_columns(p); ++i)
        if (r.cpu_ms[i] >= kShownMs) shown.push_back(i);
    const auto& names = p.section_names();
    std::sort(shown.begin(), shown.end(), [&](size_t a, size_t b) {
        if (r.cpu_ms[a] != r.cpu_ms[b]) return r.cpu_ms[a] > r.cpu_ms[b];
        return names[a] > names[b];
    });
    out += "    CPU:";
    for (size_t i : shown) appendf(out, "  %s %.2f", names[i].c_str(), r.cpu_ms[i]);
    out += "\r\n    GPU:";
    for (size_t i = 0; i < gpu_columns(p); ++i)
        if (r.gpu_section_ms[i] >= kShownMs)
            appendf(out, "  %s %.2f", p.gpu_section_names()[i].c_str(), r.gpu_section_ms[i]);
    out += "\r\n    counts:";
    for (size_t i = 0; i < count_columns(p); ++i) appendf(out, "  %s %d", p.counter_names()[i].c_str(), r.counts[i]);
    out += "\r\n";
}

// The mean frame: -1 as its number, every time the mean over the frames (a
// section that did not run counts as 0), the GPU sections over the frames
// that timed them, the counts of the last frame.
FrameRecord average_frame(const std::vector<FrameRecord>& frames) {
    double total = 0, wait = 0, gpu = 0;
    std::array<double, kCpuSections> cpu{};
    std::array<double, kGpuSections> gpu_sections{};
    int timed = 0;
    for (const FrameRecord& r : frames) {
        total += r.total_ms;
        wait += r.wait_ms;
        gpu += r.gpu_ms;
        for (int i = 0; i < kCpuSections; ++i) cpu[i] += r.cpu_ms[i];
        if (!r.gpu_timed) continue;
        ++timed;
        for (int i = 0; i < kGpuSections; ++i) gpu_sections[i] += r.gpu_section_ms[i];
    }
    const double n = static_cast<double>(frames.size());
    FrameRecord mean;
    mean.frame = -1;
    mean.total_ms = static_cast<float>(total / n);
    mean.wait_ms = static_cast<float>(wait / n);
    mean.gpu_ms = static_cast<float>(gpu / n);
    for (int i = 0; i < kCpuSections; ++i) mean.cpu_ms[i] = static_cast<float>(cpu[i] / n);
    for (int i = 0; i < kGpuSections; ++i)
        mean.gpu_section_ms[i] = timed > 0 ? static_cast<float>(gpu_sections[i] / timed) : 0.0f;
    mean.gpu_timed = timed > 0;
    mean.counts = frames.back().counts;
    return mean;
}

// Writes the whole text or adds why not to `error`.
bool write_file(const std::string& path, const std::string& text, std::string& error) {
    const FileWrite w = replace_file(path, {text});
    if (!w) error += (error.empty() ? "" : "; ") + ("cannot write " + path + ": " + w.reason);
    return bool(w);
}

}  // namespace

std::string perf_time_text() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d_%H%M%S", &local);
    return text;
}

std::string perf_report_csv(const FrameProfiler& p, const std::vector<FrameRecord>& frames) {
    std::string out = "frame,total_ms,wait_ms,gpu_ms";
    for (size_t i = 0; i < cpu_columns(p); ++i) out += ",\"" + p.section_names()[i] + "\"";
    for (size_t i = 0; i < gpu_columns(p); ++i) out += ",\"gpu " + p.gpu_section_names()[i] + "\"";
    for (size_t i = 0; i < count_columns(p); ++i) out += ",\"" + p.counter_names()[i] + "\"";
    out += "\r\n";
    for (const FrameRecord& r : frames) {
        appendf(out, "%d,%.3f,%.3f,%.3f", r.frame, r.total_ms, r.wait_ms, r.gpu_ms);
        for (size_t i = 0; i < cpu_columns(p); ++i) appendf(out, ",%.3f", r.cpu_ms[i]);
        // A frame that did not time its GPU sections leaves them empty.
        for (size_t i = 0; i < gpu_columns(p); ++i) {
            if (r.gpu_timed)
                appendf(out, ",%.3f", r.gpu_section_ms[i]);
            else
                out += ",";
        }
        for (size_t i = 0; i < count_columns(p); ++i) appendf(out, ",%d", r.counts[i]);
        out += "\r\n";
    }
    return out;
}

std::string perf_report_text(const FrameProfiler& p, const std::vector<FrameRecord>& frames,
                             const std::string& time_text, const std::string& header, const std::string& reason) {
    std::string out;
    appendf(out, "kerva_gpu performance report (%s), %s\r\n", reason.c_str(), time_text.c_str());
    out += header + "\r\n\r\n";
    if (frames.empty()) return out;

    double total = 0;
    float worst = 0;
    for (const FrameRecord& r : frames) {
        total += r.total_ms;
        worst = std::max(worst, r.total_ms);
    }
    appendf(out,
            "%zu frames (%.1f s of frames): average %.1f ms, worst %.1f ms\r\n\r\nAVERAGE (counts: the last frame)\r\n",
            frames.size(), total / 1000.0, total / static_cast<double>(frames.size()), worst);
    append_block(out, p, average_frame(frames));

    out += "\r\nTHE 25 SLOWEST FRAMES\r\n";
    std::vector<size_t> order(frames.size());
    std::iota(order.begin(), order.end(), size_t{0});
    const size_t slowest = std::min<size_t>(25, frames.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(slowest), order.end(),
                      [&](size_t a, size_t b) { return frames[a].total_ms > frames[b].total_ms; });
    for (size_t i = 0; i < slowest; ++i) append_block(out, p, frames[order[i]]);

    out += "\r\nTHE LAST 60 FRAMES\r\n";
    for (size_t i = frames.size() - std::min<size_t>(60, frames.size()); i < frames.size(); ++i)
        append_block(out, p, frames[i]);
    return out;
}

PerfReportResult write_perf_report(const FrameProfiler& profiler, const std::string& folder, const std::string& header,
                                   const std::string& reason) {
    std::error_code ignored;  // a folder that cannot be made shows as files that cannot be opened
    if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
    const std::string time_text = perf_time_text();
    const std::string base = (std::filesystem::path(folder) / ("perf_" + time_text)).string();
    const std::vector<FrameRecord> frames = profiler.recent_frames();

    PerfReportResult result;
    write_file(base + ".csv", perf_report_csv(profiler, frames), result.error);
    const std::string text_path = base + ".txt";
    if (write_file(text_path, perf_report_text(profiler, frames, time_text, header, reason), result.error))
        result.path = text_path;
    return result;
}

}  // namespace kr
