/*
 * Opens the trace file on the first call and keeps it open, with a mutex so lines from several
 * threads do not mix.
 */
#include "standin_trace.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

std::mutex trace_mutex;
std::FILE* trace_file = nullptr;
bool trace_opened = false;

}  // namespace

extern "C" void kr_standin_trace(const char* line) {
    std::lock_guard<std::mutex> lock(trace_mutex);
    if (!trace_opened) {
        // Set before opening, so a failed open is not retried.
        trace_opened = true;
        if (const char* path = std::getenv("KR_FMODTRACE")) trace_file = std::fopen(path, "a");
    }
    if (trace_file == nullptr) return;
    std::fputs(line, trace_file);
    std::fputc('\n', trace_file);
    std::fflush(trace_file);
}
